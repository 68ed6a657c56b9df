import { describe, expect, it } from 'vitest';
import { cardAfterSave, draftOf, type CardEdit } from './modeCards';
import type { PomodoroMode } from './rules';

const loaded: PomodoroMode = {
  id: 'm',
  name: 'Write',
  duration_minutes: 25,
  duration_seconds: 0,
  color: '#e11d48',
  sort_order: 0,
  updated_at: 'v1',
};
const sent = { ...draftOf(loaded), name: 'Deep work' };
const edit: CardEdit = { draft: sent, base: loaded };

describe('a mode card after its save', () => {
  it('shows the stored mode once what was sent is stored', () => {
    const stored = { ...loaded, name: 'Deep work', updated_at: 'v2' };
    expect(cardAfterSave(edit, sent, sent, { kind: 'saved' }, stored)).toEqual({
      edit: null,
      notice: null,
    });
  });

  it('keeps what was typed after the save left, unsaved, over the stored version', () => {
    const stored = { ...loaded, name: 'Deep work', updated_at: 'v2' };
    const onScreen = { ...sent, minutes: '50' };
    expect(cardAfterSave(edit, sent, onScreen, { kind: 'saved' }, stored)).toEqual({
      edit: { draft: onScreen, base: stored },
      notice: null,
    });
  });

  it('saved first elsewhere: their version with the writer’s own change on top', () => {
    // The other window changed the colour and the length; this card only the name.
    const theirs = {
      ...loaded,
      color: '#000000',
      duration_minutes: 10,
      updated_at: 'v7',
    };
    const after = cardAfterSave(edit, sent, sent, { kind: 'changed', current: theirs }, theirs);
    expect(after.notice).toBe('changed');
    expect(after.edit).toEqual({
      draft: { name: 'Deep work', minutes: '10', seconds: '0', color: '#000000' },
      base: theirs,
    });
  });

  it('deleted elsewhere: the card goes and the writer is told', () => {
    expect(cardAfterSave(edit, sent, sent, { kind: 'gone' }, undefined)).toEqual({
      edit: null,
      notice: 'gone',
    });
  });

  it('failed: the typed values stay, measured against the same version', () => {
    const onScreen = { ...sent, color: '#123456' };
    const result = { kind: 'failed', error: { message: 'offline', code: '' } } as const;
    expect(cardAfterSave(edit, sent, onScreen, result, loaded)).toEqual({
      edit: { draft: onScreen, base: loaded },
      notice: 'failed',
    });
  });
});
