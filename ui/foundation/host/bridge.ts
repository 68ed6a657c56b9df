/**
 * The desktop host's bridge. Inside the desktop window the host puts
 * `window.__NERITH_HOST__` on the page before any script runs; in a browser it
 * is absent and every host operation is skipped or replaced by a fallback.
 *
 * Presence is checked at every call and never cached: tests, and a page that
 * outlives a bridge, must see the truth of the moment.
 */

/** Size of the window in physical pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

/** Every operation the interface calls, with its named arguments and its answer. */
export interface HostCommandMap {
  discord_presence_connect: { args: { clientId: string }; result: void };
  discord_presence_set_activity: {
    args: { clientId: string; activity: Record<string, unknown> };
    result: void;
  };
  discord_presence_clear: { args: Record<string, never>; result: void };
  set_app_icon_variant: { args: { variant: string | null }; result: void };
  /** Answers the dictionaries the web view loaded (none when off). */
  set_spell_checking: {
    args: { enabled: true; language: string } | { enabled: false };
    result: { enabled: boolean; dictionaries: string[] };
  };
  /** An offer carries `rid`, the handle the other update calls and `resources:close` take. */
  'updater:check': {
    args: Record<string, never>;
    result: {
      rid: number;
      version: string;
      currentVersion: string;
      date: string;
      body: string;
      /** False for a copy the writer cannot change (the system's package): no "Update now". */
      installable: boolean;
    } | null;
  };
  /** Downloads, verifies the signature and replaces the executable; a restart then runs it. */
  'updater:download_and_install': { args: { rid: number }; result: void };
  'updater:download': { args: { rid: number }; result: void };
  'updater:install': { args: { rid: number }; result: void };
  'resources:close': { args: { rid: number }; result: void };
  'process:restart': { args: Record<string, never>; result: void };
  'process:exit': { args: { code?: number }; result: void };
  'shell:open': { args: { path: string }; result: void };
  'opener:open_url': { args: { url: string }; result: void };
  'dialog:save': {
    args: { title?: string; defaultPath?: string; filters?: DialogFilter[] };
    result: string | null;
  };
  'dialog:message': {
    args: { message: string; title?: string; kind?: 'info' | 'warning' | 'error' };
    result: void;
  };
  'dialog:ask': { args: { message: string; title?: string }; result: boolean };
  'dialog:confirm': { args: { message: string; title?: string }; result: boolean };
  /** `contents` is the whole file: bytes as numbers, or base64 text (a third the size). */
  'fs:write_file': {
    args: { path: string; contents: number[] | { base64: string } };
    result: void;
  };
  'window:is_fullscreen': { args: Record<string, never>; result: boolean };
  'window:is_maximized': { args: Record<string, never>; result: boolean };
  'window:inner_size': { args: Record<string, never>; result: PhysicalSize };
  'window:scale_factor': { args: Record<string, never>; result: number };
  'window:title': { args: Record<string, never>; result: string };
  'window:maximize': { args: Record<string, never>; result: void };
  'window:unmaximize': { args: Record<string, never>; result: void };
  'window:set_fullscreen': { args: { fullscreen: boolean }; result: void };
  /** Logical pixels. */
  'window:set_size': { args: { width: number; height: number }; result: void };
  'window:center': { args: Record<string, never>; result: void };
  'app:version': { args: Record<string, never>; result: string };
}

export type HostCommand = keyof HostCommandMap;

/** Events the host sends to the page. */
export interface HostEventMap {
  resized: PhysicalSize;
  /** While an update downloads; `total` is null when the server does not say. */
  'update-progress': { rid: number; downloaded: number; total: number | null };
}

/** What the host puts on the page. */
export interface HostBridge {
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  listen(event: string, callback: (payload: unknown) => void): () => void;
  /**
   * The page's answer when the window closes: the host awaits it (within its
   * own bound) before the page goes. One handler; returns its removal.
   */
  onBeforeClose?(handler: (timeoutMs: number) => Promise<unknown>): () => void;
}

declare global {
  interface Window {
    __NERITH_HOST__?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__NERITH_HOST__;
}

/** True when the page runs inside the desktop host. */
export function isInsideHost(): boolean {
  const b = bridge();
  return b !== undefined && b !== null && typeof b.invoke === 'function';
}

/** Raised for a host call made outside the desktop host. */
export class NotInsideHostError extends Error {
  constructor(cmd: string) {
    super(`not inside the desktop host: ${cmd}`);
    this.name = 'NotInsideHostError';
  }
}

/**
 * Calls a host operation. Resolves with its answer; rejects with an Error whose
 * message is the host's text (refusals read "operation not permitted: <name>").
 */
export async function invokeHost<K extends HostCommand>(
  cmd: K,
  ...args: HostCommandMap[K]['args'] extends Record<string, never>
    ? []
    : [HostCommandMap[K]['args']]
): Promise<HostCommandMap[K]['result']> {
  const b = bridge();
  if (!b || typeof b.invoke !== 'function') throw new NotInsideHostError(cmd);
  try {
    return (await b.invoke(cmd, args[0])) as HostCommandMap[K]['result'];
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
}

/** Listens to a host event; outside the host nothing ever arrives. Returns the unlisten. */
export function listenHost<E extends keyof HostEventMap>(
  event: E,
  callback: (payload: HostEventMap[E]) => void,
): () => void {
  const b = bridge();
  if (!b || typeof b.listen !== 'function') return () => undefined;
  return b.listen(event, (payload) => callback(payload as HostEventMap[E]));
}
