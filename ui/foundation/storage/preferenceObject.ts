/**
 * Versioned preference objects: one local key per object holding the JSON
 * envelope `{state, version}`, kept by zustand's persist middleware.
 *
 * The envelope rules every object shares:
 * - no entry gives the defaults;
 * - the current version lays the stored fields over the defaults;
 * - another version (0 when the envelope declares none) runs the object's
 *   migration, lays the result over the defaults and writes it back at once;
 * - an object without a migration ignores an entry of another version;
 * - every change rewrites the whole object with the current version;
 * - unreadable text or storage counts as no entry.
 */
import { create, type Mutate, type StateCreator, type StoreApi, type UseBoundStore } from 'zustand';
import { persist, type PersistStorage, type StorageValue } from 'zustand/middleware';
import { isRecord, readKey, removeKey, writeKey } from './localStore';

/** Storage adapter applying the failure-tolerant access rule to envelopes. */
function envelopeStorage<S>(): PersistStorage<S> {
  return {
    getItem(name): StorageValue<S> | null {
      const text = readKey(name);
      if (text === null) return null;
      let parsed: unknown;
      try {
        parsed = JSON.parse(text) as unknown;
      } catch {
        return null;
      }
      if (!isRecord(parsed)) return null;
      const version = typeof parsed.version === 'number' ? parsed.version : 0;
      return { state: parsed.state as S, version };
    },
    setItem(name, value) {
      try {
        writeKey(name, JSON.stringify({ state: value.state, version: value.version }));
      } catch {
        /* unserialisable state is not stored */
      }
    },
    removeItem(name) {
      removeKey(name);
    },
  };
}

export interface PreferenceDefinition<Data extends object> {
  /** The local key, `nerith-` prefixed kebab case. */
  key: string;
  /** Current schema version. */
  version: number;
  /** Every stored field with its default. */
  defaults: Data;
  /**
   * Turns a stored state of another version into the current shape. Omitted
   * for objects that have never changed shape: other versions are ignored.
   */
  migrate?: (stored: unknown, fromVersion: number) => Partial<Data>;
  /**
   * Lays a stored state over the defaults. The default keeps only known fields,
   * so stray members of an old or hand-edited entry never reach the store.
   */
  merge?: (stored: unknown, defaults: Data) => Data;
}

/** Stored fields win over defaults, field by field; unknown fields are dropped. */
export function layOverDefaults<Data extends object>(stored: unknown, defaults: Data): Data {
  if (!isRecord(stored)) return { ...defaults };
  const result: Record<string, unknown> = { ...(defaults as Record<string, unknown>) };
  for (const field of Object.keys(defaults)) {
    if (field in stored && stored[field] !== undefined) result[field] = stored[field];
  }
  return result as Data;
}

/**
 * Creates the store of one versioned preference object. `actions` builds the
 * operations from zustand's set/get; only the fields of `defaults` are stored.
 */
export function createPreferenceStore<Data extends object, Actions extends object>(
  definition: PreferenceDefinition<Data>,
  actions: StateCreator<Data & Actions, [['zustand/persist', unknown]], [], Actions>,
): UseBoundStore<Mutate<StoreApi<Data & Actions>, [['zustand/persist', Data & Actions]]>> {
  const fields = Object.keys(definition.defaults) as (keyof Data)[];
  const merge = definition.merge ?? layOverDefaults;
  return create<Data & Actions>()(
    persist((set, get, api) => ({ ...definition.defaults, ...actions(set, get, api) }), {
      name: definition.key,
      version: definition.version,
      storage: envelopeStorage<Data>() as unknown as PersistStorage<Data & Actions>,
      partialize: (state) => {
        const data: Partial<Data> = {};
        for (const field of fields) data[field] = state[field];
        return data as Data & Actions;
      },
      migrate: definition.migrate
        ? (stored, fromVersion) => definition.migrate!(stored, fromVersion) as Data & Actions
        : undefined,
      merge: (stored, current) => ({ ...current, ...merge(stored, definition.defaults) }),
    }),
  );
}
