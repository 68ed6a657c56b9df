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

/** Number of words in a chapter's HTML; an empty or absent text counts 0. */
export function countWords(html: string | null | undefined): number {
  if (typeof html !== 'string' || html === '') return 0;
  const text = html.replace(TAG, '');
  let count = 0;
  for (const piece of text.split(WHITE_SPACE)) {
    if (piece !== '') count += 1;
  }
  return count;
}
