import { describe, expect, it } from 'vitest';
import { countWords } from './wordCount';

describe('countWords', () => {
  it.each<[string, string | null | undefined, number]>([
    ['absent text', undefined, 0],
    ['null text', null, 0],
    ['empty text', '', 0],
    ['only white space', ' \n\t  ', 0],
    ['plain words with mixed white space', 'one  two\nthree\tfour', 4],
    ['leading and trailing white space', '   one two   ', 2],
    ['an empty paragraph', '<p></p>', 0],
    ['tags inside one paragraph vanish', '<p>The <strong>quick</strong> fox</p>', 3],
    ['a tag in the middle of a word keeps it one word', '<p>in<em>cred</em>ible</p>', 1],
    ['attributes with spaces are part of the tag', '<p class="a b c">word</p>', 1],
    ['blocks join: last and first word merge', '<p>one two</p><p>three four</p>', 3],
    ['blocks separated by a newline stay apart', '<p>one two</p>\n<p>three four</p>', 4],
    ['a line break tag joins too', 'end<br>start', 1],
    ['&nbsp; is not decoded and joins its neighbours', '<p>a&nbsp;b c</p>', 2],
    ['a lone entity counts as a word', '<p>&nbsp;</p>', 1],
    ['an unclosed "<" removes the rest', 'one two <p three four', 2],
    ['an unclosed "<" at the very start leaves nothing', '<one two', 0],
    ['a stray ">" is text', 'a > b', 3],
    ['a real no-break space character separates', 'a\u00a0b', 2],
    ['a heading and paragraph of a chapter', '<h1>Chapter One</h1><p>It began.</p>', 3],
  ])('%s', (_name, html, expected) => {
    expect(countWords(html)).toBe(expected);
  });
});
