import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  clearAppBrowserSession,
  clearWorkspaceRouteRecovery,
  consumeExplicitSignIn,
  forgetProjectRoute,
  getActiveProjectRoute,
  markExplicitSignIn,
  peekWorkspaceRouteRecovery,
  persistWorkspaceRoute,
  setActiveProjectRoute,
  setRouteEnvironment,
  syncRestoreWorkspacePathFromStorage,
} from './routeMemory';

const MINUTE = 60_000;
const NOW = 1_800_000_000_000;

let address = { pathname: '/', search: '', hash: '' };
let replaced: string[] = [];
let restore: () => void;

beforeEach(() => {
  localStorage.clear();
  address = { pathname: '/', search: '', hash: '' };
  replaced = [];
  restore = setRouteEnvironment({
    now: () => NOW,
    location: () => address,
    replaceUrl: (url) => replaced.push(url),
  });
});
afterEach(() => restore());

function remember(path: string, at: string) {
  localStorage.setItem('nerith_workspace_recovery_path', path);
  localStorage.setItem('nerith_workspace_recovery_at', at);
}

describe('workspace restore at start', () => {
  it.each([
    { name: '29 minutes ago restores', at: String(NOW - 29 * MINUTE), restores: true },
    { name: 'exactly 30 minutes ago restores', at: String(NOW - 30 * MINUTE), restores: true },
    { name: '31 minutes ago does not', at: String(NOW - 31 * MINUTE), restores: false },
    { name: 'a time of "0" never restores', at: '0', restores: false },
    { name: 'a blank time never restores', at: '  ', restores: false },
    { name: 'a non-number never restores', at: 'yesterday', restores: false },
    { name: 'a number with trailing text never restores', at: `${NOW}ms`, restores: false },
  ])('$name', ({ at, restores }) => {
    remember('/project/p1', at);
    expect(syncRestoreWorkspacePathFromStorage()).toBe(restores);
    expect(replaced).toEqual(restores ? ['/project/p1'] : []);
  });

  it('keeps the query and fragment and refreshes the remembered time', () => {
    remember('/project/p1', String(NOW - 10 * MINUTE));
    address = { pathname: '', search: '?x=1', hash: '#top' };
    expect(syncRestoreWorkspacePathFromStorage()).toBe(true);
    expect(replaced).toEqual(['/project/p1?x=1#top']);
    expect(localStorage.getItem('nerith_workspace_recovery_at')).toBe(String(NOW));
    expect(getActiveProjectRoute()).toBe('p1');
  });

  it.each(['/project/p2', '/settings'])('leaves a page opened on %s where it is', (pathname) => {
    remember('/project/p1', String(NOW - MINUTE));
    address = { pathname, search: '', hash: '' };
    expect(syncRestoreWorkspacePathFromStorage()).toBe(false);
    expect(replaced).toEqual([]);
  });

  it('ignores a remembered path outside the workspace', () => {
    remember('/elsewhere', String(NOW));
    expect(syncRestoreWorkspacePathFromStorage()).toBe(false);
  });
});

describe('return to project', () => {
  it('falls back to the active project once the recovery path is stale', () => {
    persistWorkspaceRoute('/project/p1/wiki');
    expect(peekWorkspaceRouteRecovery()).toBe('/project/p1/wiki');
    localStorage.setItem('nerith_workspace_recovery_at', String(NOW - 31 * MINUTE));
    expect(peekWorkspaceRouteRecovery()).toBe('/project/p1');
    // A stale path is not an error: the keys stay for the next lookup.
    expect(localStorage.getItem('nerith_workspace_recovery_path')).toBe('/project/p1/wiki');
  });

  it('has nothing to return to after the recovery keys are cleared', () => {
    persistWorkspaceRoute('/project/p1');
    clearWorkspaceRouteRecovery();
    expect(peekWorkspaceRouteRecovery()).toBeNull();
  });

  it('sign-out clears the session mark and the route memory', () => {
    localStorage.setItem('nerith_app_session_started', 'x');
    persistWorkspaceRoute('/project/p1');
    clearAppBrowserSession();
    expect(localStorage.length).toBe(0);
  });
});

describe('active project route', () => {
  it.each(['', '   '])('a blank id %j leaves the previous value', (blank) => {
    setActiveProjectRoute(' p1 ');
    setActiveProjectRoute(blank);
    expect(getActiveProjectRoute()).toBe('p1');
  });

  it('reads a stored blank as none', () => {
    localStorage.setItem('nerith_active_project_route', '  ');
    expect(getActiveProjectRoute()).toBeNull();
  });

  it('only remembers workspace paths', () => {
    persistWorkspaceRoute('/');
    persistWorkspaceRoute('/projects/p1');
    expect(localStorage.length).toBe(0);
  });

  it('forgets a denied project but keeps the memory of another', () => {
    persistWorkspaceRoute('/project/p1');
    forgetProjectRoute('p2');
    expect(peekWorkspaceRouteRecovery()).toBe('/project/p1');
    forgetProjectRoute('p1');
    expect(peekWorkspaceRouteRecovery()).toBeNull();
  });
});

describe('explicit sign-in mark', () => {
  it('is reported once', () => {
    expect(consumeExplicitSignIn()).toBe(false);
    markExplicitSignIn();
    expect(consumeExplicitSignIn()).toBe(true);
    expect(consumeExplicitSignIn()).toBe(false);
  });
});

describe('failing storage', () => {
  it('behaves like an empty store', () => {
    const original = Storage.prototype.getItem;
    const originalSet = Storage.prototype.setItem;
    Storage.prototype.getItem = () => {
      throw new Error('blocked');
    };
    Storage.prototype.setItem = () => {
      throw new Error('blocked');
    };
    try {
      expect(() => persistWorkspaceRoute('/project/p1')).not.toThrow();
      expect(peekWorkspaceRouteRecovery()).toBeNull();
      expect(syncRestoreWorkspacePathFromStorage()).toBe(false);
    } finally {
      Storage.prototype.getItem = original;
      Storage.prototype.setItem = originalSet;
    }
  });
});
