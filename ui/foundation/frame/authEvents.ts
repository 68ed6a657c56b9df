/**
 * What the application does when a session starts, returns or ends. The
 * handlers are plain functions over the frame store so the rules can be read
 * (and tested) apart from React.
 */
import type { AuthChangeEvent, Session, SupabaseClient } from '@supabase/supabase-js';
import { readKey } from '../storage';
import {
  clearAppBrowserSession,
  clearWorkspaceRouteRecovery,
  consumeExplicitSignIn,
  isDashboardPath,
  peekWorkspaceRouteRecovery,
} from '../route-memory';
import { syncProfile } from '../auth';
import { runSignOutReset } from './signOutReset';
import { DEFAULT_WELCOME_NAME, useFrame } from './store';

export const HIDE_WELCOME_KEY = 'hideWelcomeModal';

export interface Navigator {
  path(): string;
  go(path: string, options: { replace: boolean }): void;
}

/** From the dashboard, go back to the remembered project, if any. */
export function returnToProject(nav: Navigator): void {
  if (!isDashboardPath(nav.path())) return;
  const target = peekWorkspaceRouteRecovery();
  if (target !== null) nav.go(target, { replace: true });
}

function welcomeNameOf(session: Session): string {
  const name = session.user.user_metadata?.username;
  return typeof name === 'string' && name.trim() !== '' ? name.trim() : DEFAULT_WELCOME_NAME;
}

export function handleAuthEvent(
  event: AuthChangeEvent,
  session: Session | null,
  nav: Navigator,
  cloud: SupabaseClient,
): void {
  const frame = useFrame.getState();
  frame.setSession(session);
  const user = session?.user ?? null;

  if (event === 'PASSWORD_RECOVERY') {
    frame.setRecoveringPassword(true);
    return;
  }
  if (event === 'SIGNED_OUT') {
    clearAppBrowserSession();
    runSignOutReset();
    frame.resetSurfaces();
    return;
  }
  if ((event === 'SIGNED_IN' || event === 'USER_UPDATED') && user) {
    void syncProfile(cloud, user);
  }
  if (event === 'SIGNED_IN' && session) {
    if (consumeExplicitSignIn()) {
      clearWorkspaceRouteRecovery();
      runSignOutReset();
      frame.resetSurfaces();
      frame.setRecoveringPassword(false);
      nav.go('/', { replace: true });
      if (readKey(HIDE_WELCOME_KEY) !== 'true') frame.openWelcome(welcomeNameOf(session));
    } else {
      returnToProject(nav);
    }
    return;
  }
  if (event === 'INITIAL_SESSION' && user) returnToProject(nav);
}

/**
 * Asks for the stored session and follows auth events for the life of the
 * frame. The client must not be called back from inside its own event
 * callback (it holds a lock there), so the handling runs on the next turn.
 */
export function startSessionGate(cloud: SupabaseClient, nav: Navigator): () => void {
  let live = true;
  cloud.auth
    .getSession()
    .then(({ data, error }) => {
      if (!live) return;
      if (error) console.error('Error obteniendo sesión:', error);
      const session = error ? null : data.session;
      useFrame.getState().setSession(session);
      useFrame.getState().endLoading();
      if (session?.user) returnToProject(nav);
    })
    .catch((error: unknown) => {
      if (!live) return;
      console.error('Error obteniendo sesión:', error);
      useFrame.getState().endLoading();
    });
  const { data } = cloud.auth.onAuthStateChange((event, session) => {
    setTimeout(() => {
      if (live) handleAuthEvent(event, session, nav, cloud);
    }, 0);
  });
  return () => {
    live = false;
    data.subscription.unsubscribe();
  };
}
