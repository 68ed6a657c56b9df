/**
 * The object name of an event cover in the `covers` bucket: the upload time in
 * milliseconds, a hyphen, and the file's name with every run of characters
 * other than letters, digits, underscore, dot and hyphen made one underscore,
 * so the name is one safe segment of a public address.
 */
export function eventCoverFileName(fileName: string, nowMs: number): string {
  const safe = fileName.replace(/[^A-Za-z0-9_.-]+/g, '_');
  return `${Math.trunc(nowMs)}-${safe === '' ? 'file' : safe}`;
}
