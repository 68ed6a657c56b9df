// The quiet wait before notes go to the cloud. Typing restarts it, so a
// paragraph of notes costs one write; the last text typed is never left
// behind: whoever leaves (another chapter, another tab, the window) sends
// what is pending first.

/** Project notes go this long after the last keystroke. */
export const PROJECT_NOTES_DELAY_MS = 1000;
/** Chapter notes wait a little longer: they are often written in bursts beside the text. */
export const CHAPTER_NOTES_DELAY_MS = 1500;

export interface NotesTimer {
  /** The notes of `target` now read `text`; the wait starts again. */
  change(target: string, text: string): void;
  /** Sends what is pending now, if anything; true when something was sent. */
  flush(): boolean;
  /** True while typed text waits to be sent. */
  pending(): boolean;
}

/**
 * One pending text at a time. A change for another target first sends the
 * previous one, so notes typed for one chapter are never written to the
 * next, and never lost when the writer moves on quickly.
 */
export function createNotesTimer(
  send: (target: string, text: string) => void,
  delayMs: number,
): NotesTimer {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let waiting: { target: string; text: string } | null = null;

  const flush = (): boolean => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const due = waiting;
    waiting = null;
    if (!due) return false;
    send(due.target, due.text);
    return true;
  };

  return {
    change(target, text) {
      if (waiting && waiting.target !== target) flush();
      waiting = { target, text };
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(flush, delayMs);
    },
    flush,
    pending: () => waiting !== null,
  };
}
