// What happens to the open project, told to whoever listens. Features that
// work beside the canvas (word tallies, the board, the timer, the activity
// shown to friends) follow the writer through these instead of reaching into
// the screen.
import type { ChapterText } from '../../saving';

export interface CanvasEventMap {
  /** Another chapter (or none) is now the open one; `html` is what the editor shows. */
  chapterOpened: { chapterId: string | null; previousId: string | null; html: string };
  /**
   * The writer changed the open chapter; `text` is its whole document, `words`
   * its count. A `shared` chapter is stored change by change: what the writer
   * wrote counts once `chapterStored` says the cloud has it.
   */
  chapterEdited: { chapterId: string; text: ChapterText; words: () => number; shared: boolean };
  /** The writer's own changes to a shared chapter reached the cloud; `words` counts the chapter now. */
  chapterStored: { chapterId: string; words: () => number };
  /** Other writers' changes reached the open chapter: it gained `delta` words (less than zero: lost). */
  chapterMerged: { chapterId: string; delta: number };
  /** The writer moved away from a chapter (another chapter, or the canvas closed). */
  chapterLeft: { chapterId: string; html: string };
  /** The open chapter's text was put there for the writer (a restore, a replacement, a recovery). */
  chapterReplaced: { chapterId: string; html: string; words: () => number };
  chapterDeleted: { chapterId: string };
  /** The window is hidden or closing: whatever waits should leave now. */
  windowHidden: Record<string, never>;
  /** The canvas of this project goes away. */
  projectLeft: { projectId: string };
}

export type CanvasEventName = keyof CanvasEventMap;
type Listener<K extends CanvasEventName> = (payload: CanvasEventMap[K]) => void;

export interface CanvasEvents {
  /** Listens to one kind of event; the answer stops listening. */
  on<K extends CanvasEventName>(name: K, listener: Listener<K>): () => void;
  emit<K extends CanvasEventName>(name: K, payload: CanvasEventMap[K]): void;
  /** Forgets every listener (the canvas is gone). */
  clear(): void;
}

export function createCanvasEvents(): CanvasEvents {
  const listeners = new Map<CanvasEventName, Set<Listener<never>>>();
  return {
    on(name, listener) {
      let set = listeners.get(name);
      if (!set) {
        set = new Set();
        listeners.set(name, set);
      }
      set.add(listener as Listener<never>);
      return () => void set.delete(listener as Listener<never>);
    },
    emit(name, payload) {
      for (const listener of [...(listeners.get(name) ?? [])]) {
        // One listener's fault must not keep the others, or the canvas, from going on.
        try {
          (listener as Listener<typeof name>)(payload);
        } catch (error) {
          console.error(`[canvas] error en un oyente de ${name}:`, error);
        }
      }
    },
    clear: () => listeners.clear(),
  };
}
