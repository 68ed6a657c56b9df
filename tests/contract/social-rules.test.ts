// Friends, notices, presence and project memberships, as the server enforces
// them: for the writer who asks, the writer asked, a third writer and a caller
// who is not signed in.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import {
  type World,
  type Writer,
  anonClient,
  buildWorld,
  seed,
  signUpWriter,
} from './support/world';
import { insertMember } from '../../ui/community/sharing/api';
import { cloudErrorText } from '../../ui/foundation/cloud/errorText';
import spanishErrors from '../../ui/foundation/i18n/locales/es/cloud_errors.json';

/** The Spanish cloud-error texts, looked up as the interface names them. */
const spanish = (key: string): string =>
  (spanishErrors as Record<string, string>)[key.replace(/^cloud_errors\./, '')] ?? key;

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

type Party = 'requester' | 'addressee' | 'third' | 'anon';

interface Cast {
  requester: Writer;
  addressee: Writer;
  third: Writer;
}

async function newCast(): Promise<Cast> {
  const [requester, addressee, third] = await Promise.all([
    signUpWriter(cloud, 'asks'),
    signUpWriter(cloud, 'asked'),
    signUpWriter(cloud, 'third'),
  ]);
  return { requester, addressee, third };
}

function clientFor(cast: Cast, party: Party): SupabaseClient {
  return party === 'anon' ? anonClient(cloud) : cast[party].client;
}

async function pendingRequest(cast: Cast): Promise<string> {
  const row = await seed<{ id: string }>(w.service, 'friendships', {
    requester_id: cast.requester.id,
    addressee_id: cast.addressee.id,
    status: 'pending',
  });
  return row.id;
}

async function storedStatus(id: string): Promise<string | null> {
  const { data } = await w.service.from('friendships').select('status').eq('id', id).maybeSingle();
  return (data as { status: string } | null)?.status ?? null;
}

/** Resolves once the channel is joined, rejects when the server refuses it. */
function join(client: SupabaseClient, channel: RealtimeChannel): Promise<void> {
  channels.push([client, channel]);
  return new Promise<void>((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') resolve();
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT' || status === 'CLOSED')
        reject(err ?? new Error(status));
    });
  });
}

async function authorise(client: SupabaseClient): Promise<void> {
  const { data } = await client.auth.getSession();
  client.realtime.setAuth(data.session?.access_token ?? null);
}

interface Notice {
  kind: string;
  sender_id: string | null;
  recipient_id: string;
}

/** Listens on `userId`'s notice channel as `client`; resolves once joined. */
async function listenForNotices(
  client: SupabaseClient,
  userId: string,
  into: Notice[],
): Promise<void> {
  await authorise(client);
  const channel = client.channel(`social-notices:${userId}`, { config: { private: true } }).on(
    'postgres_changes',
    {
      event: 'INSERT',
      schema: 'public',
      table: 'social_notices',
      filter: `recipient_id=eq.${userId}`,
    },
    (payload) => into.push(payload.new as Notice),
  );
  await join(client, channel);
}

async function arrival<T>(list: T[], test: (item: T) => boolean): Promise<T> {
  for (let i = 0; i < 200; i += 1) {
    const hit = list.find(test);
    if (hit) return hit;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`nothing matching among ${JSON.stringify(list)}`);
}

describe('friend requests', () => {
  it.each<[string, Party, boolean]>([
    ['accept', 'requester', false],
    ['accept', 'addressee', true],
    ['accept', 'third', false],
    ['accept', 'anon', false],
    ['remove', 'requester', true],
    ['remove', 'addressee', true],
    ['remove', 'third', false],
    ['remove', 'anon', false],
  ])('%s a pending request as the %s: allowed %s', async (action, party, allowed) => {
    const cast = await newCast();
    const id = await pendingRequest(cast);
    const client = clientFor(cast, party);
    const answer =
      action === 'accept'
        ? await client.from('friendships').update({ status: 'accepted' }).eq('id', id).select('id')
        : await client.from('friendships').delete().eq('id', id).select('id');
    const expected = action === 'accept' ? 'accepted' : null;
    expect(await storedStatus(id)).toBe(allowed ? expected : 'pending');
    if (!allowed) expect(answer.data ?? []).toEqual([]);
  });

  it.each<[Party, boolean]>([
    ['requester', true],
    ['addressee', true],
    ['third', false],
    ['anon', false],
  ])('the %s reads the request: %s', async (party, visible) => {
    const cast = await newCast();
    const id = await pendingRequest(cast);
    const { data } = await clientFor(cast, party).from('friendships').select('id').eq('id', id);
    expect((data ?? []).length).toBe(visible ? 1 : 0);
  });

  it('an accepted friendship cannot go back to pending, nor change hands', async () => {
    const cast = await newCast();
    const id = await pendingRequest(cast);
    await w.service.from('friendships').update({ status: 'accepted' }).eq('id', id);
    const back = await cast.addressee.client
      .from('friendships')
      .update({ status: 'pending' })
      .eq('id', id);
    expect(back.error).not.toBeNull();
    const moved = await cast.addressee.client
      .from('friendships')
      .update({ addressee_id: cast.third.id })
      .eq('id', id);
    expect(moved.error).not.toBeNull();
    expect(await storedStatus(id)).toBe('accepted');
  });

  it.each<[string, (c: Cast) => Record<string, unknown>, Party]>([
    [
      'starting as accepted',
      (c) => ({ requester_id: c.requester.id, addressee_id: c.addressee.id, status: 'accepted' }),
      'requester',
    ],
    [
      'in another writer’s name',
      (c) => ({ requester_id: c.addressee.id, addressee_id: c.third.id, status: 'pending' }),
      'requester',
    ],
    [
      'to oneself',
      (c) => ({ requester_id: c.requester.id, addressee_id: c.requester.id, status: 'pending' }),
      'requester',
    ],
    [
      'while signed out',
      (c) => ({ requester_id: c.requester.id, addressee_id: c.addressee.id, status: 'pending' }),
      'anon',
    ],
  ])('a request %s is refused', async (_label, row, party) => {
    const cast = await newCast();
    const answer = await clientFor(cast, party).from('friendships').insert(row(cast));
    expect(answer.error).not.toBeNull();
    const { data } = await w.service
      .from('friendships')
      .select('id')
      .or(`requester_id.eq.${cast.requester.id},addressee_id.eq.${cast.requester.id}`);
    expect(data).toEqual([]);
  });

  it('a writer who turned requests off is refused by the server, by function or by direct write', async () => {
    const cast = await newCast();
    const direct = await cast.addressee.client
      .from('user_profiles')
      .update({ accept_friend_requests: false })
      .eq('user_id', cast.addressee.id)
      .select('accept_friend_requests');
    expect(direct.data).toEqual([{ accept_friend_requests: false }]);
    const refused = await cast.requester.client
      .from('friendships')
      .insert({ requester_id: cast.requester.id, addressee_id: cast.addressee.id });
    expect(refused.error?.message).toMatch(/friend_requests_disabled/);
    // Nobody can switch it back on for them.
    const meddling = await cast.third.client
      .from('user_profiles')
      .update({ accept_friend_requests: true })
      .eq('user_id', cast.addressee.id)
      .select('user_id');
    expect(meddling.data ?? []).toEqual([]);
  });
});

describe('search and privacy act for the caller only', () => {
  it('search answers for the signed-in writer and refuses a borrowed identity or no sign-in', async () => {
    const cast = await newCast();
    const borrowed = await cast.third.client.rpc('search_social_profiles', {
      p_query: cast.requester.username,
      p_current_user_id: cast.requester.id,
    });
    expect(borrowed.error).not.toBeNull();
    const signedOut = await anonClient(cloud).rpc('search_social_profiles', {
      p_query: cast.requester.username,
      p_current_user_id: cast.requester.id,
    });
    expect(signedOut.error).not.toBeNull();
    const own = await cast.third.client.rpc('search_social_profiles', {
      p_query: cast.requester.username,
      p_current_user_id: cast.third.id,
    });
    expect((own.data as { id: string }[]).map((r) => r.id)).toEqual([cast.requester.id]);
  });

  it('e-mail addresses match only whole', async () => {
    const cast = await newCast();
    const [local] = cast.addressee.email.split('@');
    for (const query of [local, cast.addressee.email.slice(0, -1), `${local}@`]) {
      const { data } = await cast.third.client.rpc('search_social_profiles', {
        p_query: query,
        p_current_user_id: cast.third.id,
      });
      // The local part equals the lower-cased user name, so only a name match may find it.
      const ids = (data as { id: string; username: string }[]).map((r) => r.id);
      if (query === local) expect(ids).toEqual([cast.addressee.id]);
      else expect(ids).toEqual([]);
    }
  });

  it('a refused privacy switch stays refused on the direct path too', async () => {
    const nameless = await signUpWriter(cloud, 'nameless');
    await w.service.from('profiles').update({ username: null }).eq('id', nameless.id);
    const rpc = await nameless.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'profilePublic',
      p_enabled: true,
    });
    expect(rpc.error?.message).toMatch(/no_username/);
    const direct = await nameless.client
      .from('user_profiles')
      .update({ profile_public: true })
      .eq('user_id', nameless.id);
    expect(direct.error?.message).toMatch(/no_username/);
    const { data } = await w.service
      .from('user_profiles')
      .select('profile_public')
      .eq('user_id', nameless.id)
      .single();
    expect(data).toEqual({ profile_public: false });
  });
});

describe('notices', () => {
  it('reach only their recipient, and only from a real change of the friendship', async () => {
    const cast = await newCast();
    const toAddressee: Notice[] = [];
    const toRequester: Notice[] = [];
    const toThird: Notice[] = [];
    await listenForNotices(cast.addressee.client, cast.addressee.id, toAddressee);
    await listenForNotices(cast.requester.client, cast.requester.id, toRequester);
    await listenForNotices(cast.third.client, cast.third.id, toThird);

    const sent = await cast.requester.client
      .from('friendships')
      .insert({ requester_id: cast.requester.id, addressee_id: cast.addressee.id })
      .select('id')
      .single();
    expect(sent.error).toBeNull();
    const incoming = await arrival(toAddressee, (n) => n.kind === 'incoming_request');
    expect(incoming.sender_id).toBe(cast.requester.id);

    const id = (sent.data as { id: string }).id;
    await cast.addressee.client.from('friendships').update({ status: 'accepted' }).eq('id', id);
    await arrival(toRequester, (n) => n.kind === 'friendships_refresh');

    await cast.requester.client.from('friendships').delete().eq('id', id);
    await arrival(toAddressee, (n) => n.kind === 'friendships_refresh');

    // The third writer's own request shows their channel delivers; nothing else came.
    await w.service.from('friendships').insert({
      requester_id: cast.requester.id,
      addressee_id: cast.third.id,
      status: 'pending',
    });
    await arrival(toThird, (n) => n.kind === 'incoming_request');
    expect(toThird).toHaveLength(1);
    // The requester heard only of the acceptance: no echo of their own actions.
    expect(toRequester.map((n) => n.kind)).toEqual(['friendships_refresh']);
  });

  it.each<[string, () => Promise<SupabaseClient>]>([
    ['another writer', async () => (await newCast()).third.client],
    ['a signed-out caller', async () => anonClient(cloud)],
  ])("a writer's notice channel cannot be joined by %s", async (_label, makeClient) => {
    const cast = await newCast();
    const client = await makeClient();
    await authorise(client);
    const channel = client.channel(`social-notices:${cast.addressee.id}`, {
      config: { private: true },
    });
    await expect(join(client, channel)).rejects.toBeTruthy();
  });

  it('cannot be written or read by clients', async () => {
    const cast = await newCast();
    const forged = await cast.third.client
      .from('social_notices')
      .insert({ recipient_id: cast.addressee.id, kind: 'incoming_request' });
    expect(forged.error).not.toBeNull();
    await pendingRequest(cast);
    const peek = await cast.third.client
      .from('social_notices')
      .select('id')
      .eq('recipient_id', cast.addressee.id);
    expect(peek.data ?? []).toEqual([]);
    const own = await cast.addressee.client
      .from('social_notices')
      .select('kind, sender_id')
      .eq('recipient_id', cast.addressee.id);
    expect(own.data).toEqual([{ kind: 'incoming_request', sender_id: cast.requester.id }]);
  });

  it('do not stand in the way of removing an account', async () => {
    const cast = await newCast();
    await pendingRequest(cast);
    // Account removal is the service's own business, done in the database.
    await cloud.sql(`delete from auth.users where id = '${cast.addressee.id}'`);
    const gone = await cloud.sql(
      `select count(*) from auth.users where id = '${cast.addressee.id}'`,
    );
    expect(gone.trim()).toBe('0');
    const { data } = await w.service
      .from('friendships')
      .select('id')
      .eq('requester_id', cast.requester.id);
    expect(data).toEqual([]);
  });
});

describe('presence', () => {
  it('signed-in writers see each other on the presence channel; a signed-out caller cannot join', async () => {
    const cast = await newCast();
    const seen = new Set<string>();
    const watchers: RealtimeChannel[] = [];
    for (const writer of [cast.requester, cast.addressee]) {
      await authorise(writer.client);
      const channel = writer.client.channel('social_presence', {
        config: { private: true, presence: { key: writer.id } },
      });
      if (writer === cast.requester) {
        channel.on('presence', { event: 'sync' }, () => {
          for (const key of Object.keys(channel.presenceState())) seen.add(key);
        });
      }
      await join(writer.client, channel);
      await channel.track({ userId: writer.id });
      watchers.push(channel);
    }
    await arrival([seen], (s) => s.has(cast.addressee.id));

    const stranger = anonClient(cloud);
    const outside = stranger.channel('social_presence', { config: { private: true } });
    await expect(join(stranger, outside)).rejects.toBeTruthy();
  });
});

describe('project memberships', () => {
  async function befriend(a: Writer, b: Writer, status = 'accepted') {
    await seed(w.service, 'friendships', { requester_id: a.id, addressee_id: b.id, status });
  }

  // who asked whom, and whether they are friends yet; may the owner then add them?
  it.each<[string, ((o: Writer, x: Writer) => Promise<void>) | null, boolean]>([
    ['no friendship at all', null, false],
    ['a request of the owner not yet answered', (o, x) => befriend(o, x, 'pending'), false],
    ['a request to the owner not yet answered', (o, x) => befriend(x, o, 'pending'), false],
    ['a friendship the owner asked for', (o, x) => befriend(o, x), true],
    ['a friendship the other writer asked for', (o, x) => befriend(x, o), true],
  ])('with %s, the owner may add the writer: %s', async (_label, relate, allowed) => {
    const other = await signUpWriter(cloud, 'other');
    await relate?.(w.owner, other);
    const answer = await insertMember(w.owner.client, w.projectId, other.id, 'editor');
    if (allowed) expect(answer).toBeNull();
    else {
      expect(answer?.message).toMatch(/^not_a_friend\b/);
      // What the collaborators page shows, in the writer's language.
      expect(cloudErrorText(spanish, answer)).toBe(
        'Solo puedes añadir a escritores que hayan aceptado tu solicitud de amistad.',
      );
    }
    const { data } = await w.service
      .from('project_members')
      .select('role')
      .eq('project_id', w.projectId)
      .eq('user_id', other.id);
    expect(data).toEqual(allowed ? [{ role: 'editor' }] : []);
    // Refused, the project stays out of the other writer's shared projects.
    const shared = await other.client.from('projects').select('id').eq('id', w.projectId);
    expect(shared.data).toEqual(allowed ? [{ id: w.projectId }] : []);
  });

  it('a writer cannot make themselves a member of a stranger’s project', async () => {
    const { error } = await w.stranger.client
      .from('project_members')
      .insert({ project_id: w.projectId, user_id: w.stranger.id, role: 'editor' });
    expect(error).not.toBeNull();
    const { data } = await w.service
      .from('project_members')
      .select('id')
      .eq('project_id', w.projectId)
      .eq('user_id', w.stranger.id);
    expect(data).toEqual([]);
  });

  it.each<[string, 'owner' | 'editor' | 'reader' | 'stranger' | 'anon', boolean]>([
    ['owner', 'owner', true],
    ['an editor', 'editor', false],
    ['a reader', 'reader', false],
    ['another writer', 'stranger', false],
    ['a signed-out caller', 'anon', false],
  ])('%s invites, changes a role and removes: allowed %s', async (_label, actor, allowed) => {
    const friend = await signUpWriter(cloud, 'friend');
    // Friends of the owner and of the caller alike: what is refused here is
    // refused for the caller's role, not for the friendship.
    await befriend(w.owner, friend);
    if (actor !== 'anon' && actor !== 'owner') await befriend(w[actor], friend);
    const client = actor === 'anon' ? w.anon : w[actor].client;
    const invite = await client
      .from('project_members')
      .insert({ project_id: w.projectId, user_id: friend.id, role: 'viewer' })
      .select('id');
    expect(invite.error === null).toBe(allowed);

    const seeded: { id: string } = allowed
      ? (invite.data as [{ id: string }])[0]
      : await seed<{ id: string }>(w.service, 'project_members', {
          project_id: w.projectId,
          user_id: friend.id,
          role: 'viewer',
        });
    const promote = await client
      .from('project_members')
      .update({ role: 'editor' })
      .eq('id', seeded.id)
      .select('role');
    expect((promote.data ?? []).length).toBe(allowed ? 1 : 0);
    const remove = await client.from('project_members').delete().eq('id', seeded.id).select('id');
    expect((remove.data ?? []).length).toBe(allowed ? 1 : 0);
    const { data } = await w.service.from('project_members').select('role').eq('id', seeded.id);
    expect(data).toEqual(allowed ? [] : [{ role: 'viewer' }]);
    if (!allowed) await w.service.from('project_members').delete().eq('id', seeded.id);
  });

  it('a member cannot raise their own role, and a second invitation is a unique-key violation', async () => {
    const friend = await signUpWriter(cloud, 'friend');
    await befriend(w.owner, friend);
    const row = await seed<{ id: string }>(w.service, 'project_members', {
      project_id: w.projectId,
      user_id: friend.id,
      role: 'viewer',
    });
    const raise = await friend.client
      .from('project_members')
      .update({ role: 'editor' })
      .eq('id', row.id)
      .select('id');
    expect(raise.data ?? []).toEqual([]);
    const twice = await w.owner.client
      .from('project_members')
      .insert({ project_id: w.projectId, user_id: friend.id, role: 'editor' });
    expect(twice.error?.code).toBe('23505');
  });
});
