/**
 * A page storage held in memory, for tests of the local copies: it can be
 * told to refuse reads or writes the way a blocked or full storage does.
 */
export function memoryStorage(
  options: { failWrites?: boolean; failReads?: boolean } = {},
): Storage {
  const items = new Map<string, string>();
  return {
    get length() {
      return items.size;
    },
    key: (i) => [...items.keys()][i] ?? null,
    getItem: (key) => {
      if (options.failReads) throw new Error('storage blocked');
      return items.get(key) ?? null;
    },
    setItem: (key, value) => {
      if (options.failWrites) throw new Error('storage full');
      items.set(key, value);
    },
    removeItem: (key) => void items.delete(key),
    clear: () => items.clear(),
  };
}
