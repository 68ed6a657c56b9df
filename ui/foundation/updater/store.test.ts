import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostBridge } from '../host';
import {
  checkForUpdateOnce,
  declineUpdate,
  installUpdate,
  resetUpdaterForTests,
  SYSTEM_NOTICE_KEY,
  useUpdater,
} from './store';

const offer = {
  rid: 7,
  version: '0.4.0',
  currentVersion: '0.3.10',
  date: '',
  body: 'Notes',
  installable: true,
};

/** The desktop host's bridge as the page sees it, answering each command from a table. */
function host(answers: Record<string, () => Promise<unknown>>) {
  const calls: string[] = [];
  const bridge: HostBridge = {
    invoke: (cmd: string) => {
      calls.push(cmd);
      const answer = answers[cmd];
      return answer ? answer() : Promise.reject(new Error(`unexpected ${cmd}`));
    },
    listen: () => () => undefined,
  };
  window.__NERITH_HOST__ = bridge;
  return calls;
}

beforeEach(() => resetUpdaterForTests());
afterEach(() => {
  delete window.__NERITH_HOST__;
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('update check', () => {
  it('asks once per page load and keeps the offer', async () => {
    const calls = host({ 'updater:check': async () => offer });
    await checkForUpdateOnce();
    await checkForUpdateOnce();
    expect(calls).toEqual(['updater:check']);
    expect(useUpdater.getState().pending).toEqual(offer);
  });

  it.each([
    ['no newer release', async () => null, false],
    ['a failed check', () => Promise.reject(new Error('update endpoint did not respond')), true],
  ])('offers nothing after %s', async (_name, answer, logged) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    host({ 'updater:check': answer });
    await checkForUpdateOnce();
    expect(useUpdater.getState().pending).toBeNull();
    expect(error.mock.calls.length > 0).toBe(logged);
  });

  it('does nothing in a browser', async () => {
    await checkForUpdateOnce();
    expect(useUpdater.getState().pending).toBeNull();
  });
});

describe('answering the offer', () => {
  it('"Not now" closes the handle and clears the offer', async () => {
    const calls = host({ 'updater:check': async () => offer, 'resources:close': async () => null });
    await checkForUpdateOnce();
    await declineUpdate();
    expect(calls).toEqual(['updater:check', 'resources:close']);
    expect(useUpdater.getState().pending).toBeNull();
  });

  it('"Update now" installs, then restarts', async () => {
    const calls = host({
      'updater:check': async () => offer,
      'updater:download_and_install': async () => null,
      'process:restart': async () => null,
    });
    await checkForUpdateOnce();
    const showFailure = vi.fn();
    await installUpdate({ showFailure });
    expect(calls).toEqual(['updater:check', 'updater:download_and_install', 'process:restart']);
    expect(showFailure).not.toHaveBeenCalled();
  });

  it('a failed install tells the writer and leaves the dialog open to try again', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    let finish: (value: unknown) => void = () => undefined;
    const calls = host({
      'updater:check': async () => offer,
      'updater:download_and_install': () =>
        new Promise((_, reject) => {
          finish = () => reject(new Error('update signature does not match the package'));
        }),
      'resources:close': async () => null,
    });
    await checkForUpdateOnce();
    const showFailure = vi.fn();
    const installing = installUpdate({ showFailure });
    expect(useUpdater.getState().installing).toBe(true);
    // While installing, "Not now" and a second "Update now" change nothing.
    await declineUpdate();
    await installUpdate({ showFailure });
    expect(useUpdater.getState().pending).toEqual(offer);
    finish(null);
    await installing;
    expect(showFailure).toHaveBeenCalledTimes(1);
    expect(useUpdater.getState()).toMatchObject({ pending: offer, installing: false });
    expect(calls).toEqual(['updater:check', 'updater:download_and_install']);
  });
});

describe('a copy the system package manager keeps', () => {
  const managed = { ...offer, installable: false };

  /** One start of the app: the check, then "OK" on whatever is shown. */
  async function start(version: string) {
    resetUpdaterForTests();
    const calls = host({
      'updater:check': async () => ({ ...managed, version }),
      'resources:close': async () => null,
    });
    await checkForUpdateOnce();
    const shown = useUpdater.getState().pending?.version ?? null;
    await declineUpdate();
    return { shown, calls };
  }

  it('is told once per version, and each time the host forgets the offer', async () => {
    expect(await start('0.4.0')).toEqual({
      shown: '0.4.0',
      calls: ['updater:check', 'resources:close'],
    });
    expect(localStorage.getItem(SYSTEM_NOTICE_KEY)).toBe('0.4.0');
    expect(await start('0.4.0')).toEqual({
      shown: null,
      calls: ['updater:check', 'resources:close'],
    });
    expect((await start('0.5.0')).shown).toBe('0.5.0');
  });

  it('never installs, even when asked', async () => {
    const calls = host({ 'updater:check': async () => managed });
    await checkForUpdateOnce();
    const showFailure = vi.fn();
    await installUpdate({ showFailure });
    expect(calls).toEqual(['updater:check']);
    expect(useUpdater.getState()).toMatchObject({ pending: managed, installing: false });
  });

  it('an installable copy is asked again at every start after "Not now"', async () => {
    host({ 'updater:check': async () => offer, 'resources:close': async () => null });
    await checkForUpdateOnce();
    await declineUpdate();
    resetUpdaterForTests();
    await checkForUpdateOnce();
    expect(useUpdater.getState().pending).toEqual(offer);
  });
});
