import { beforeEach, describe, expect, it } from 'vitest';
import { handleNotice, noticeKindOf } from './session';
import { isBlockedRequestError, useSocial } from './store';
import { fakeCloud, type CloudAnswer, type CloudCall } from './testing/fakeCloud';

const incoming = { id: 'f1', requester_id: 'ana', addressee_id: 'me', status: 'pending' };

function friendshipsCloud(
  rows: unknown[] = [incoming],
  extra?: (c: CloudCall) => CloudAnswer | null,
) {
  return fakeCloud((call) => {
    const answer = extra?.(call);
    if (answer) return answer;
    if (call.name === 'friendships' && call.action === 'select') return { data: rows };
    if (call.name === 'profiles')
      return { data: [{ id: 'ana', username: 'Ana', avatar_url: null }] };
    return { data: null };
  });
}

const result = (accepts: boolean) => ({
  id: 'bo',
  username: 'Bo',
  avatar_url: null,
  accept_friend_requests: accepts,
});

beforeEach(() => {
  useSocial.getState().reset();
  useSocial.getState().beginSession('me');
});

describe('the request badge', () => {
  it('is raised by a load only once per presence session, however many loads find the request', async () => {
    const { cloud } = friendshipsCloud();
    const social = () => useSocial.getState();
    await social().fetchFriendships(cloud, 'me');
    expect(social().socialIncomingBadge).toBe(true);
    expect(social().friendships[0]?.peer).toEqual({ id: 'ana', username: 'Ana', avatar_url: null });
    social().clearBadge();
    await social().fetchFriendships(cloud, 'me');
    await social().fetchFriendships(cloud, 'me', { silent: true });
    expect(social().socialIncomingBadge).toBe(false);
    social().endSession();
    social().beginSession('me');
    await social().fetchFriendships(cloud, 'me');
    expect(social().socialIncomingBadge).toBe(true);
  });

  it('a silent load never raises it', async () => {
    const { cloud } = friendshipsCloud();
    await useSocial.getState().fetchFriendships(cloud, 'me', { silent: true });
    expect(useSocial.getState().socialIncomingBadge).toBe(false);
  });
});

describe('notices', () => {
  it('one addressed to another writer changes nothing and reads nothing', () => {
    const { cloud, calls } = friendshipsCloud();
    handleNotice(cloud, 'someone-else', 'incoming_request');
    expect(calls).toEqual([]);
    expect(useSocial.getState().socialIncomingBadge).toBe(false);
  });

  it('one for me reloads from the server and raises the badge for a request', async () => {
    const { cloud, calls } = friendshipsCloud([]);
    handleNotice(cloud, 'me', 'incoming_request');
    expect(useSocial.getState().socialIncomingBadge).toBe(true);
    await new Promise((r) => setTimeout(r, 0));
    expect(calls[0]).toMatchObject({ name: 'friendships', action: 'select' });
  });
});

describe('notice rows', () => {
  it.each([
    [{ recipient_id: 'me', kind: 'incoming_request' }, 'incoming_request'],
    [{ recipient_id: 'me', kind: 'friendships_refresh' }, 'friendships_refresh'],
    [{ recipient_id: 'other', kind: 'incoming_request' }, null],
    [{ kind: 'incoming_request' }, null],
    [{ recipient_id: 'me', kind: 'party_invite' }, null],
    [null, null],
  ])('%j is read as %s', (record, kind) => {
    expect(noticeKindOf(record, 'me')).toBe(kind);
  });
});

describe('sending a request', () => {
  it('to a writer whose result refuses requests opens the dialog and sends nothing', async () => {
    const { cloud, calls } = friendshipsCloud();
    await useSocial.getState().sendRequest(cloud, result(false));
    expect(useSocial.getState().blockedName).toBe('Bo');
    expect(calls).toEqual([]);
  });

  it.each([
    ['friend_requests_disabled: this user does not accept friend requests', 'dialog'],
    ['El usuario NO ACEPTA SOLICITUDES', 'dialog'],
    ['User Does Not Accept Friend Requests', 'dialog'],
    ['duplicate key value violates unique constraint', 'banner'],
  ])('refused with %j shows the %s', async (message, where) => {
    const { cloud, calls } = friendshipsCloud([], (call) =>
      call.action === 'insert' ? { error: { message, code: 'P0001' } } : null,
    );
    await useSocial.getState().sendRequest(cloud, result(true));
    expect(calls.find((c) => c.action === 'insert')?.values).toEqual({
      requester_id: 'me',
      addressee_id: 'bo',
      status: 'pending',
    });
    const state = useSocial.getState();
    expect(state.blockedName !== null).toBe(where === 'dialog');
    expect(state.actionError?.message ?? null).toBe(where === 'banner' ? message : null);
    expect(state.actionFriendshipId).toBeNull();
  });

  it('recognises the blocked texts in any letter case only', () => {
    expect(isBlockedRequestError('x FRIEND_REQUESTS_DISABLED y')).toBe(true);
    expect(isBlockedRequestError('permission denied')).toBe(false);
  });
});

describe('answering', () => {
  it('a request that no longer exists fails with not_found and changes nothing', async () => {
    const { cloud, calls } = friendshipsCloud([], (call) =>
      call.name === 'friendships' && call.filters.some((f) => f.startsWith('maybeSingle'))
        ? { data: null }
        : null,
    );
    await useSocial.getState().answerRequest(cloud, 'gone', true);
    expect(useSocial.getState().actionError?.message).toBe('not_found');
    expect(calls.some((c) => c.action === 'update' || c.action === 'delete')).toBe(false);
  });

  it('an acceptance the server did not apply is reported as a failure', async () => {
    const { cloud } = friendshipsCloud([incoming], (call) => {
      if (call.filters.some((f) => f.startsWith('maybeSingle')))
        return { data: { requester_id: 'ana', addressee_id: 'me' } };
      if (call.action === 'update') return { data: [] };
      return null;
    });
    await useSocial.getState().answerRequest(cloud, 'f1', true);
    expect(useSocial.getState().actionError).not.toBeNull();
  });
});
