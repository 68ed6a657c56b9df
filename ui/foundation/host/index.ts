/** The desktop host as the interface sees it. */
export {
  isInsideHost,
  invokeHost,
  listenHost,
  NotInsideHostError,
  type HostBridge,
  type HostCommand,
  type HostCommandMap,
  type HostEventMap,
  type DialogFilter,
  type PhysicalSize,
} from './bridge';
export { hostWindow, type HostWindowApi } from './window';
export {
  installHostClosing,
  finishBeforeClose,
  appClosingDeps,
  type ClosingDeps,
  type ClosingOutcome,
} from './closing';
export {
  installHostSpelling,
  followManuscriptSpellcheck,
  createSpellingFollower,
  type SpellingDeps,
  type SpellingFollower,
  type SpellingState,
} from './spelling';
export {
  WINDOW_PRESETS,
  WINDOW_PRESET_LABEL_KEYS,
  DEFAULT_WINDOW_PRESET,
  WINDOW_PREFERENCES_KEY,
  WINDOW_PREFERENCES_VERSION,
  normalizeWindowPreset,
  migrateWindowPreferences,
  useWindowPreferences,
  applyWindowPreset,
  chooseWindowPreset,
  applyStartupWindowPreset,
  type WindowPreset,
  type WindowPreferences,
  type ApplyWindowPresetDeps,
} from './windowPreset';
export {
  openWithSystem,
  saveFile,
  saveFileOrDownload,
  downloadFile,
  bytesToBase64,
  setBrowserEnvironment,
  type BrowserEnvironment,
  type SaveFileOptions,
  type SaveFileOutcome,
} from './system';
