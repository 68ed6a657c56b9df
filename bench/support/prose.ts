// What the benchmarks' books are written with: one small vocabulary of
// prose-like words and a seeded random source, so every run stores and types
// the very same text.

export const WORDS = (
  'the a of and to in was he she it that his her they with as for had on at by not but from ' +
  'were said one all there when out up into what would could over then down more some time ' +
  'night sea harbour lantern river winter road silence letter window shadow voice morning ' +
  'captain mother stranger village bridge forest storm candle garden promise secret memory ' +
  'walked turned whispered waited remembered listened opened carried followed wondered ' +
  'quietly slowly again almost never always nothing someone everything before after beneath'
).split(' ');

/** A small deterministic generator (mulberry32). */
export function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
