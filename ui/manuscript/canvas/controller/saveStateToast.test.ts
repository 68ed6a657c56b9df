import { describe, expect, it } from 'vitest';
import { saveStateToast } from './saveStateToast';
import { SAVED_TOAST_MS } from './toast';

const t = (key: string, options?: Record<string, unknown>) =>
  options ? `${key}:${JSON.stringify(options)}` : key;

describe('the save toast', () => {
  it.each([
    [{ kind: 'idle' } as const, null],
    [{ kind: 'saving' } as const, { message: { text: 'editor.toast_saving', tone: 'progress' } }],
    [
      { kind: 'saved' } as const,
      { message: { text: 'editor.toast_saved', tone: 'success' }, hideAfterMs: SAVED_TOAST_MS },
    ],
    [
      { kind: 'failed', reason: 'service', message: 'x', retryInMs: 1500 } as const,
      {
        message: {
          text: 'editor.toast_save_error',
          tone: 'error',
          detail: 'editor.toast_save_retrying:{"seconds":2}',
        },
      },
    ],
    [
      { kind: 'failed', reason: 'unexpected', message: 'x', retryInMs: null } as const,
      { message: { text: 'editor.toast_save_unexpected', tone: 'error' } },
    ],
  ])('%j shows %j; a failure stays until the next message', (state, expected) => {
    expect(saveStateToast(state, t)).toEqual(expected);
  });
});
