// Chapters of a given length, made of ordinary prose-like paragraphs with a
// little formatting, the same on every run (a fixed seed), so two runs of
// the benchmark type into the same books.

const WORDS = (
  'the a of and to in was he she it that his her they with as for had on at by not but from ' +
  'were said one all there when out up into what would could over then down more some time ' +
  'night sea harbour lantern river winter road silence letter window shadow voice morning ' +
  'captain mother stranger village bridge forest storm candle garden promise secret memory ' +
  'walked turned whispered waited remembered listened opened carried followed wondered ' +
  'quietly slowly again almost never always nothing someone everything before after beneath'
).split(' ');

/** A small deterministic generator (mulberry32). */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/**
 * A chapter's stored HTML: its title heading and paragraphs holding `words`
 * words in all, counted one by one (the shared count, which joins the last
 * word of a block to the first of the next, finds one fewer per block).
 */
export function chapterHtml(title: string, words: number, seed: number): string {
  const next = random(seed);
  const pick = () => WORDS[Math.floor(next() * WORDS.length)]!;
  const paragraphs: string[] = [];
  let left = words - title.split(/\s+/).length;
  while (left > 0) {
    const size = Math.min(left, 60 + Math.floor(next() * 120));
    const parts: string[] = [];
    for (let i = 0; i < size; i += 1) {
      let word = pick();
      if (i === 0) word = word[0]!.toUpperCase() + word.slice(1);
      const roll = next();
      if (roll < 0.01) word = `<em>${word}</em>`;
      else if (roll < 0.015) word = `<strong>${word}</strong>`;
      parts.push(word);
    }
    paragraphs.push(`<p>${parts.join(' ')}.</p>`);
    left -= size;
  }
  return `<h1>${title}</h1>${paragraphs.join('')}`;
}
