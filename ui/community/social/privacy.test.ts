import { beforeEach, describe, expect, it } from 'vitest';
import { usePrivacy } from './privacy';
import {
  isMissingColumn,
  isMissingFunction,
  privacyFromRow,
  toggledProjectIds,
} from './privacyRules';
import { fakeCloud, type CloudAnswer } from './testing/fakeCloud';

beforeEach(() => usePrivacy.getState().reset());

const missing = {
  message: 'Could not find the function public.update_my_profile_privacy_setting',
  code: 'PGRST202',
};

describe('a privacy switch', () => {
  it.each<[string, CloudAnswer, CloudAnswer | null, boolean, string]>([
    [
      'the function stores it',
      { data: true },
      null,
      true,
      'settings.privacy.profile_public_enabled',
    ],
    [
      'the function refuses for a missing user name: no direct write overrules it',
      { error: { message: 'no_username: set a username first', code: 'P0001' } },
      null,
      false,
      'settings.privacy.no_username',
    ],
    [
      'the function refuses otherwise',
      { error: { message: 'permission denied', code: '42501' } },
      null,
      false,
      'settings.privacy.save_error',
    ],
    [
      'the function is missing: the column is written',
      { error: missing },
      { data: [{ user_id: 'me' }] },
      true,
      'settings.privacy.profile_public_enabled',
    ],
    [
      'the function is missing and the row refuses',
      { error: missing },
      { data: [] },
      false,
      'settings.privacy.save_error',
    ],
  ])('when %s', async (_label, rpc, direct, stays, key) => {
    const { cloud, calls } = fakeCloud((call) =>
      call.kind === 'rpc' ? rpc : (direct ?? { data: [] }),
    );
    await usePrivacy.getState().setSwitch(cloud, 'me', 'profilePublic', true);
    const state = usePrivacy.getState();
    expect(state.settings.profilePublic).toBe(stays);
    expect(state.message?.key).toBe(key);
    expect(state.saving.size).toBe(0);
    const writes = calls.filter((c) => c.kind === 'table' && c.action === 'update');
    expect(writes.map((w) => w.values)).toEqual(direct ? [{ profile_public: true }] : []);
  });
});

describe('the public project list', () => {
  it('through the fallback keeps only the writer’s own projects', async () => {
    const { cloud, calls } = fakeCloud((call) => {
      if (call.kind === 'rpc') return { error: missing };
      if (call.name === 'projects') return { data: [{ id: 'mine' }] };
      return { data: [{ user_id: 'me' }] };
    });
    usePrivacy.setState({
      settings: { ...usePrivacy.getState().settings, publicProjectIds: ['theirs'] },
    });
    await usePrivacy.getState().toggleProject(cloud, 'me', 'mine', true);
    expect(calls.find((c) => c.action === 'update')?.values).toEqual({
      privacy_public_project_ids: ['mine'],
    });
    expect(usePrivacy.getState().settings.publicProjectIds).toEqual(['mine']);
  });

  it('takes the list the function stored', async () => {
    const { cloud } = fakeCloud(() => ({ data: ['b'] }));
    await usePrivacy.getState().toggleProject(cloud, 'me', 'b', true);
    expect(usePrivacy.getState().settings.publicProjectIds).toEqual(['b']);
    expect(usePrivacy.getState().message?.key).toBe('settings.privacy.saved');
  });
});

describe('accepting requests', () => {
  it.each<[CloudAnswer, boolean, string | null]>([
    [{ data: false }, false, null],
    [{ data: null }, true, null],
    [
      { error: { message: 'boom', code: 'XX000' } },
      true,
      'settings.social.accept_requests_save_error',
    ],
  ])('function answer %j leaves it %s', async (rpc, expected, error) => {
    const { cloud } = fakeCloud(() => rpc);
    await usePrivacy.getState().setAcceptRequests(cloud, 'me', false);
    expect(usePrivacy.getState().acceptFriendRequests).toBe(expected);
    expect(usePrivacy.getState().acceptError).toBe(error);
  });
});

describe('reading the row', () => {
  it('changes only the columns a row carries', () => {
    const base = { ...privacyFromRow({}), showEmail: true, publicProjectIds: ['a'] };
    expect(privacyFromRow({ profile_public: true }, base)).toMatchObject({
      profilePublic: true,
      showEmail: true,
      publicProjectIds: ['a'],
    });
    expect(
      privacyFromRow(
        { privacy_show_email: null, privacy_public_project_ids: ['x', ' x ', ''] },
        base,
      ),
    ).toMatchObject({ showEmail: false, publicProjectIds: ['x'] });
  });

  it('adds and removes a project without duplicates', () => {
    expect(toggledProjectIds(['a', 'b'], 'a', true)).toEqual(['b', 'a']);
    expect(toggledProjectIds(['a', 'b'], 'a', false)).toEqual(['b']);
  });

  it.each([
    [{ code: 'PGRST202', message: '' }, true, false],
    [{ code: '42883', message: 'function x does not exist' }, true, false],
    [{ code: 'P0001', message: 'no_username' }, false, false],
    [{ code: '42703', message: 'column app_theme does not exist' }, false, true],
    [{ code: '', message: 'column "privacy_show_email" does not exist' }, false, true],
  ])('%j: missing function %s, missing column %s', (error, fn, column) => {
    expect(isMissingFunction(error)).toBe(fn);
    expect(isMissingColumn(error)).toBe(column);
  });
});
