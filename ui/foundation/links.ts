/**
 * Opens an address outside the application: the system's handler in the
 * desktop window, a new tab in a browser. Only web and mail addresses go out.
 */
import { openWithSystem } from './host';

export function openExternal(url: string): void {
  if (!/^(https?:|mailto:)/i.test(url)) return;
  openWithSystem(url).catch((error: unknown) =>
    console.warn('[links] no se pudo abrir la dirección:', error),
  );
}
