/**
 * Local recovery copies of unsaved edits outside the chapters: a wiki entry
 * being written, a board being arranged. Like the chapters' copy, a draft is
 * written on every change and removed only once the cloud confirmed that very
 * value, so a crash or a closed window offers it back on return.
 *
 * Drafts are per writer (another account on the machine never sees them) and
 * per kind and record. They are kept in memory as well as in local storage,
 * so a storage that refuses writes still keeps the draft for this window.
 */
/** The part of the Web Storage interface drafts need. */
export type DraftStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem' | 'key' | 'length'>;

export interface Draft<Value> {
  value: Value;
  /** The `updated_at` of the row the edit started from (null for a new record). */
  baseUpdatedAt: string | null;
  /** When the draft was last changed, milliseconds since the epoch. */
  changedAt: number;
}

const PREFIX = 'nerith-draft:';

export function draftKey(kind: string, userId: string, recordId: string): string {
  return `${PREFIX}${kind}:${userId}:${recordId}`;
}

export interface DraftStore<Value> {
  write(userId: string, recordId: string, draft: Draft<Value>): void;
  read(userId: string, recordId: string): Draft<Value> | null;
  /** Removes the draft only if it still holds `value` (a newer edit keeps it). */
  clearIf(userId: string, recordId: string, value: Value): void;
  clear(userId: string, recordId: string): void;
  /** Record ids with a draft for this writer. */
  list(userId: string): string[];
}

function browserStore(): DraftStorage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

/**
 * Drafts of one kind. `isValue` checks what comes back from storage, which
 * another version of the app or a hand edit may have written.
 */
export function draftStore<Value>(
  kind: string,
  isValue: (value: unknown) => value is Value,
  storage: DraftStorage | null = browserStore(),
): DraftStore<Value> {
  const memory = new Map<string, Draft<Value>>();
  const parse = (raw: string | null): Draft<Value> | null => {
    if (!raw) return null;
    try {
      const parsed = JSON.parse(raw) as Record<string, unknown> | null;
      if (!parsed || typeof parsed !== 'object' || !isValue(parsed.value)) return null;
      return {
        value: parsed.value,
        baseUpdatedAt: typeof parsed.baseUpdatedAt === 'string' ? parsed.baseUpdatedAt : null,
        changedAt: typeof parsed.changedAt === 'number' ? parsed.changedAt : 0,
      };
    } catch {
      return null;
    }
  };
  const stored = (key: string): Draft<Value> | null => {
    try {
      return parse(storage?.getItem(key) ?? null);
    } catch {
      return null;
    }
  };
  const remove = (key: string) => {
    memory.delete(key);
    try {
      storage?.removeItem(key);
    } catch {
      /* a blocked storage holds nothing to remove */
    }
  };
  return {
    write(userId, recordId, draft) {
      const key = draftKey(kind, userId, recordId);
      memory.set(key, draft);
      try {
        storage?.setItem(key, JSON.stringify(draft));
      } catch (error) {
        // Full or blocked: this window still has the memory copy.
        console.warn('[drafts] local copy not written:', error);
      }
    },
    read(userId, recordId) {
      const key = draftKey(kind, userId, recordId);
      const fromStorage = stored(key);
      const fromMemory = memory.get(key) ?? null;
      if (!fromStorage) return fromMemory;
      if (!fromMemory) return fromStorage;
      return fromMemory.changedAt >= fromStorage.changedAt ? fromMemory : fromStorage;
    },
    clearIf(userId, recordId, value) {
      const key = draftKey(kind, userId, recordId);
      const current = this.read(userId, recordId);
      if (current && JSON.stringify(current.value) === JSON.stringify(value)) remove(key);
    },
    clear(userId, recordId) {
      remove(draftKey(kind, userId, recordId));
    },
    list(userId) {
      const prefix = draftKey(kind, userId, '');
      const ids = new Set<string>();
      for (const key of memory.keys())
        if (key.startsWith(prefix)) ids.add(key.slice(prefix.length));
      try {
        for (let i = 0; storage && i < storage.length; i += 1) {
          const key = storage.key(i);
          if (key?.startsWith(prefix)) ids.add(key.slice(prefix.length));
        }
      } catch {
        /* an unreadable storage lists what memory holds */
      }
      return [...ids];
    },
  };
}
