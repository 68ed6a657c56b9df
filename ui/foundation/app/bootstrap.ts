/**
 * The start of the interface, in order, before anything is drawn. The theme
 * was already applied by the page's pre-paint script.
 */
import { textService } from '../i18n';
import {
  isDashboardPath,
  isWorkspacePath,
  peekWorkspaceRouteRecovery,
  persistWorkspaceRoute,
  syncRestoreWorkspacePathFromStorage,
} from '../route-memory';
import { applyStartupWindowPreset, installHostClosing, installHostSpelling } from '../host';
import { installConsoleNoiseFilter } from './consoleNoise';
import { installFeatures } from './features';

export function bootstrap(): void {
  // Texts in the stored language before the first screen.
  const texts = textService();
  document.documentElement.lang = texts.language;

  // A page opened inside a project remembers it at once, so a reload during
  // start-up still comes back here.
  if (isWorkspacePath(window.location.pathname)) persistWorkspaceRoute(window.location.pathname);

  // The stored window size, decided from where the page opened before the
  // workspace restore below changes the address.
  const openedOnDashboard = isDashboardPath(window.location.pathname);
  const remembered = peekWorkspaceRouteRecovery() !== null;
  void applyStartupWindowPreset(openedOnDashboard, remembered).catch((error: unknown) =>
    console.error('[window] applyWindowPreset failed', error),
  );

  installConsoleNoiseFilter();
  installFeatures();
  // After the features: closing the desktop window runs the leave steps they registered.
  installHostClosing();
  // The desktop window's spell checker follows the language from the start.
  installHostSpelling();
  syncRestoreWorkspacePathFromStorage();
}
