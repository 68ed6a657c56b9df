/** When the library reads the wiki again. */

/**
 * A move of the wiki revision signal concerns this library when no project is
 * named or the named project is the one shown; a move for another project is
 * ignored.
 */
export function revisionConcerns(lastProjectId: string | null, projectId: string): boolean {
  return lastProjectId === null || lastProjectId.trim() === '' || lastProjectId === projectId;
}
