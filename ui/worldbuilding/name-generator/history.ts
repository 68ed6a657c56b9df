/** The name generator's history: the last 20 names, newest first, kept on this device. */
import { createPreferenceStore, isRecord } from '../../foundation/storage';

export const NAME_HISTORY_KEY = 'name-generator-storage';
export const NAME_HISTORY_LIMIT = 20;

/** Adds a name on top; a name already listed moves up instead of appearing twice. */
export function withName(history: readonly string[], name: string): string[] {
  const trimmed = name.trim();
  if (trimmed === '') return [...history];
  return [trimmed, ...history.filter((entry) => entry !== trimmed)].slice(0, NAME_HISTORY_LIMIT);
}

function readHistory(stored: unknown): string[] {
  const list = isRecord(stored) ? stored.history : null;
  if (!Array.isArray(list)) return [];
  return list
    .filter((entry): entry is string => typeof entry === 'string')
    .slice(0, NAME_HISTORY_LIMIT);
}

export const useNameHistory = createPreferenceStore<
  { history: string[] },
  { add(name: string): void; clear(): void }
>(
  {
    key: NAME_HISTORY_KEY,
    version: 0,
    defaults: { history: [] },
    merge: (stored) => ({ history: readHistory(stored) }),
  },
  (set, get) => ({
    add: (name) => set({ history: withName(get().history, name) }),
    clear: () => set({ history: [] }),
  }),
);
