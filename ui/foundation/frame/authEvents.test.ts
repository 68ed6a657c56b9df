import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { beforeEach, describe, expect, it } from 'vitest';
import { handleAuthEvent, type Navigator } from './authEvents';
import { runSignOutReset } from './signOutReset';
import { useFrame } from './store';

/** Records navigation; the path is whatever the test puts there. */
function navigator(path: string) {
  const visits: string[] = [];
  const nav: Navigator = {
    path: () => path,
    go: (target) => {
      visits.push(target);
      path = target;
    },
  };
  return { nav, visits };
}

/** Answers the profile write of the sign-in sync and records it. */
function profileCloud() {
  const writes: unknown[] = [];
  const cloud = {
    from: () => ({
      update: (fields: unknown) => ({
        eq: async () => {
          writes.push(fields);
          return { error: null };
        },
      }),
    }),
  };
  return { cloud: cloud as unknown as SupabaseClient, writes };
}

const session = (username?: string) =>
  ({
    access_token: 't',
    user: { id: 'u1', email: 'ana@example.com', user_metadata: username ? { username } : {} },
  }) as unknown as Session;

beforeEach(() => {
  localStorage.clear();
  useFrame.setState({
    session: null,
    welcomeOpen: false,
    settingsOpen: false,
    activeTab: 'canvas',
    recoveringPassword: false,
  });
  localStorage.setItem('nerith_workspace_recovery_path', '/project/p1');
  localStorage.setItem('nerith_workspace_recovery_at', String(Date.now()));
  localStorage.setItem('nerith_active_project_route', 'p1');
});

describe('auth events', () => {
  it('an explicit sign-in lands on the dashboard with the welcome and forgets the last project', () => {
    localStorage.setItem('nerith_explicit_sign_in', '1');
    useFrame.setState({ settingsOpen: true, activeTab: 'music' });
    const { nav, visits } = navigator('/project/p1');
    const { cloud, writes } = profileCloud();
    handleAuthEvent('SIGNED_IN', session('Ana'), nav, cloud);
    expect(visits).toEqual(['/']);
    expect(useFrame.getState()).toMatchObject({
      welcomeOpen: true,
      welcomeName: 'Ana',
      settingsOpen: false,
      activeTab: 'canvas',
    });
    expect(localStorage.getItem('nerith_active_project_route')).toBeNull();
    expect(localStorage.getItem('nerith_explicit_sign_in')).toBeNull();
    expect(writes).toEqual([{ username: 'Ana', avatar_url: null }]);
  });

  it('greets a writer without a username as the default name, unless dismissed for good', () => {
    localStorage.setItem('nerith_explicit_sign_in', '1');
    handleAuthEvent('SIGNED_IN', session(), navigator('/').nav, profileCloud().cloud);
    expect(useFrame.getState()).toMatchObject({ welcomeOpen: true, welcomeName: 'Escritor' });

    useFrame.setState({ welcomeOpen: false });
    localStorage.setItem('nerith_explicit_sign_in', '1');
    localStorage.setItem('hideWelcomeModal', 'true');
    handleAuthEvent('SIGNED_IN', session(), navigator('/').nav, profileCloud().cloud);
    expect(useFrame.getState().welcomeOpen).toBe(false);
  });

  it.each(['SIGNED_IN', 'INITIAL_SESSION'] as const)(
    'a restored session (%s) returns to the project',
    (event) => {
      const { nav, visits } = navigator('/');
      handleAuthEvent(event, session('Ana'), nav, profileCloud().cloud);
      expect(visits).toEqual(['/project/p1']);
      expect(useFrame.getState().welcomeOpen).toBe(false);
    },
  );

  it('a restored session away from the dashboard stays where it is', () => {
    const { nav, visits } = navigator('/project/p2');
    handleAuthEvent('INITIAL_SESSION', session('Ana'), nav, profileCloud().cloud);
    expect(visits).toEqual([]);
  });

  it('sign-out clears the route memory and closes the surfaces', () => {
    useFrame.setState({ welcomeOpen: true, settingsOpen: true, activeTab: 'wiki' });
    handleAuthEvent('SIGNED_OUT', null, navigator('/').nav, profileCloud().cloud);
    expect(useFrame.getState()).toMatchObject({
      session: null,
      welcomeOpen: false,
      settingsOpen: false,
      activeTab: 'canvas',
    });
    expect(localStorage.length).toBe(0);
  });

  it('a recovery link shows the new-password form', () => {
    handleAuthEvent('PASSWORD_RECOVERY', session('Ana'), navigator('/').nav, profileCloud().cloud);
    expect(useFrame.getState().recoveringPassword).toBe(true);
  });
});

describe('sign-out reset', () => {
  it('runs every step even when one fails', () => {
    const ran: string[] = [];
    const failed = runSignOutReset([
      { name: 'first', run: () => ran.push('first') },
      {
        name: 'broken',
        run: () => {
          throw new Error('no store');
        },
      },
      { name: 'last', run: () => ran.push('last') },
    ]);
    expect(ran).toEqual(['first', 'last']);
    expect(failed).toEqual(['broken']);
  });
});

describe('reset link in the address', () => {
  it.each([
    ['#access_token=a&refresh_token=b&type=recovery', true],
    ['#access_token=a&type=signup', false],
    ['#error=access_denied&error_code=otp_expired', false],
    ['', false],
  ])('%j opens the new-password form: %s', async (hash, expected) => {
    const { addressIsRecoveryLink } = await import('./store');
    expect(addressIsRecoveryLink(hash)).toBe(expected);
  });
});
