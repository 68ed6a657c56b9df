import { describe, expect, it } from 'vitest';
import { isDuplicateMember, memberRole } from './roles';

describe('the role the collaborators page shows', () => {
  it.each([
    ['viewer', 'viewer'],
    ['Reader', 'viewer'],
    [' LECTOR ', 'viewer'],
    ['editor', 'editor'],
    ['EDITOR', 'editor'],
    // Stored roles that edit read as Editor, as the server lets them write.
    ['admin', 'editor'],
    ['co-author', 'editor'],
  ])('%j reads as %s', (stored, shown) => {
    expect(memberRole(stored)).toBe(shown);
  });
});

describe('a second invitation of the same writer', () => {
  it.each([
    [{ code: '23505', message: 'x' }, true],
    [{ code: '409', message: 'Duplicate key value' }, true],
    [{ message: 'violates UNIQUE constraint "project_members_project_user_key"' }, true],
    [{ code: '42501', message: 'new row violates row-level security policy' }, false],
    [null, false],
  ])('%j is a duplicate: %s', (error, duplicate) => {
    expect(isDuplicateMember(error)).toBe(duplicate);
  });
});
