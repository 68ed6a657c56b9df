// Row changes the interface listens to reach the writer they concern, and
// only that writer; a removed membership still says which project it was.
import type {
  RealtimeChannel,
  RealtimePostgresChangesPayload,
  SupabaseClient,
} from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { type World, buildWorld, seed } from './support/world';

type Change = RealtimePostgresChangesPayload<Record<string, unknown>>;

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;
const channels: [SupabaseClient, RealtimeChannel][] = [];

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  for (const [client, channel] of channels) await client.removeChannel(channel);
  await cloud?.stop();
});

/** Subscribes and resolves once the server confirmed the subscription. */
async function listen(
  client: SupabaseClient,
  name: string,
  table: string,
  filter: string,
  into: Change[],
): Promise<void> {
  const { data } = await client.auth.getSession();
  client.realtime.setAuth(data.session?.access_token ?? null);
  await new Promise<void>((resolve, reject) => {
    const channel = client
      .channel(name)
      .on('postgres_changes', { event: '*', schema: 'public', table, filter }, (p: Change) =>
        into.push(p),
      )
      .subscribe((status, err) => {
        if (status === 'SUBSCRIBED') resolve();
        else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT')
          reject(err ?? new Error(status));
      });
    channels.push([client, channel]);
  });
}

/** Waits for a change matching the test; realtime is asynchronous, so poll without a fixed sleep. */
async function arrival(list: Change[], test: (c: Change) => boolean): Promise<Change> {
  for (let i = 0; i < 200; i += 1) {
    const hit = list.find(test);
    if (hit) return hit;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no matching change among ${JSON.stringify(list)}`);
}

describe('realtime row changes', () => {
  it('a removed member learns which project they left', async () => {
    const member = w.spares[0];
    const membership = await seed<{ id: string }>(w.service, 'project_members', {
      project_id: w.projectId,
      user_id: member.id,
      role: 'viewer',
    });
    const seen: Change[] = [];
    await listen(
      member.client,
      'dashboard-invitations-channel',
      'project_members',
      `user_id=eq.${member.id}`,
      seen,
    );

    const removed = await w.owner.client.from('project_members').delete().eq('id', membership.id);
    expect(removed.error).toBeNull();

    const change = await arrival(seen, (c) => c.eventType === 'DELETE');
    expect(change.old).toMatchObject({ id: membership.id, project_id: w.projectId });
  });

  it('a writer hears about their own preferences row and nobody else does', async () => {
    const mine: Change[] = [];
    const spying: Change[] = [];
    const strangersOwn: Change[] = [];
    await listen(
      w.editor.client,
      'user-tier-changes',
      'user_profiles',
      `user_id=eq.${w.editor.id}`,
      mine,
    );
    await listen(w.stranger.client, 'spy', 'user_profiles', `user_id=eq.${w.editor.id}`, spying);
    await listen(
      w.stranger.client,
      'own',
      'user_profiles',
      `user_id=eq.${w.stranger.id}`,
      strangersOwn,
    );

    expect(
      (await w.editor.client.rpc('update_my_app_theme', { p_theme: 'navy' })).error,
    ).toBeNull();
    const change = await arrival(mine, (c) => c.eventType === 'UPDATE');
    expect(change.new).toMatchObject({ user_id: w.editor.id, app_theme: 'navy' });

    // The stranger's own change arriving shows their connection delivers; the editor's never did.
    expect(
      (await w.stranger.client.rpc('update_my_app_theme', { p_theme: 'sun' })).error,
    ).toBeNull();
    await arrival(strangersOwn, (c) => c.eventType === 'UPDATE');
    expect(spying).toEqual([]);
  });
});
