import { beforeEach, describe, expect, it } from 'vitest';
import { fakeClient } from '../../manuscript/records/testing/fakeClient';
import { useProjectCatalogue } from '../dashboard/store';
import type { SharedProjectSummary } from '../dashboard/catalogue';
import { membershipRoleChanged } from './liveRole';
import { useProjectAccess } from './store';

const shared = (id: string, membershipRole: string) => ({ id, membershipRole });

describe('a membership change of the open project', () => {
  it.each([
    [[shared('p', 'viewer')], [shared('p', 'editor')], true],
    [[shared('p', 'viewer')], [shared('p', 'viewer'), shared('q', 'editor')], false],
    [[], [shared('p', 'editor')], true],
    [[shared('p', 'editor')], [], true],
    [[shared('q', 'viewer')], [shared('q', 'editor')], false],
  ])('%j → %j changes the role: %s', (before, after, changed) => {
    expect(membershipRoleChanged(before, after, 'p')).toBe(changed);
  });
});

describe('live access', () => {
  beforeEach(() => {
    useProjectAccess.getState().clear();
    useProjectCatalogue.getState().reset();
  });

  it('a role changed on the server is read again when the catalogue shows it, without passing through loading', async () => {
    let role = 'viewer';
    const { client, calls } = fakeClient(() => ({
      data: { user_id: 'owner', project_members: [{ user_id: 'me', role }], events: null },
    }));
    await useProjectAccess.getState().resolve(client, 'p', 'me');
    expect(useProjectAccess.getState().level).toBe('viewer');

    role = 'editor';
    const levels: string[] = [];
    const stop = useProjectAccess.subscribe((s) => levels.push(s.level));
    const entry = { id: 'p', membershipRole: 'editor' } as SharedProjectSummary;
    useProjectCatalogue.setState({ sharedProjects: [entry] });
    await expect.poll(() => useProjectAccess.getState().level).toBe('editor');
    stop();
    expect(levels).not.toContain('loading');
    expect(calls).toHaveLength(2);
  });

  it('a failed re-read keeps the level it had', async () => {
    let fail = false;
    const { client } = fakeClient(() =>
      fail
        ? { error: { message: 'offline', code: 'x' } }
        : { data: { user_id: 'owner', project_members: [{ user_id: 'me', role: 'editor' }] } },
    );
    await useProjectAccess.getState().resolve(client, 'p', 'me');
    fail = true;
    await useProjectAccess.getState().refresh();
    expect(useProjectAccess.getState().level).toBe('editor');
  });
});
