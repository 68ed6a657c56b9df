// The one word count of the application: the dashboard cards, the chapter
// list, the goals and the statistics all count with this function, so a
// chapter never shows two different totals in two places.
//
// It is deliberately crude and cheap. Tags are cut out without leaving a
// space, so the last word of one paragraph and the first of the next run
// together; entities stay as written, so "a&nbsp;b" is one word. Writers'
// totals have always been counted this way, and changing it would move every
// streak and goal they have.

// A tag is "<" up to the next ">"; a "<" that never closes swallows the rest
// of the text, just as a half-typed tag would in the stored HTML.
const TAG = /<[^>]*>?/g;
const WHITE_SPACE = /\s+/;

// Screens recount the same stored chapters on every render (the project's
// total beside a live count that changes while the writer types). Long texts
// are remembered by value, so a render costs a lookup per chapter instead of
// a pass over the whole book. The memory is dropped once it holds too much.
const REMEMBER_FROM_LENGTH = 4096;
const REMEMBERED_CHARACTERS_LIMIT = 32_000_000;
const remembered = new Map<string, number>();
let rememberedCharacters = 0;

function count(html: string): number {
  const text = html.replace(TAG, '');
  let words = 0;
  for (const piece of text.split(WHITE_SPACE)) {
    if (piece !== '') words += 1;
  }
  return words;
}

/** Number of words in a chapter's HTML; an empty or absent text counts 0. */
export function countWords(html: string | null | undefined): number {
  if (typeof html !== 'string' || html === '') return 0;
  if (html.length < REMEMBER_FROM_LENGTH) return count(html);
  const known = remembered.get(html);
  if (known !== undefined) return known;
  const words = count(html);
  if (rememberedCharacters + html.length > REMEMBERED_CHARACTERS_LIMIT) {
    remembered.clear();
    rememberedCharacters = 0;
  }
  remembered.set(html, words);
  rememberedCharacters += html.length;
  return words;
}
