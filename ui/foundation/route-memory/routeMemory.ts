/**
 * Route memory: remembers the open project so that a reload, a window change or
 * a restart brings the writer back into it.
 *
 * Two memories exist on purpose. The recovery path (with its time) is the exact
 * workspace address and is trusted for 30 minutes, which covers reloads and
 * quick restarts; the active project route is only the project id and outlives
 * it, so that after a long break the app still returns to the last project once
 * the writer is signed in.
 */
import { readKey, removeKey, writeKey } from '../storage';
import {
  ACTIVE_PROJECT_ROUTE_KEY,
  APP_SESSION_STARTED_KEY,
  EXPLICIT_SIGN_IN_KEY,
  RECOVERY_AT_KEY,
  RECOVERY_PATH_KEY,
} from './keys';

const WORKSPACE_PREFIX = '/project/';
/** How long an exact workspace address is trusted after it was remembered. */
export const RECOVERY_WINDOW_MS = 30 * 60 * 1000;

/** The clock and the page address, replaceable so the rules can be tested. */
export interface RouteEnvironment {
  now(): number;
  location(): { pathname: string; search: string; hash: string };
  replaceUrl(url: string): void;
}

const browserEnvironment: RouteEnvironment = {
  now: () => Date.now(),
  location: () => window.location,
  replaceUrl: (url) => window.history.replaceState(window.history.state, '', url),
};

let env: RouteEnvironment = browserEnvironment;

/** Swaps the clock and address source; returns a function restoring the old ones. */
export function setRouteEnvironment(next: RouteEnvironment): () => void {
  const previous = env;
  env = next;
  return () => {
    env = previous;
  };
}

/** True for any path inside a project workspace. */
export function isWorkspacePath(path: string): boolean {
  return path.trim().startsWith(WORKSPACE_PREFIX);
}

/** The project id named by a workspace path (its first segment), or null. */
export function projectIdFromPath(path: string): string | null {
  const trimmed = path.trim();
  if (!trimmed.startsWith(WORKSPACE_PREFIX)) return null;
  const id = trimmed.slice(WORKSPACE_PREFIX.length).split('/')[0] ?? '';
  let decoded = id;
  try {
    decoded = decodeURIComponent(id);
  } catch {
    /* a malformed escape is kept as written */
  }
  return decoded.trim() === '' ? null : decoded.trim();
}

/** True for the dashboard: "/" or the empty path. */
export function isDashboardPath(path: string = env.location().pathname): boolean {
  const trimmed = path.trim();
  return trimmed === '' || trimmed === '/';
}

export function setActiveProjectRoute(projectId: string): void {
  const id = projectId.trim();
  if (id !== '') writeKey(ACTIVE_PROJECT_ROUTE_KEY, id);
}

export function getActiveProjectRoute(): string | null {
  const id = readKey(ACTIVE_PROJECT_ROUTE_KEY)?.trim() ?? '';
  return id === '' ? null : id;
}

export function clearActiveProjectRoute(): void {
  removeKey(ACTIVE_PROJECT_ROUTE_KEY);
}

/** Remembers a workspace path (default: the current one) with the current time. */
export function persistWorkspaceRoute(path?: string): void {
  const target = (path ?? env.location().pathname).trim();
  if (!isWorkspacePath(target)) return;
  writeKey(RECOVERY_PATH_KEY, target);
  writeKey(RECOVERY_AT_KEY, String(env.now()));
  const id = projectIdFromPath(target);
  if (id !== null) setActiveProjectRoute(id);
}

export function persistWorkspaceRouteBeforeWindowChange(): void {
  persistWorkspaceRoute();
}

/** The recovery path if it is a workspace path remembered within the window. */
function validRecoveryPath(): string | null {
  const path = readKey(RECOVERY_PATH_KEY)?.trim() ?? '';
  const at = readKey(RECOVERY_AT_KEY)?.trim() ?? '';
  if (!isWorkspacePath(path)) return null;
  // Only a plain decimal integer counts: "0", "", "12abc" or "1e12" never restore.
  if (!/^-?\d+$/.test(at)) return null;
  const time = Number(at);
  if (time === 0 || !Number.isSafeInteger(time)) return null;
  return env.now() - time <= RECOVERY_WINDOW_MS ? path : null;
}

/** Where to return: the recent workspace path, else the last active project. */
export function peekWorkspaceRouteRecovery(): string | null {
  const recent = validRecoveryPath();
  if (recent !== null) return recent;
  const active = getActiveProjectRoute();
  return active === null ? null : WORKSPACE_PREFIX + encodeURIComponent(active);
}

/**
 * At start: a page opened on the dashboard within the recovery window goes
 * straight back to the workspace it left, keeping its query and fragment.
 * Reports whether the address was replaced.
 */
export function syncRestoreWorkspacePathFromStorage(): boolean {
  const path = validRecoveryPath();
  const here = env.location();
  if (path === null || !isDashboardPath(here.pathname)) return false;
  env.replaceUrl(path + here.search + here.hash);
  persistWorkspaceRoute(path);
  return true;
}

/** Forgets the workspace path, its time and the active project. */
export function clearWorkspaceRouteRecovery(): void {
  removeKey(RECOVERY_PATH_KEY);
  removeKey(RECOVERY_AT_KEY);
  clearActiveProjectRoute();
}

/**
 * Forgets a project the writer can no longer open (denied or removed), so the
 * return to project never bounces between the dashboard and that project.
 * Memories of other projects stay.
 */
export function forgetProjectRoute(projectId: string): void {
  const id = projectId.trim();
  if (id === '') return;
  if (projectIdFromPath(readKey(RECOVERY_PATH_KEY) ?? '') === id) {
    removeKey(RECOVERY_PATH_KEY);
    removeKey(RECOVERY_AT_KEY);
  }
  if (getActiveProjectRoute() === id) clearActiveProjectRoute();
}

export function clearAppBrowserSession(): void {
  removeKey(APP_SESSION_STARTED_KEY);
  clearWorkspaceRouteRecovery();
}

/** Marks that the next sign-in event comes from the sign-in form. */
export function markExplicitSignIn(): void {
  writeKey(EXPLICIT_SIGN_IN_KEY, '1');
}

/** Reports whether the mark was set; reading it removes it. */
export function consumeExplicitSignIn(): boolean {
  if (readKey(EXPLICIT_SIGN_IN_KEY) !== '1') return false;
  removeKey(EXPLICIT_SIGN_IN_KEY);
  return true;
}

/**
 * In the desktop window a resize, a hide or a quit can end the page without a
 * route change, so the route is also remembered at those moments. In a browser
 * the route changes already cover it and nothing is installed.
 */
export function installHostWorkspaceRoutePersistence(inHost: boolean): () => void {
  if (!inHost || typeof window === 'undefined') return () => undefined;
  const persist = () => persistWorkspaceRouteBeforeWindowChange();
  const onVisibility = () => {
    if (document.visibilityState === 'hidden') persist();
  };
  if (isWorkspacePath(env.location().pathname)) persist();
  window.addEventListener('resize', persist);
  window.addEventListener('pagehide', persist);
  window.addEventListener('beforeunload', persist);
  document.addEventListener('visibilitychange', onVisibility);
  return () => {
    window.removeEventListener('resize', persist);
    window.removeEventListener('pagehide', persist);
    window.removeEventListener('beforeunload', persist);
    document.removeEventListener('visibilitychange', onVisibility);
  };
}
