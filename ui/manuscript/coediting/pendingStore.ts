// Changes typed here that the cloud has not stored yet. Each is written to
// the page's IndexedDB as it is made, so a crash, a closed window or a lost
// connection keeps it; the next opening of the chapter sends it. Entries are
// kept per backend address and writer, so a second account (or a second
// backend) on the machine never sees another's text.
import { fromBase64, toBase64 } from './encoding';

/** One unsent change, with the key that removes it once the cloud has it. */
export interface PendingChange {
  key: number;
  update: Uint8Array;
}

export interface PendingStore {
  /** Every unsent change of the chapter, oldest first. */
  load(chapterId: string): Promise<PendingChange[]>;
  /** Keeps a change; resolves with its key once it is durable. */
  add(chapterId: string, update: Uint8Array): Promise<number>;
  /** Forgets changes the cloud now holds. */
  remove(keys: readonly number[]): Promise<void>;
}

const DB_NAME = 'nerith-coediting';
const STORE = 'pending';
const BY_OWNER = 'owner';

interface Row {
  key?: number;
  owner: string;
  update: Uint8Array;
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error ?? new Error('IndexedDB request failed'));
  });
}

function openDatabase(factory: IDBFactory): Promise<IDBDatabase> {
  const open = factory.open(DB_NAME, 1);
  open.onupgradeneeded = () => {
    const store = open.result.createObjectStore(STORE, { keyPath: 'key', autoIncrement: true });
    store.createIndex(BY_OWNER, BY_OWNER, { unique: false });
  };
  return request(open);
}

/** The store in the page's IndexedDB; null where the page has none. */
export function indexedDbPendingStore(scope: string): PendingStore | null {
  const factory = typeof indexedDB === 'undefined' ? null : indexedDB;
  if (!factory) return null;
  let database: Promise<IDBDatabase> | null = null;
  const db = () => (database ??= openDatabase(factory));
  const ownerOf = (chapterId: string) => `${scope}|${chapterId}`;
  const store = async (mode: IDBTransactionMode) =>
    (await db()).transaction(STORE, mode).objectStore(STORE);
  return {
    async load(chapterId) {
      const index = (await store('readonly')).index(BY_OWNER);
      const rows = (await request(index.getAll(ownerOf(chapterId)))) as Row[];
      return rows
        .filter((row): row is Row & { key: number } => typeof row.key === 'number')
        .sort((a, b) => a.key - b.key)
        .map((row) => ({ key: row.key, update: row.update }));
    },
    async add(chapterId, update) {
      const row: Row = { owner: ownerOf(chapterId), update };
      return (await request((await store('readwrite')).add(row))) as number;
    },
    async remove(keys) {
      if (keys.length === 0) return;
      const target = await store('readwrite');
      await Promise.all(keys.map((key) => request(target.delete(key))));
    },
  };
}

/** A store in memory, for pages without IndexedDB and for tests. */
export function memoryPendingStore(): PendingStore & { size(): number } {
  const rows = new Map<number, { owner: string; update: Uint8Array }>();
  let next = 1;
  return {
    load: (chapterId) =>
      Promise.resolve(
        [...rows.entries()]
          .filter(([, row]) => row.owner === chapterId)
          .map(([key, row]) => ({ key, update: row.update })),
      ),
    add: (chapterId, update) => {
      const key = next++;
      rows.set(key, { owner: chapterId, update });
      return Promise.resolve(key);
    },
    remove: (keys) => {
      for (const key of keys) rows.delete(key);
      return Promise.resolve();
    },
    size: () => rows.size,
  };
}

/**
 * The last resort of a closing page. IndexedDB writes are finished by the
 * browser after the call returns, and a page torn down in the same instant
 * may lose the newest of them; what is still unsent at that moment is small
 * (the keys of the last instant) and is written here synchronously instead.
 */
export interface ClosingCopy {
  keep(chapterId: string, update: Uint8Array): void;
  take(chapterId: string): Uint8Array | null;
  forget(chapterId: string): void;
}

const CLOSING_PREFIX = 'nerith-unsent:';

/** The closing copy in the page's local storage; null where there is none. */
export function localClosingCopy(
  scope: string,
  storage: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null = typeof localStorage ===
  'undefined'
    ? null
    : localStorage,
): ClosingCopy | null {
  if (!storage) return null;
  const keyOf = (chapterId: string) => `${CLOSING_PREFIX}${scope}|${chapterId}`;
  return {
    keep(chapterId, update) {
      try {
        storage.setItem(keyOf(chapterId), toBase64(update));
      } catch (error) {
        console.warn('[coediting] no se pudo guardar la copia de cierre:', error);
      }
    },
    take(chapterId) {
      try {
        const text = storage.getItem(keyOf(chapterId));
        return text ? fromBase64(text) : null;
      } catch {
        return null;
      }
    },
    forget(chapterId) {
      try {
        storage.removeItem(keyOf(chapterId));
      } catch {
        /* a copy left behind merges harmlessly into the next opening */
      }
    },
  };
}
