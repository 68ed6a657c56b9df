import { describe, expect, it } from 'vitest';
import { CATEGORY_SCREENS, screenOf } from './fields';
import { WIKI_CATEGORIES } from './records/categories';
import { emptyEntry } from './records/entry';
import type { WikiCategoryId, WikiEntry } from './records/types';
import { filterEntries, noteSnippet } from './search';

function entry(category: WikiCategoryId, texts: Record<string, string>): WikiEntry {
  const empty = emptyEntry(WIKI_CATEGORIES[category]);
  return { ...empty, id: JSON.stringify(texts), texts: { ...empty.texts, ...texts } };
}

/** For each category: an entry matched only through one field, by a query in other case with spaces. */
const CASES: [WikiCategoryId, Record<string, string>, string, boolean][] = [
  ['personajes', { name: 'Aelin Galathynius' }, '  GALATH ', true],
  ['personajes', { name: 'Rowan', role: 'Prince' }, 'prince', false],
  ['localizaciones', { name: 'Orynth', type: 'city' }, 'city', false],
  ['poder', { name: 'Wyrdmarks', type: 'runes' }, 'runes', false],
  ['facciones', { name: 'The Thirteen', motto: 'Onward' }, 'onward', false],
  ['bestiario', { name: 'Wyvernus', common_names: 'Wyvern' }, 'WYVERN ', true],
  ['bestiario', { name: 'X', habitat: 'Ferian Gap' }, 'ferian', false],
  ['flora', { name: 'Kingsfoil', appearance: 'Green leaves' }, 'green', true],
  ['objetos_legendarios', { name: 'Goldryn', origin: 'Mala' }, 'mala', true],
  ['objetos_legendarios', { name: 'Damaris', aliases: 'Truth-teller' }, 'truth', true],
  ['objetos_legendarios', { name: 'Y', current_owner: 'Dorian' }, 'dorian', false],
  ['notas', { title: 'Idea', content: 'The wyrdgate opens' }, 'WYRDGATE', true],
];

describe('searching a category', () => {
  it.each(CASES)('%s %j searched for %j → %s', (category, texts, query, found) => {
    const list = [entry(category, texts)];
    expect(filterEntries(list, screenOf(category).searchFields, query)).toHaveLength(found ? 1 : 0);
  });

  it('does not fold accents', () => {
    const list = [entry('personajes', { name: 'Ángel' })];
    expect(filterEntries(list, ['name'], 'angel')).toHaveLength(0);
    expect(filterEntries(list, ['name'], 'ÁNG')).toHaveLength(1);
  });

  it('keeps every entry, in order, for a blank query', () => {
    const list = [entry('flora', { name: 'B' }), entry('flora', { name: 'A' })];
    expect(filterEntries(list, ['name'], '   ')).toEqual(list);
  });

  it('has a screen for every category', () => {
    expect(CATEGORY_SCREENS.map((s) => s.id).sort()).toEqual(Object.keys(WIKI_CATEGORIES).sort());
  });
});

describe('noteSnippet', () => {
  it.each([
    ['short text stays', 'a  b\n\nc', 'a b c'],
    ['exactly 80 stays', 'x'.repeat(80), 'x'.repeat(80)],
    ['one long word is cut at 80', 'y'.repeat(200), `${'y'.repeat(80)}…`],
  ])('%s', (_name, content, expected) => {
    expect(noteSnippet(content)).toBe(expected);
  });
});
