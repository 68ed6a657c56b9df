// The canvas toast: one message at a time, some hidden after a while. A new
// message always replaces the old one together with its hiding timer.
import type { ToastMessage } from '../components/SaveToast';

/** "Saved" stays this long. */
export const SAVED_TOAST_MS = 1000;
/** Restores, replacements and the word-cap refusal stay this long. */
export const MESSAGE_TOAST_MS = 2200;

export interface ToastChannel {
  show(message: ToastMessage | null, hideAfterMs?: number): void;
  dispose(): void;
}

export function createToastChannel(publish: (message: ToastMessage | null) => void): ToastChannel {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  return {
    show(message, hideAfterMs) {
      stop();
      publish(message);
      if (message && hideAfterMs !== undefined) {
        timer = setTimeout(() => {
          timer = null;
          publish(null);
        }, hideAfterMs);
      }
    },
    dispose: stop,
  };
}
