import { describe, expect, it } from 'vitest';
import { clashingFields, mineOverCurrent, settleAfterSave } from './fields';

type Entry = { name: string; notes: string; tags: string[] };
const KEYS: (keyof Entry)[] = ['name', 'notes', 'tags'];

describe('after a save comes back', () => {
  it('keeps what was typed while it travelled and takes the stored value elsewhere', () => {
    const sent: Entry = { name: 'Mara ', notes: 'eyes', tags: ['a'] };
    const onScreen: Entry = { name: 'Mara ', notes: 'eyes grey', tags: ['a'] };
    // The server trims the name.
    const stored: Entry = { name: 'Mara', notes: 'eyes', tags: ['a'] };

    const { values, dirty } = settleAfterSave(onScreen, sent, stored, KEYS);

    expect(values).toEqual({ name: 'Mara', notes: 'eyes grey', tags: ['a'] });
    expect(dirty).toEqual(['notes']);
  });
});

describe('keep mine after a conflict', () => {
  const loaded: Entry = { name: 'Mara', notes: 'old', tags: ['a'] };

  it.each([
    {
      case: 'different fields changed: both survive',
      mine: { name: 'Mara Vell', notes: 'old', tags: ['a'] },
      theirs: { name: 'Mara', notes: 'new notes', tags: ['a', 'b'] },
      merged: { name: 'Mara Vell', notes: 'new notes', tags: ['a', 'b'] },
      clash: [],
    },
    {
      case: 'same field changed differently: mine wins and it is named',
      mine: { name: 'Mara', notes: 'mine', tags: ['a'] },
      theirs: { name: 'Mara', notes: 'theirs', tags: ['a'] },
      merged: { name: 'Mara', notes: 'mine', tags: ['a'] },
      clash: ['notes'],
    },
    {
      case: 'same change on both sides is no clash',
      mine: { name: 'Mara', notes: 'same', tags: ['a'] },
      theirs: { name: 'Mara', notes: 'same', tags: ['a'] },
      merged: { name: 'Mara', notes: 'same', tags: ['a'] },
      clash: [],
    },
  ])('$case', ({ mine, theirs, merged, clash }) => {
    expect(mineOverCurrent(loaded, mine, theirs, KEYS)).toEqual(merged);
    expect(clashingFields(loaded, mine, theirs, KEYS)).toEqual(clash);
  });
});
