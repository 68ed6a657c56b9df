import { beforeEach, describe, expect, it } from 'vitest';
import { fakeClient, type RecordedCall } from '../../manuscript/records/testing/fakeClient';
import { useProjectCatalogue } from './store';

const isOwnedRead = (call: RecordedCall) => call.columns === '*, events(name, status)';
const isSharedRead = (call: RecordedCall) => call.columns === '*, project_members!inner(*)';

beforeEach(() => useProjectCatalogue.getState().reset());

describe('project catalogue', () => {
  it('lists owned and shared projects with owners and the writer role, dropping shared copies of owned ones', async () => {
    const { client, calls } = fakeClient((call) => {
      if (isOwnedRead(call))
        return {
          data: [
            { id: 'p1', user_id: 'me', title: 'Mine', events: { name: ' Spring ', status: '' } },
          ],
        };
      if (isSharedRead(call))
        return {
          data: [
            {
              id: 'p1',
              user_id: 'me',
              title: 'Mine',
              project_members: [{ user_id: 'me', role: 'editor' }],
            },
            {
              id: 'p2',
              user_id: 'o1',
              title: 'Theirs',
              project_members: [{ user_id: 'me', role: '' }],
            },
          ],
        };
      if (call.table === 'profiles')
        return { data: [{ id: 'o1', username: ' Olga ', avatar_url: '' }] };
      return { data: null };
    });
    await useProjectCatalogue.getState().fetchProjects(client, 'me');
    const state = useProjectCatalogue.getState();
    expect(state.ownedProjects.map((p) => [p.id, p.events])).toEqual([
      ['p1', { name: 'Spring', status: 'active' }],
    ]);
    expect(
      state.sharedProjects.map((p) => [p.id, p.membershipRole, p.ownerUsername, p.ownerAvatarUrl]),
    ).toEqual([['p2', 'reader', 'Olga', null]]);
    expect(state).toMatchObject({ loading: false, projectsCatalogReady: true, fetchError: null });
    expect(calls.find((c) => c.table === 'profiles')?.filters).toEqual([
      { op: 'in', column: 'id', value: ['o1'] },
    ]);
  });

  it('a failed owned read empties both lists and reports the message', async () => {
    const { client } = fakeClient((call) =>
      isOwnedRead(call) ? { error: { message: 'denied', code: '42501' } } : { data: [] },
    );
    useProjectCatalogue.setState({ userId: 'me', ownedProjects: [{ id: 'old' } as never] });
    await useProjectCatalogue.getState().fetchProjects(client, 'me');
    expect(useProjectCatalogue.getState()).toMatchObject({
      ownedProjects: [],
      sharedProjects: [],
      fetchError: 'denied',
      projectsCatalogReady: true,
      loading: false,
    });
  });

  it('a failed shared read keeps the owned list and records the shared error', async () => {
    const { client } = fakeClient((call) =>
      isSharedRead(call)
        ? { error: { message: 'no members', code: 'x' } }
        : { data: [{ id: 'p1', user_id: 'me' }] },
    );
    await useProjectCatalogue.getState().fetchProjects(client, 'me');
    expect(useProjectCatalogue.getState()).toMatchObject({
      sharedFetchError: 'no members',
      fetchError: null,
    });
    expect(useProjectCatalogue.getState().ownedProjects).toHaveLength(1);
  });

  it('drops a slower answer for a writer who is no longer signed in', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slow = fakeClient(async (call) => {
      await gate;
      return isOwnedRead(call) ? { data: [{ id: 'secret', user_id: 'first' }] } : { data: [] };
    });
    const fast = fakeClient((call) =>
      isOwnedRead(call) ? { data: [{ id: 'mine', user_id: 'second' }] } : { data: [] },
    );
    const first = useProjectCatalogue.getState().fetchProjects(slow.client, 'first');
    await useProjectCatalogue.getState().fetchProjects(fast.client, 'second');
    release();
    await first;
    expect(useProjectCatalogue.getState().ownedProjects.map((p) => p.id)).toEqual(['mine']);
  });
});
