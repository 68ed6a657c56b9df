/**
 * The frame's view of the desktop host until the host module is part of the
 * build: the host is present when its bridge object is on the page's global.
 * Replace with the host module's own detection when it lands.
 */
export function isInsideHost(): boolean {
  return typeof window !== 'undefined' && '__NERITH_HOST__' in window;
}
