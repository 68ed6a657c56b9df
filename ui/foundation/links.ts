/**
 * Opens an address outside the application. In a browser that is a new tab;
 * the desktop window hands it to the system (wired through the host module).
 */
export function openExternal(url: string): void {
  if (!/^(https?:|mailto:|tel:)/i.test(url)) return;
  window.open(url, '_blank', 'noopener,noreferrer');
}
