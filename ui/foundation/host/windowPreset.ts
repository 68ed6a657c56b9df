/**
 * The window size preset: kept in the versioned preference object
 * `nerith-window-preferences` and applied through the window operations.
 */
import { persistWorkspaceRouteBeforeWindowChange } from '../route-memory';
import { createPreferenceStore, isRecord } from '../storage';
import { isInsideHost } from './bridge';
import { hostWindow, type HostWindowApi } from './window';

export const WINDOW_PRESETS = ['maximized', '1280x720', '1600x900', 'fullscreen'] as const;
export type WindowPreset = (typeof WINDOW_PRESETS)[number];

export const DEFAULT_WINDOW_PRESET: WindowPreset = 'maximized';
export const WINDOW_PREFERENCES_KEY = 'nerith-window-preferences';
export const WINDOW_PREFERENCES_VERSION = 2;

/** The label key of each preset in the settings. */
export const WINDOW_PRESET_LABEL_KEYS: Record<WindowPreset, string> = {
  maximized: 'settings.window_preset_maximized',
  '1280x720': 'settings.window_preset_1280x720',
  '1600x900': 'settings.window_preset_1600x900',
  fullscreen: 'settings.window_preset_fullscreen',
};

/** Logical inner sizes of the fixed presets. */
const FIXED_SIZES: Partial<Record<WindowPreset, { width: number; height: number }>> = {
  '1280x720': { width: 1280, height: 720 },
  '1600x900': { width: 1600, height: 900 },
};

/**
 * Any stored value as a preset: the old "1920x1080" choice meant filling the
 * screen and becomes "fullscreen"; anything else unknown becomes the default.
 */
export function normalizeWindowPreset(value: unknown): WindowPreset {
  if (value === '1920x1080') return 'fullscreen';
  return (WINDOW_PRESETS as readonly unknown[]).includes(value)
    ? (value as WindowPreset)
    : DEFAULT_WINDOW_PRESET;
}

export interface WindowPreferences {
  windowPreset: WindowPreset;
}

/** Every older shape carried the same one field; its value is normalised. */
export function migrateWindowPreferences(stored: unknown): WindowPreferences {
  return {
    windowPreset: normalizeWindowPreset(isRecord(stored) ? stored.windowPreset : undefined),
  };
}

export interface WindowPreferenceActions {
  setWindowPreset(preset: WindowPreset): void;
}

export const useWindowPreferences = createPreferenceStore<
  WindowPreferences,
  WindowPreferenceActions
>(
  {
    key: WINDOW_PREFERENCES_KEY,
    version: WINDOW_PREFERENCES_VERSION,
    defaults: { windowPreset: DEFAULT_WINDOW_PRESET },
    migrate: (stored) => migrateWindowPreferences(stored),
    // A current-version entry holding a value this build does not know is read
    // the same way as an old one.
    merge: (stored) => migrateWindowPreferences(stored),
  },
  (set) => ({
    setWindowPreset: (preset) => set({ windowPreset: normalizeWindowPreset(preset) }),
  }),
);

/** What applying a preset needs; the defaults are the real window and route memory. */
export interface ApplyWindowPresetDeps {
  window: HostWindowApi;
  beforeWindowChange: () => void;
  insideHost: () => boolean;
}

const defaultDeps: ApplyWindowPresetDeps = {
  window: hostWindow,
  beforeWindowChange: persistWorkspaceRouteBeforeWindowChange,
  insideHost: isInsideHost,
};

/**
 * Brings the window to `preset`: remember the workspace route (a reload then
 * returns to the same project), leave full screen, un-maximise if maximised,
 * then enter full screen, maximise, or set the logical size and centre.
 * Failures are logged, never shown; outside the host nothing happens.
 */
export async function applyWindowPreset(
  preset: WindowPreset,
  deps: Partial<ApplyWindowPresetDeps> = {},
): Promise<void> {
  const { window: win, beforeWindowChange, insideHost } = { ...defaultDeps, ...deps };
  if (!insideHost()) return;
  try {
    beforeWindowChange();
    await win.setFullscreen(false);
    if (await win.isMaximized()) await win.unmaximize();
    if (preset === 'fullscreen') {
      await win.setFullscreen(true);
      return;
    }
    const size = FIXED_SIZES[preset];
    if (!size) {
      await win.maximize();
      return;
    }
    await win.setSize(size.width, size.height);
    await win.center();
  } catch (error) {
    console.error('[window] applyWindowPreset failed', error);
  }
}

/** Stores the preset the writer picked in the settings and applies it. */
export async function chooseWindowPreset(
  preset: WindowPreset,
  deps: Partial<ApplyWindowPresetDeps> = {},
): Promise<void> {
  useWindowPreferences.getState().setWindowPreset(preset);
  await applyWindowPreset(useWindowPreferences.getState().windowPreset, deps);
}

/**
 * The start-up application of the stored preset, once the preferences are read.
 * Skipped when the page opens on the dashboard while a workspace route is
 * remembered: the interface is about to return to that project, and resizing
 * now would be undone by the reload that follows. Reports whether it applied.
 */
export async function applyStartupWindowPreset(
  isDashboardPath: boolean,
  hasRememberedWorkspace: boolean,
  deps: Partial<ApplyWindowPresetDeps> = {},
): Promise<boolean> {
  if (isDashboardPath && hasRememberedWorkspace) return false;
  if (!(deps.insideHost ?? defaultDeps.insideHost)()) return false;
  await applyWindowPreset(useWindowPreferences.getState().windowPreset, deps);
  return true;
}
