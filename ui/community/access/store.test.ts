import { beforeEach, describe, expect, it } from 'vitest';
import { fakeClient } from '../../manuscript/records/testing/fakeClient';
import { useEventContext, useProjectAccess } from './store';

beforeEach(() => {
  useProjectAccess.getState().clear();
  useEventContext.getState().clear();
});

describe('open project access', () => {
  it('resolves a member role, and a failed read as no access', async () => {
    const member = fakeClient(() => ({
      data: {
        user_id: 'owner',
        project_members: [{ user_id: 'me', role: 'lector' }],
        events: null,
      },
    }));
    await useProjectAccess.getState().resolve(member.client, 'p1', 'me');
    expect(useProjectAccess.getState().level).toBe('viewer');
    const broken = fakeClient(() => ({ error: { message: 'boom', code: 'x' } }));
    await useProjectAccess.getState().resolve(broken.client, 'p1', 'me');
    expect(useProjectAccess.getState().level).toBe('none');
  });

  it('ignores the answer for a project that is no longer open', async () => {
    let release: () => void = () => undefined;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const slow = fakeClient(async () => {
      await gate;
      return { data: { user_id: 'me', project_members: [], events: null } };
    });
    const fast = fakeClient(() => ({
      data: { user_id: 'owner', project_members: [{ user_id: 'me', role: 'reader' }] },
    }));
    const first = useProjectAccess.getState().resolve(slow.client, 'p1', 'me');
    await useProjectAccess.getState().resolve(fast.client, 'p2', 'me');
    release();
    await first;
    expect(useProjectAccess.getState()).toMatchObject({ projectId: 'p2', level: 'viewer' });
  });
});

describe('event context', () => {
  it('records the normalised settings of the project event', async () => {
    const { client, calls } = fakeClient(() => ({
      data: {
        id: 'p1',
        events: {
          settings: { disable_wiki: true, chapter_limit: '3' },
          status: ' active ',
          start_date: null,
          end_date: '2027-01-01',
        },
      },
    }));
    await useEventContext.getState().load(client, 'p1', 'me');
    expect(calls[0]?.single).toBe('maybeSingle');
    expect(useEventContext.getState().context).toMatchObject({
      projectId: 'p1',
      eventStatus: 'active',
      eventEndDate: '2027-01-01',
      eventSettings: { disable_wiki: true, chapter_limit: 3 },
    });
  });

  it('a project without an event, or a failed load, has no restrictions', async () => {
    for (const answer of [
      { data: { id: 'p1', events: null } },
      { error: { message: 'x', code: 'y' } },
    ]) {
      await useEventContext.getState().load(fakeClient(() => answer).client, 'p1', 'me');
      expect(useEventContext.getState().context).toEqual({
        projectId: 'p1',
        eventSettings: null,
        eventStatus: null,
        eventStartDate: null,
        eventEndDate: null,
      });
    }
  });
});
