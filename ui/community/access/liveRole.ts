/** Whether a reload of the shared projects changed the writer's role in one of them. */

interface SharedEntry {
  id: string;
  membershipRole: string;
}

/** The stored role of the writer in `projectId`, or null when it is not shared with them. */
function roleIn(shared: readonly SharedEntry[], projectId: string): string | null {
  return shared.find((p) => p.id === projectId)?.membershipRole ?? null;
}

export function membershipRoleChanged(
  before: readonly SharedEntry[],
  after: readonly SharedEntry[],
  projectId: string,
): boolean {
  if (before === after) return false;
  return roleIn(before, projectId) !== roleIn(after, projectId);
}
