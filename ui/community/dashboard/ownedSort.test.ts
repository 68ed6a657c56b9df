import { describe, expect, it } from 'vitest';
import { sortOwnedProjects } from './ownedSort';

const p = (id: string, created_at: string, updated_at: string | null = null) => ({
  id,
  created_at,
  updated_at,
});

describe('owned projects order', () => {
  it.each([
    {
      name: 'by creation, newest first, whatever the edits',
      sort: 'created_at' as const,
      projects: [p('old', '2026-01-01', '2026-12-01'), p('new', '2026-06-01')],
      order: ['new', 'old'],
    },
    {
      name: 'by last edit, an edit lifts an older project',
      sort: 'updated_at' as const,
      projects: [p('new', '2026-06-01', '2026-06-02'), p('old', '2026-01-01', '2026-12-01')],
      order: ['old', 'new'],
    },
    {
      name: 'by last edit, a never edited project counts from its creation',
      sort: 'updated_at' as const,
      projects: [p('edited', '2026-01-01', '2026-03-01'), p('untouched', '2026-05-01')],
      order: ['untouched', 'edited'],
    },
    {
      name: 'by last edit, the same edit time puts the newest created first',
      sort: 'updated_at' as const,
      projects: [
        p('a', '2026-01-01', '2026-09-09T10:00:00Z'),
        p('b', '2026-02-01', '2026-09-09T10:00:00Z'),
      ],
      order: ['b', 'a'],
    },
  ])('$name', ({ sort, projects, order }) => {
    const before = projects.map((x) => x.id);
    expect(sortOwnedProjects(projects, sort).map((x) => x.id)).toEqual(order);
    // The catalogue's list is shared with other screens and must stay as it was.
    expect(projects.map((x) => x.id)).toEqual(before);
  });
});
