// The benchmark's manuscript: 40 chapters and 150,000 words of prose-like
// text with the blocks and marks a novel really holds (scene headings,
// bullet and numbered lists, italics and bold, a drop cap opening a few
// chapters; scene headings one level below the chapter title, so an import
// cuts the book at its chapters only), the same on every run (fixed seeds),
// as the chapters' stored HTML the editor writes.
import { random, WORDS } from '../support/prose';

export const CHAPTERS = 40;
export const WORDS_PER_CHAPTER = 3_750;

const capital = (word: string) => word[0]!.toUpperCase() + word.slice(1);

export interface Chapter {
  title: string;
  html: string;
}

/**
 * One chapter of exactly `words` words (counted one by one, the title and
 * scene headings included). Every tenth chapter opens with a drop cap.
 */
export function chapter(index: number, words = WORDS_PER_CHAPTER): Chapter {
  const next = random(1_000 + index);
  const pick = () => WORDS[Math.floor(next() * WORDS.length)]!;
  const title = `Chapter ${index + 1}`;
  const blocks: string[] = [`<h1>${title}</h1>`];
  let left = words - 2;

  /** `size` words of running text with a little emphasis. */
  const sentence = (size: number, opening: boolean): string => {
    const parts: string[] = [];
    for (let i = 0; i < size; i += 1) {
      let word = pick();
      if (i === 0) word = capital(word);
      if (i === 0 && opening) {
        word = `<span data-drop-cap="">${word[0]}</span>${word.slice(1)}`;
      } else {
        const roll = next();
        if (roll < 0.012) word = `<em>${word}</em>`;
        else if (roll < 0.018) word = `<strong>${word}</strong>`;
        else if (roll < 0.02) word = `<strong><em>${word}</em></strong>`;
      }
      parts.push(word);
    }
    return `${parts.join(' ')}.`;
  };

  let scene = 1;
  let first = true;
  while (left > 0) {
    const roll = next();
    if (!first && roll < 0.04 && left > 8) {
      scene += 1;
      blocks.push(`<h3>Part ${scene}</h3>`);
      left -= 2;
    } else if (!first && roll < 0.1 && left > 40) {
      const tag = next() < 0.5 ? 'ul' : 'ol';
      const items: string[] = [];
      for (let i = 0, n = 3 + Math.floor(next() * 3); i < n && left > 0; i += 1) {
        const size = Math.min(left, 4 + Math.floor(next() * 6));
        items.push(`<li><p>${sentence(size, false)}</p></li>`);
        left -= size;
      }
      blocks.push(`<${tag}>${items.join('')}</${tag}>`);
    } else {
      const size = Math.min(left, 50 + Math.floor(next() * 130));
      blocks.push(`<p>${sentence(size, first && index % 10 === 0)}</p>`);
      left -= size;
      first = false;
    }
  }
  return { title, html: blocks.join('') };
}

export function manuscript(): Chapter[] {
  return Array.from({ length: CHAPTERS }, (_, i) => chapter(i));
}
