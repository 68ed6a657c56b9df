import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HostWindowApi } from './window';
import {
  WINDOW_PREFERENCES_KEY,
  applyStartupWindowPreset,
  applyWindowPreset,
  chooseWindowPreset,
  migrateWindowPreferences,
  normalizeWindowPreset,
  useWindowPreferences,
  type WindowPreset,
} from './windowPreset';

/** A window that records every call and keeps its own state like the real one. */
function fakeWindow(start: { fullscreen?: boolean; maximized?: boolean } = {}) {
  const calls: string[] = [];
  const state = { fullscreen: start.fullscreen ?? false, maximized: start.maximized ?? false };
  const api: HostWindowApi = {
    isFullscreen: async () => state.fullscreen,
    setFullscreen: async (on) => {
      calls.push(`setFullscreen(${on})`);
      state.fullscreen = on;
    },
    isMaximized: async () => state.maximized,
    maximize: async () => {
      calls.push('maximize');
      state.maximized = true;
    },
    unmaximize: async () => {
      calls.push('unmaximize');
      state.maximized = false;
    },
    setSize: async (w, h) => {
      calls.push(`setSize(${w},${h})`);
    },
    center: async () => {
      calls.push('center');
    },
    innerSize: async () => ({ width: 800, height: 600 }),
    scaleFactor: async () => 1,
    onResized: () => () => undefined,
  };
  return { api, calls, state };
}

describe('normalizeWindowPreset', () => {
  it.each<[unknown, WindowPreset]>([
    ['maximized', 'maximized'],
    ['1280x720', '1280x720'],
    ['1600x900', '1600x900'],
    ['fullscreen', 'fullscreen'],
    ['1920x1080', 'fullscreen'],
    ['1024x768', 'maximized'],
    ['Fullscreen', 'maximized'],
    ['', 'maximized'],
    [null, 'maximized'],
    [undefined, 'maximized'],
    [1280, 'maximized'],
  ])('%j reads as %s', (stored, expected) => {
    expect(normalizeWindowPreset(stored)).toBe(expected);
  });

  it('migrates an old object field by field and ignores stray shapes', () => {
    expect(migrateWindowPreferences({ windowPreset: '1920x1080', extra: 1 })).toEqual({
      windowPreset: 'fullscreen',
    });
    expect(migrateWindowPreferences('1280x720')).toEqual({ windowPreset: 'maximized' });
  });
});

describe('stored window preferences', () => {
  beforeEach(() => localStorage.clear());

  const stored = () => JSON.parse(localStorage.getItem(WINDOW_PREFERENCES_KEY) ?? 'null');

  it.each([
    [{ state: { windowPreset: '1920x1080' }, version: 1 }, 'fullscreen'],
    [{ state: { windowPreset: '1600x900' }, version: 0 }, '1600x900'],
    [{ state: { windowPreset: 'huge' }, version: 2 }, 'maximized'],
    [{ state: { windowPreset: '1280x720' }, version: 2 }, '1280x720'],
  ])('reads %j as %s', async (envelope, expected) => {
    localStorage.setItem(WINDOW_PREFERENCES_KEY, JSON.stringify(envelope));
    await useWindowPreferences.persist.rehydrate();
    expect(useWindowPreferences.getState().windowPreset).toBe(expected);
  });

  it('rewrites the whole object with the current version on a change', async () => {
    localStorage.setItem(
      WINDOW_PREFERENCES_KEY,
      JSON.stringify({ state: { windowPreset: '1920x1080', stray: true }, version: 1 }),
    );
    await useWindowPreferences.persist.rehydrate();
    useWindowPreferences.getState().setWindowPreset('1600x900');
    expect(stored()).toEqual({ state: { windowPreset: '1600x900' }, version: 2 });
  });
});

describe('applyWindowPreset', () => {
  let errorSpy: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    errorSpy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });
  afterEach(() => errorSpy.mockRestore());

  it.each<[WindowPreset, { fullscreen?: boolean; maximized?: boolean }, string[]]>([
    ['1280x720', { fullscreen: true }, ['setFullscreen(false)', 'setSize(1280,720)', 'center']],
    [
      '1600x900',
      { maximized: true },
      ['setFullscreen(false)', 'unmaximize', 'setSize(1600,900)', 'center'],
    ],
    ['maximized', {}, ['setFullscreen(false)', 'maximize']],
    ['maximized', { maximized: true }, ['setFullscreen(false)', 'unmaximize', 'maximize']],
    [
      'fullscreen',
      { maximized: true },
      ['setFullscreen(false)', 'unmaximize', 'setFullscreen(true)'],
    ],
  ])('%s from %j runs %j', async (preset, start, expected) => {
    const win = fakeWindow(start);
    const order: string[] = [];
    await applyWindowPreset(preset, {
      window: win.api,
      insideHost: () => true,
      beforeWindowChange: () => order.push(`remembered before ${win.calls.length} calls`),
    });
    expect(win.calls).toEqual(expected);
    expect(order).toEqual(['remembered before 0 calls']);
    expect(errorSpy).not.toHaveBeenCalled();
  });

  it('logs a failure and stops there, without throwing', async () => {
    const win = fakeWindow();
    const failure = new Error('operation not permitted: window:set_size');
    win.api.setSize = async () => {
      throw failure;
    };
    await expect(
      applyWindowPreset('1280x720', {
        window: win.api,
        insideHost: () => true,
        beforeWindowChange: () => undefined,
      }),
    ).resolves.toBeUndefined();
    expect(errorSpy).toHaveBeenCalledWith('[window] applyWindowPreset failed', failure);
    expect(win.calls).not.toContain('center');
  });

  it('does nothing outside the host', async () => {
    const win = fakeWindow({ fullscreen: true });
    const remembered = vi.fn();
    await applyWindowPreset('1280x720', {
      window: win.api,
      insideHost: () => false,
      beforeWindowChange: remembered,
    });
    expect(win.calls).toEqual([]);
    expect(remembered).not.toHaveBeenCalled();
  });

  it('stores and applies the preset the writer picks', async () => {
    const win = fakeWindow();
    await chooseWindowPreset('1600x900', {
      window: win.api,
      insideHost: () => true,
      beforeWindowChange: () => undefined,
    });
    expect(useWindowPreferences.getState().windowPreset).toBe('1600x900');
    expect(win.calls).toEqual(['setFullscreen(false)', 'setSize(1600,900)', 'center']);
  });
});

describe('applyStartupWindowPreset', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [true, true, false],
    [true, false, true],
    [false, true, true],
    [false, false, true],
  ])(
    'on the dashboard %s with a remembered project %s applies: %s',
    async (dashboard, remembered, applies) => {
      await useWindowPreferences.persist.rehydrate();
      const win = fakeWindow();
      const applied = await applyStartupWindowPreset(dashboard, remembered, {
        window: win.api,
        insideHost: () => true,
        beforeWindowChange: () => undefined,
      });
      expect(applied).toBe(applies);
      // A fresh install maximises.
      expect(win.calls).toEqual(applies ? ['setFullscreen(false)', 'maximize'] : []);
    },
  );
});
