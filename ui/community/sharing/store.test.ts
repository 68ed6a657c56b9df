import { beforeEach, describe, expect, it } from 'vitest';
import { fakeCloud, type CloudAnswer, type CloudCall } from '../social/testing/fakeCloud';
import { useMembers } from './store';

const member = { id: 'm1', project_id: 'p', user_id: 'bo', role: 'admin' };

function cloudWith(write: (call: CloudCall) => CloudAnswer) {
  return fakeCloud((call) => {
    if (call.name === 'project_members' && call.action === 'select') return { data: [member] };
    if (call.name === 'profiles') return { data: [{ id: 'bo', username: 'Bo', avatar_url: null }] };
    return write(call);
  });
}

beforeEach(() => useMembers.getState().clearMembers());

describe('members of the open project', () => {
  it('carry their profile, and a role that already reads as the choice sends nothing', async () => {
    const { cloud, calls } = cloudWith(() => ({ data: [] }));
    await useMembers.getState().fetchMembers(cloud, 'p');
    expect(useMembers.getState().members).toEqual([
      { ...member, username: 'Bo', avatar_url: null },
    ]);
    // "admin" edits, so it already is Editor.
    expect(await useMembers.getState().updateMemberRole(cloud, 'm1', 'editor')).toBeNull();
    expect(calls.filter((c) => c.action === 'update')).toEqual([]);
  });

  it.each<[CloudAnswer, string | null]>([
    [{ data: [{ id: 'm1' }] }, null],
    [{ error: { message: 'permission denied', code: '42501' } }, 'permission denied'],
    // The rules let nothing through without an error: still a failure.
    [{ data: [] }, 'no row changed'],
  ])('a role change answered %j fails with %s', async (answer, failure) => {
    const { cloud, calls } = cloudWith(() => answer);
    await useMembers.getState().fetchMembers(cloud, 'p');
    expect(await useMembers.getState().updateMemberRole(cloud, 'm1', 'viewer')).toBe(failure);
    expect(calls.find((c) => c.action === 'update')?.values).toEqual({ role: 'viewer' });
    if (failure === null) expect(useMembers.getState().members[0]?.role).toBe('viewer');
  });

  it.each<[CloudAnswer, { ok: boolean; reason?: string }]>([
    [{ data: null }, { ok: true }],
    [
      { error: { message: 'duplicate key value', code: '23505' } },
      { ok: false, reason: 'already_member' },
    ],
    [{ error: { message: 'Conflict: unique violation' } }, { ok: false, reason: 'already_member' }],
    [{ error: { message: 'boom', code: 'XX000' } }, { ok: false, reason: 'boom' }],
  ])('an invitation answered %j gives %j', async (answer, outcome) => {
    const { cloud } = cloudWith((call) => (call.action === 'insert' ? answer : { data: null }));
    expect(await useMembers.getState().addMember(cloud, 'p', 'cy', 'viewer')).toEqual(outcome);
  });
});
