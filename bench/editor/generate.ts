// Chapters of a given length, made of ordinary prose-like paragraphs with a
// little formatting, the same on every run (a fixed seed), so two runs of
// the benchmark type into the same books.
import { random, WORDS } from '../support/prose';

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
