/**
 * The search field's timing: a query is sent only once the writer has stopped
 * typing for a while, and an empty query clears the results at once. Only the
 * newest query may publish its answer, so a slow early answer never replaces a
 * later one.
 */
export const SEARCH_DELAY_MS = 320;
export const SEARCH_RESULT_LIMIT = 5;

export interface DebouncedSearch {
  /** The field changed. */
  input(query: string): void;
  /** The screen closed: nothing pending may still run or publish. */
  cancel(): void;
}

export function debouncedSearch(options: {
  run(query: string, isCurrent: () => boolean): void;
  clear(): void;
  delayMs?: number;
  timers?: Pick<typeof globalThis, 'setTimeout' | 'clearTimeout'>;
}): DebouncedSearch {
  const timers = options.timers ?? globalThis;
  const delay = options.delayMs ?? SEARCH_DELAY_MS;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let generation = 0;
  const stop = () => {
    if (timer !== null) timers.clearTimeout(timer);
    timer = null;
  };
  return {
    input(query) {
      stop();
      const mine = ++generation;
      const trimmed = query.trim();
      if (trimmed === '') {
        options.clear();
        return;
      }
      timer = timers.setTimeout(() => {
        timer = null;
        options.run(trimmed, () => mine === generation);
      }, delay);
    },
    cancel() {
      stop();
      generation += 1;
    },
  };
}
