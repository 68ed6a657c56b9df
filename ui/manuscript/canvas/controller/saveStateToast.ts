// What the canvas toast says about the open chapter's save.
import type { SaveState } from '../../saving';
import type { ToastMessage } from '../components/SaveToast';
import { SAVED_TOAST_MS } from './toast';
import type { Translate } from './types';

/** The toast for a save state and how long it stays (undefined: until the next message). */
export function saveStateToast(
  state: SaveState,
  t: Translate,
): { message: ToastMessage; hideAfterMs?: number } | null {
  switch (state.kind) {
    case 'saving':
      return { message: { text: t('editor.toast_saving'), tone: 'progress' } };
    case 'saved':
      return {
        message: { text: t('editor.toast_saved'), tone: 'success' },
        hideAfterMs: SAVED_TOAST_MS,
      };
    case 'failed': {
      const text =
        state.reason === 'service'
          ? t('editor.toast_save_error')
          : t('editor.toast_save_unexpected');
      const detail =
        state.retryInMs === null
          ? undefined
          : t('editor.toast_save_retrying', { seconds: Math.ceil(state.retryInMs / 1000) });
      return { message: { text, tone: 'error', ...(detail ? { detail } : {}) } };
    }
    default:
      return null;
  }
}
