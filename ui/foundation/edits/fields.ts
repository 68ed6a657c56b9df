/**
 * Field-level rules shared by every form that saves a row.
 *
 * A save is sent with the values of one moment; the writer keeps typing while
 * it travels. When the answer comes, what they typed since must stay on
 * screen and stay unsaved, and only the fields they left alone take the
 * stored values (which may carry what the server normalised).
 */

export type Fields = Record<string, unknown>;

function same(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Keys (of `keys`) whose values differ between the two. */
export function differingFields<T extends object>(
  a: T,
  b: T,
  keys: readonly (keyof T)[],
): (keyof T)[] {
  return keys.filter((key) => !same(a[key], b[key]));
}

/**
 * The form after a save of `sent` was stored as `stored`: fields the writer
 * has not touched since sending take the stored value, the others keep what
 * is on screen. `dirty` lists the fields still to save.
 */
export function settleAfterSave<T extends object>(
  onScreen: T,
  sent: T,
  stored: T,
  keys: readonly (keyof T)[],
): { values: T; dirty: (keyof T)[] } {
  const values = { ...onScreen };
  const dirty: (keyof T)[] = [];
  for (const key of keys) {
    if (same(onScreen[key], sent[key])) values[key] = stored[key];
    else dirty.push(key);
  }
  return { values, dirty };
}

/**
 * "Keep mine" after a conflict: the writer's edits over the current row.
 * Only fields the writer changed from what they loaded are theirs; every
 * other field takes the current row, so a field only the other side changed
 * is never reverted.
 */
export function mineOverCurrent<T extends object>(
  loaded: T,
  mine: T,
  current: T,
  keys: readonly (keyof T)[],
): T {
  const values = { ...current };
  for (const key of keys) if (!same(mine[key], loaded[key])) values[key] = mine[key];
  return values;
}

/** Fields both sides changed from what was loaded, to different values: the ones to show the writer. */
export function clashingFields<T extends object>(
  loaded: T,
  mine: T,
  current: T,
  keys: readonly (keyof T)[],
): (keyof T)[] {
  return keys.filter(
    (key) =>
      !same(mine[key], loaded[key]) &&
      !same(current[key], loaded[key]) &&
      !same(mine[key], current[key]),
  );
}
