/** The order of the writer's own projects on the dashboard. */
import type { ProjectSummary } from './catalogue';
import type { OwnedSort } from './preferences';

type Dated = Pick<ProjectSummary, 'created_at' | 'updated_at'>;

/** When the project was last edited: its edit time, or its creation for one never edited. */
export function lastEditedAt(project: Dated): string {
  return project.updated_at ?? project.created_at;
}

// Timestamps come from the service in one format, so comparing them as text
// orders them in time without parsing every one on each render.
const newestFirst = (a: string, b: string) => (a < b ? 1 : a > b ? -1 : 0);

/** A sorted copy: newest created first, or newest edited first with ties broken by creation. */
export function sortOwnedProjects<T extends Dated>(projects: readonly T[], sort: OwnedSort): T[] {
  const copy = [...projects];
  if (sort === 'updated_at') {
    copy.sort(
      (a, b) =>
        newestFirst(lastEditedAt(a), lastEditedAt(b)) || newestFirst(a.created_at, b.created_at),
    );
  } else {
    copy.sort((a, b) => newestFirst(a.created_at, b.created_at));
  }
  return copy;
}
