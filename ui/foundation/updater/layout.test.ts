import { describe, expect, it } from 'vitest';
import { updateDialogLayout } from './layout';

describe('update dialog layout', () => {
  it.each([
    [
      'notes make it wider',
      '  Faster saves.\n',
      '0.3.10',
      900,
      { width: 460, maxHeight: 560, notes: 'Faster saves.', currentVersion: '0.3.10' },
    ],
    [
      'notes of only spaces show no box',
      '   \n\t ',
      '0.3.10',
      900,
      { width: 400, maxHeight: 560, notes: null, currentVersion: '0.3.10' },
    ],
    [
      'no notes at all',
      null,
      '0.3.10',
      900,
      { width: 400, maxHeight: 560, notes: null, currentVersion: '0.3.10' },
    ],
    [
      'a short window limits it to 90% of its height',
      'x',
      '0.3.10',
      500,
      { width: 460, maxHeight: 450, notes: 'x', currentVersion: '0.3.10' },
    ],
    [
      'a blank installed version is not shown',
      'x',
      '  ',
      900,
      { width: 460, maxHeight: 560, notes: 'x', currentVersion: null },
    ],
  ])('%s', (_name, body, current, height, expected) => {
    expect(updateDialogLayout(body, current, height)).toEqual(expected);
  });
});
