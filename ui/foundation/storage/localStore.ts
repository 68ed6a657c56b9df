/**
 * Failure-tolerant access to the page's local storage.
 *
 * Private windows, storage quotas and embedded web views can all make
 * `localStorage` throw, on reads as much as on writes. Nothing the app keeps
 * locally is worth a crash, so every access goes through these helpers and an
 * unavailable store behaves exactly like an empty one.
 */

function store(): Storage | null {
  try {
    return typeof window === 'undefined' ? null : window.localStorage;
  } catch {
    return null;
  }
}

/** The stored text, or null when absent or when storage cannot be read. */
export function readKey(key: string): string | null {
  try {
    return store()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Stores a text; a failing store drops the write silently. */
export function writeKey(key: string, value: string): void {
  try {
    store()?.setItem(key, value);
  } catch {
    /* a full or blocked store loses only this preference */
  }
}

/** Removes a key; failures are ignored like every other storage failure. */
export function removeKey(key: string): void {
  try {
    store()?.removeItem(key);
  } catch {
    /* nothing to undo */
  }
}

/** A stored JSON value, or null when absent, unreadable or malformed. */
export function readJson(key: string): unknown {
  const text = readKey(key);
  if (text === null) return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return null;
  }
}

/** Stores a value as JSON text. */
export function writeJson(key: string, value: unknown): void {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return;
  }
  writeKey(key, text);
}

/** True for a plain object (not null, not a list). */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
