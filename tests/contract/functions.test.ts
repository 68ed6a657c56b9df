// Remote functions and account rules, called through the real client: the
// main path of each, and its refusals (signed out, bad arguments, another
// writer's rows).
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import type { SupabaseClient } from '@supabase/supabase-js';
import { signIn } from '../../ui/foundation/auth/api';
import {
  type World,
  type Writer,
  anonClient,
  buildWorld,
  seed,
  signUpWriter,
  unique,
} from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

async function prefs(userId: string): Promise<Record<string, unknown>> {
  const { data, error } = await w.service
    .from('user_profiles')
    .select('*')
    .eq('user_id', userId)
    .single();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown>;
}

describe('accounts', () => {
  it('a new account gets its public profile and its preferences row', async () => {
    const writer = await signUpWriter(cloud, 'fresh');
    const profile = await writer.client
      .from('profiles')
      .select('id, username, avatar_url')
      .eq('id', writer.id)
      .single();
    expect(profile.data).toEqual({ id: writer.id, username: writer.username, avatar_url: null });
    const own = await writer.client
      .from('user_profiles')
      .select('user_id, accept_friend_requests, profile_public, privacy_public_project_ids')
      .single();
    expect(own.data).toEqual({
      user_id: writer.id,
      accept_friend_requests: true,
      profile_public: false,
      privacy_public_project_ids: [],
    });
  });

  it.each([
    ['the same letters', (u: string) => u],
    ['another letter case', (u: string) => u.toUpperCase()],
    ['surrounding blanks', (u: string) => `  ${u} `],
  ])(
    'a sign-up with a taken user name (%s) fails with a message that names it',
    async (_label, variant) => {
      const taken = w.owner.username;
      const client = anonClient(cloud);
      const { data, error } = await client.auth.signUp({
        email: `${unique('dup')}@example.test`,
        password: 'secret-password',
        options: { data: { username: variant(taken) } },
      });
      expect(data.user).toBeNull();
      const message = (error?.message ?? '').toLowerCase();
      const recognised =
        message.includes('database error saving new user') ||
        (message.includes('duplicate key') && message.includes('username')) ||
        (message.includes('unique constraint') && message.includes('username'));
      expect({ message, recognised }).toEqual({ message, recognised: true });
    },
  );

  it("a profile user name cannot take another writer's name in another case", async () => {
    const { error } = await w.stranger.client
      .from('profiles')
      .update({ username: w.owner.username.toUpperCase() })
      .eq('id', w.stranger.id);
    expect(error?.code).toBe('23505');
  });
});

describe('signing in by user name', () => {
  const resolve = (client: SupabaseClient, username: string, password: string) =>
    client.rpc('resolve_username_sign_in', { p_username: username, p_password: password });

  // the name typed and the password typed, for a writer of its own; the answer
  type Typed = (writer: Writer) => string;
  it.each([
    ['the exact name and password', (x) => x.username, (x) => x.password, 'match'],
    [
      'the name in another case, with blanks',
      (x) => ` ${x.username.toUpperCase()} `,
      (x) => x.password,
      'match',
    ],
    ['a wrong password', (x) => x.username, () => 'not-the-password', 'mismatch'],
    ['the password with a blank added', (x) => x.username, (x) => `${x.password} `, 'mismatch'],
    ['an empty password', (x) => x.username, () => '', 'mismatch'],
    ['another writer’s password', (x) => x.username, () => w.reader.password, 'mismatch'],
    ['an unknown name', () => 'nobody-by-this-name', () => 'whatever', 'unknown'],
    ['an empty name', () => '', () => 'whatever', 'unknown'],
    ['a LIKE pattern', () => '%', () => 'whatever', 'unknown'],
  ] as [string, Typed, Typed, string][])(
    'signed out or in, %s: %s',
    async (_label, name, password, status) => {
      const writer = await signUpWriter(cloud, 'named');
      for (const client of [anonClient(cloud), w.stranger.client]) {
        const { data, error } = await resolve(client, name(writer), password(writer));
        expect(error).toBeNull();
        // The address comes only with the right password, and nothing else ever does.
        expect(data).toEqual(status === 'match' ? { status, email: writer.email } : { status });
      }
    },
  );

  it('the old open lookup of an address by name answers nobody', async () => {
    for (const client of [anonClient(cloud), w.stranger.client]) {
      const answer = await client.rpc('lookup_email_for_username', {
        p_username: w.owner.username,
      });
      expect(answer.error).not.toBeNull();
      expect(JSON.stringify(answer)).not.toContain(w.owner.email);
    }
  });

  it('wrong passwords slow that account down; the right one then waits too', async () => {
    const writer = await signUpWriter(cloud, 'guessed');
    const guesser = anonClient(cloud);
    const answers = [];
    for (let i = 0; i < 7; i++) {
      const { data, error } = await resolve(guesser, writer.username, `guess-${i}`);
      answers.push(error ? error.message.split(':')[0] : (data as { status: string }).status);
    }
    // Five guesses are checked and counted; the rest are refused unchecked.
    expect(answers).toEqual([
      'mismatch',
      'mismatch',
      'mismatch',
      'mismatch',
      'mismatch',
      'sign_in_wait',
      'sign_in_wait',
    ]);
    const right = await resolve(guesser, writer.username, writer.password);
    expect(right.data).toBeNull();
    expect(right.error?.message).toMatch(/^sign_in_wait: .* try again in \d+ seconds/);
    expect(JSON.stringify(right)).not.toContain(writer.email);

    // The wait is that account's alone, and the e-mail sign-in is not held up.
    expect((await resolve(guesser, w.reader.username, w.reader.password)).data).toEqual({
      status: 'match',
      email: w.reader.email,
    });
    const byEmail = await anonClient(cloud).auth.signInWithPassword({
      email: writer.email,
      password: writer.password,
    });
    expect(byEmail.error).toBeNull();
  });

  it('the right password clears the wrong ones before it', async () => {
    const writer = await signUpWriter(cloud, 'forgetful');
    for (let round = 0; round < 2; round++) {
      for (let i = 0; i < 4; i++) {
        expect((await resolve(w.anon, writer.username, 'wrong')).data).toEqual({
          status: 'mismatch',
        });
      }
      expect((await resolve(w.anon, writer.username, writer.password)).data).toEqual({
        status: 'match',
        email: writer.email,
      });
    }
  });

  it('reads the password hashes of both auth services, and passwords beyond plain ASCII', async () => {
    const writer = await signUpWriter(cloud, 'hashes');
    // This cloud stores "$2b$" hashes; a hosted project's auth service "$2a$".
    const password = 'contraseña-ñandú-€';
    expect((await writer.client.auth.updateUser({ password })).error).toBeNull();
    expect(
      await cloud.sql(
        `select left(encrypted_password, 4) from auth.users where id = '${writer.id}'`,
      ),
    ).toContain('$2b$');
    expect((await resolve(w.anon, writer.username, password)).data).toEqual({
      status: 'match',
      email: writer.email,
    });
    await cloud.sql(
      `update auth.users set encrypted_password = extensions.crypt('hosted-señal', extensions.gen_salt('bf', 4)) where id = '${writer.id}'`,
    );
    expect(
      await cloud.sql(
        `select left(encrypted_password, 4) from auth.users where id = '${writer.id}'`,
      ),
    ).toContain('$2a$');
    expect((await resolve(w.anon, writer.username, 'hosted-señal')).data).toEqual({
      status: 'match',
      email: writer.email,
    });
    expect((await resolve(w.anon, writer.username, password)).data).toEqual({
      status: 'mismatch',
    });
  });

  it('the sign-in screen’s flow signs a writer in by user name', async () => {
    const client = anonClient(cloud);
    expect(await signIn(client, ` ${w.editor.username} `, w.editor.password)).toBeNull();
    expect((await client.auth.getUser()).data.user?.id).toBe(w.editor.id);
    const wrong = await signIn(anonClient(cloud), w.editor.username, 'wrong');
    expect(wrong?.messageKey).toBe('auth.login_wrong_credentials');
    const unknown = await signIn(anonClient(cloud), 'nobody-by-this-name', 'x');
    expect(unknown?.messageKey).toBe('auth.alert_user_not_found');
  });

  it('a profile row carries no address, and a public page shows it only when switched on', async () => {
    const { error } = await w.stranger.client.from('profiles').select('email').eq('id', w.owner.id);
    expect(error?.code).toBe('42703');
    const row = await w.stranger.client.from('profiles').select('*').eq('id', w.owner.id).single();
    expect(JSON.stringify(row.data)).not.toContain(w.owner.email);

    const pub = await signUpWriter(cloud, 'shy');
    await pub.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'profilePublic',
      p_enabled: true,
    });
    const page = await anonClient(cloud).rpc('get_public_profile', { p_username: pub.username });
    expect(page.data).toMatchObject({ username: pub.username, email: null });
    expect(JSON.stringify(page.data)).not.toContain(pub.email);
  });
});

describe('appearance and language', () => {
  it.each([
    ['update_my_app_language', { p_language: 'es' }, 'es', 'app_language', 'es'],
    ['update_my_app_language', { p_language: 'en' }, 'en', 'app_language', 'en'],
    ['update_my_app_theme', { p_theme: 'mint' }, 'mint', 'app_theme', 'mint'],
    ['update_my_app_logo_variant', { p_variant: 'carbon' }, 'carbon', 'app_logo_variant', 'carbon'],
    [
      'update_my_app_logo_variant',
      { p_variant: ' Marmol ' },
      'marmol',
      'app_logo_variant',
      'marmol',
    ],
    ['update_my_app_logo_variant', { p_variant: null }, 'normal', 'app_logo_variant', null],
  ] as [string, Record<string, unknown>, unknown, string, unknown][])(
    '%s %j answers %j and stores it',
    async (fn, args, answer, column, stored) => {
      const { data, error } = await w.stranger.client.rpc(fn, args);
      expect(error).toBeNull();
      expect(data).toBe(answer);
      expect((await prefs(w.stranger.id))[column]).toBe(stored);
    },
  );

  it.each([
    ['update_my_app_language', { p_language: 'fr' }],
    ['update_my_app_language', { p_language: null }],
    ['update_my_app_theme', { p_theme: 'Dark' }],
    ['update_my_app_theme', { p_theme: 'light; drop table projects' }],
    ['update_my_app_logo_variant', { p_variant: 'gold' }],
    ['update_my_app_personalization', { p_chrome_position: 'middle' }],
    ['update_my_app_personalization', { p_chrome_appearance: 'hovering' }],
    ['update_my_app_personalization', { p_header_nav_labels: 'labels' }],
    ['update_my_app_personalization', { p_menu_visibility: ['wiki'] }],
    ['update_my_app_personalization', { p_menu_visibility: { wiki: 'no' } }],
    ['update_my_app_personalization', { p_menu_visibility: { sidebar: true } }],
    ['update_my_accept_friend_requests', { p_enabled: null }],
    ['update_my_profile_privacy_setting', { p_setting: 'showEverything', p_enabled: true }],
    ['update_my_profile_privacy_setting', { p_setting: 'profile_public', p_enabled: true }],
    ['update_my_privacy_public_project_ids', { p_project_ids: null }],
  ] as [string, Record<string, unknown>][])(
    '%s refuses %j and changes nothing',
    async (fn, args) => {
      const before = await prefs(w.reader.id);
      const { error } = await w.reader.client.rpc(fn, args);
      expect(error).not.toBeNull();
      expect(await prefs(w.reader.id)).toEqual(before);
    },
  );

  it.each([
    ['update_my_app_language', { p_language: 'es' }],
    ['update_my_app_theme', { p_theme: 'dark' }],
    ['update_my_app_logo_variant', { p_variant: 'carbon' }],
    ['update_my_app_personalization', { p_chrome_position: 'top' }],
    ['update_my_accept_friend_requests', { p_enabled: false }],
    ['update_my_profile_privacy_setting', { p_setting: 'showEmail', p_enabled: true }],
    ['update_my_privacy_public_project_ids', { p_project_ids: [] }],
    ['search_social_profiles', { p_query: 'a', p_current_user_id: null }],
    ['expel_project_from_event', { p_project_id: '00000000-0000-0000-0000-000000000000' }],
    [
      'check_event_password',
      { p_event_id: '00000000-0000-0000-0000-000000000000', p_password: 'x' },
    ],
  ] as [string, Record<string, unknown>][])('%s needs a signed-in caller', async (fn, args) => {
    const { error } = await anonClient(cloud).rpc(fn, args);
    expect(error).not.toBeNull();
  });

  it('personalization changes only the fields sent and answers the stored four', async () => {
    const first = await w.host.client.rpc('update_my_app_personalization', {
      p_chrome_position: 'left',
      p_menu_visibility: {
        wiki: false,
        esquema: true,
        timeline: false,
        heightComparator: true,
        nameGenerator: true,
        pomodoro: false,
        music: true,
      },
    });
    expect(first.error).toBeNull();
    const second = await w.host.client.rpc('update_my_app_personalization', {
      p_chrome_appearance: 'floating',
    });
    expect(second.error).toBeNull();
    expect(second.data).toEqual({
      app_chrome_position: 'left',
      app_chrome_appearance: 'floating',
      app_header_nav_labels: null,
      app_menu_visibility: {
        wiki: false,
        esquema: true,
        timeline: false,
        heightComparator: true,
        nameGenerator: true,
        pomodoro: false,
        music: true,
      },
    });
  });
});

describe('friend requests and privacy', () => {
  it('a writer who switched requests off cannot be sent one; switched on again, they can', async () => {
    const [asker, shy] = await Promise.all([
      signUpWriter(cloud, 'asker'),
      signUpWriter(cloud, 'shy'),
    ]);
    const off = await shy.client.rpc('update_my_accept_friend_requests', { p_enabled: false });
    expect(off.data).toBe(false);
    const refused = await asker.client
      .from('friendships')
      .insert({ requester_id: asker.id, addressee_id: shy.id, status: 'pending' });
    expect(refused.error?.message).toMatch(/friend_requests_disabled/);

    const on = await shy.client.rpc('update_my_accept_friend_requests', { p_enabled: true });
    expect(on.data).toBe(true);
    const sent = await asker.client
      .from('friendships')
      .insert({ requester_id: asker.id, addressee_id: shy.id, status: 'pending' });
    expect(sent.error).toBeNull();

    const again = await shy.client
      .from('friendships')
      .insert({ requester_id: shy.id, addressee_id: asker.id, status: 'pending' });
    expect(again.error?.code).toBe('23505');
    const selfAccept = await asker.client
      .from('friendships')
      .update({ status: 'accepted' })
      .eq('requester_id', asker.id)
      .select('id');
    expect(selfAccept.data ?? []).toEqual([]);
    const accept = await shy.client
      .from('friendships')
      .update({ status: 'accepted' })
      .eq('requester_id', asker.id)
      .select('status');
    expect(accept.data).toEqual([{ status: 'accepted' }]);
  });

  it('a request cannot start as accepted or be sent to oneself', async () => {
    const forced = await w.stranger.client
      .from('friendships')
      .insert({ requester_id: w.stranger.id, addressee_id: w.spares[0].id, status: 'accepted' });
    expect(forced.error).not.toBeNull();
    const self = await w.stranger.client
      .from('friendships')
      .insert({ requester_id: w.stranger.id, addressee_id: w.stranger.id, status: 'pending' });
    expect(self.error).not.toBeNull();
  });

  it.each([
    ['profilePublic', 'profile_public'],
    ['showEmail', 'privacy_show_email'],
    ['showAvatar', 'privacy_show_avatar'],
    ['showFriends', 'privacy_show_friends'],
    ['showProjects', 'privacy_show_projects'],
  ])('update_my_profile_privacy_setting %s switches %s on and off', async (setting, column) => {
    for (const enabled of [true, false]) {
      const { data, error } = await w.editor.client.rpc('update_my_profile_privacy_setting', {
        p_setting: setting,
        p_enabled: enabled,
      });
      expect(error).toBeNull();
      expect(data).toBe(enabled);
      expect((await prefs(w.editor.id))[column]).toBe(enabled);
    }
  });

  it('a writer without a user name cannot make the profile public, by function or directly', async () => {
    const nameless = await signUpWriter(cloud, 'nameless');
    await w.service.from('profiles').update({ username: null }).eq('id', nameless.id);
    const viaFunction = await nameless.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'profilePublic',
      p_enabled: true,
    });
    expect(viaFunction.error?.message).toMatch(/no_username/);
    const direct = await nameless.client
      .from('user_profiles')
      .update({ profile_public: true })
      .eq('user_id', nameless.id);
    expect(direct.error?.message).toMatch(/no_username/);
    expect((await prefs(nameless.id)).profile_public).toBe(false);
  });

  it("the public project list keeps only distinct ids of the writer's own projects", async () => {
    const mine = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.owner.id,
      title: 'shown',
    });
    const theirs = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.stranger.id,
      title: 'not mine',
    });
    const { data, error } = await w.owner.client.rpc('update_my_privacy_public_project_ids', {
      p_project_ids: [mine.id, theirs.id, mine.id, '', 'not-a-uuid', w.projectId],
    });
    expect(error).toBeNull();
    expect(data).toEqual([mine.id, w.projectId]);
    const direct = await w.owner.client
      .from('user_profiles')
      .update({ privacy_public_project_ids: [theirs.id] })
      .eq('user_id', w.owner.id);
    expect(direct.error).toBeNull();
    expect((await prefs(w.owner.id)).privacy_public_project_ids).toEqual([]);
  });

  it('search finds writers by part of the name or by the whole address, never the caller', async () => {
    const needle = await signUpWriter(cloud, 'Zephyrine');
    const byName = await w.stranger.client.rpc('search_social_profiles', {
      p_query: needle.username.slice(2, 9).toLowerCase(),
      p_current_user_id: w.stranger.id,
    });
    expect(byName.error).toBeNull();
    expect(byName.data).toContainEqual({
      id: needle.id,
      username: needle.username,
      avatar_url: null,
      accept_friend_requests: true,
    });

    const byEmail = await w.stranger.client.rpc('search_social_profiles', {
      p_query: needle.email.toUpperCase(),
      p_current_user_id: w.stranger.id,
    });
    expect(byEmail.data.map((r: { id: string }) => r.id)).toEqual([needle.id]);

    const partialEmail = await w.stranger.client.rpc('search_social_profiles', {
      p_query: '@example.test',
      p_current_user_id: w.stranger.id,
    });
    expect(partialEmail.data).toEqual([]);

    const self = await needle.client.rpc('search_social_profiles', {
      p_query: needle.username,
      p_current_user_id: needle.id,
    });
    expect(self.data).toEqual([]);

    const wildcard = await w.stranger.client.rpc('search_social_profiles', {
      p_query: '%',
      p_current_user_id: w.stranger.id,
    });
    expect(wildcard.data).toEqual([]);

    const blank = await w.stranger.client.rpc('search_social_profiles', {
      p_query: '   ',
      p_current_user_id: w.stranger.id,
    });
    expect(blank.data).toEqual([]);
  });

  it('search refuses to act for another writer', async () => {
    const { error } = await w.stranger.client.rpc('search_social_profiles', {
      p_query: 'a',
      p_current_user_id: w.owner.id,
    });
    expect(error).not.toBeNull();
  });

  it('a public profile shows only what its owner switched on', async () => {
    const pub = await signUpWriter(cloud, 'public');
    await pub.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'profilePublic',
      p_enabled: true,
    });
    await pub.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'showEmail',
      p_enabled: true,
    });
    const visible = await anonClient(cloud).rpc('get_public_profile', { p_username: pub.username });
    expect(visible.data).toEqual({
      username: pub.username,
      email: pub.email,
      avatar_url: null,
      friends: null,
      projects: null,
    });
    await pub.client.rpc('update_my_profile_privacy_setting', {
      p_setting: 'profilePublic',
      p_enabled: false,
    });
    const hidden = await anonClient(cloud).rpc('get_public_profile', { p_username: pub.username });
    expect(hidden.data).toBeNull();
  });
});

describe('events: password and expulsion', () => {
  it('the password is kept hashed and answered only as match or no match', async () => {
    const { data: ev } = await w.host.client
      .from('events')
      .insert({ name: 'Guarded', is_public: true, password: ' hunter2 ', creator_id: w.host.id })
      .select('id, password, has_password')
      .single();
    expect(ev).toMatchObject({ password: null, has_password: true });

    const cases: [string, boolean][] = [
      ['hunter2', true],
      ['  hunter2  ', true],
      ['Hunter2', false],
      ['', false],
      ['hunter', false],
    ];
    for (const [typed, match] of cases) {
      const { data, error } = await w.stranger.client.rpc('check_event_password', {
        p_event_id: ev!.id,
        p_password: typed,
      });
      expect({ typed, error, data }).toEqual({ typed, error: null, data: match });
    }

    // Editing without a password keeps it; a new one replaces it.
    await w.host.client
      .from('events')
      .update({ description: 'still guarded', password: '' })
      .eq('id', ev!.id);
    expect(
      (
        await w.stranger.client.rpc('check_event_password', {
          p_event_id: ev!.id,
          p_password: 'hunter2',
        })
      ).data,
    ).toBe(true);
    await w.host.client.from('events').update({ password: 'new-one' }).eq('id', ev!.id);
    expect(
      (
        await w.stranger.client.rpc('check_event_password', {
          p_event_id: ev!.id,
          p_password: 'hunter2',
        })
      ).data,
    ).toBe(false);
    expect(
      (
        await w.stranger.client.rpc('check_event_password', {
          p_event_id: ev!.id,
          p_password: 'new-one',
        })
      ).data,
    ).toBe(true);

    const stored = await w.service
      .from('events')
      .select('password, has_password')
      .eq('id', ev!.id)
      .single();
    expect(stored.data).toEqual({ password: null, has_password: true });
  });

  it('the password check refuses an event the caller cannot see', async () => {
    const hidden = await seed<{ id: string }>(w.service, 'events', {
      name: 'Private',
      creator_id: w.host.id,
      is_public: false,
      password: 'x',
    });
    const { data, error } = await w.stranger.client.rpc('check_event_password', {
      p_event_id: hidden.id,
      p_password: 'x',
    });
    expect(data).toBeNull();
    expect(error).not.toBeNull();
  });

  it('a co-host expels a project; the author keeps it without the event', async () => {
    const cohost = w.spares[1];
    await w.service.from('event_hosts').delete().eq('event_id', w.eventId).eq('user_id', cohost.id);
    // Organisers appoint co-hosts among their friends.
    await w.service
      .from('friendships')
      .insert({ requester_id: w.host.id, addressee_id: cohost.id, status: 'accepted' });
    const added = await w.host.client
      .from('event_hosts')
      .insert({ event_id: w.eventId, user_id: cohost.id });
    expect(added.error).toBeNull();
    const entry = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.stranger.id,
      title: 'entry',
      event_id: w.eventId,
    });

    const seen = await cohost.client.from('projects').select('id').eq('id', entry.id);
    expect(seen.data).toEqual([{ id: entry.id }]);
    // Managers read the project but cannot write it directly: expulsion is the function's job.
    await cohost.client.from('projects').update({ event_id: null }).eq('id', entry.id);
    expect(
      (await w.service.from('projects').select('event_id').eq('id', entry.id).single()).data
        ?.event_id,
    ).toBe(w.eventId);

    const { data, error } = await cohost.client.rpc('expel_project_from_event', {
      p_project_id: entry.id,
    });
    expect(error).toBeNull();
    expect(data).toBe(true);
    const after = await w.stranger.client
      .from('projects')
      .select('id, event_id')
      .eq('id', entry.id)
      .single();
    expect(after.data).toEqual({ id: entry.id, event_id: null });
  });

  it.each([
    ['the author', () => w.stranger, 'inEvent'],
    ['a writer of the project', () => w.editor, 'ownersProject'],
    ['a stranger', () => w.spares[2], 'inEvent'],
  ] as [string, () => World['owner'], string][])(
    '%s cannot expel a project',
    async (_label, who, which) => {
      const target =
        which === 'ownersProject'
          ? w.projectId
          : (
              await seed<{ id: string }>(w.service, 'projects', {
                user_id: w.stranger.id,
                title: 'stays',
                event_id: w.eventId,
              })
            ).id;
      const { error } = await who().client.rpc('expel_project_from_event', {
        p_project_id: target,
      });
      expect(error).not.toBeNull();
      const { data } = await w.service
        .from('projects')
        .select('event_id')
        .eq('id', target)
        .single();
      expect(data?.event_id).toBe(w.eventId);
    },
  );

  it.each([
    ['a missing project', '00000000-0000-0000-0000-000000000000', /project_not_found/],
    ['no project id', null, /invalid_project_id/],
  ] as [string, string | null, RegExp][])(
    'expelling %s is refused',
    async (_label, id, message) => {
      const { error } = await w.host.client.rpc('expel_project_from_event', { p_project_id: id });
      expect(error?.message).toMatch(message);
    },
  );

  it('expelling a project that is in no event is refused', async () => {
    const loose = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.stranger.id,
      title: 'loose',
    });
    const { error } = await w.host.client.rpc('expel_project_from_event', {
      p_project_id: loose.id,
    });
    expect(error?.message).toMatch(/project_not_in_event/);
  });
});
