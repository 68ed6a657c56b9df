import { describe, expect, it } from 'vitest';
import { cleanChapterHtml, isSafeImportedLink } from './clean';
import { chaptersFromHtml, previewText } from './detect';

describe('cleanChapterHtml', () => {
  it.each([
    [
      'keeps the allowed tags',
      '<p><strong>a</strong> <em>b</em> <u>c</u> <s>d</s></p>',
      '<p><strong>a</strong> <em>b</em> <u>c</u> <s>d</s></p>',
    ],
    [
      'removes scripts and styles with their content',
      '<p>a<script>alert(1)</script></p><style>p{}</style>',
      '<p>a</p>',
    ],
    [
      'removes every attribute but a safe href',
      '<p class="x" style="color:red" onclick="f()">a</p>',
      '<p>a</p>',
    ],
    [
      'keeps a web address',
      '<a href="https://example.org/x" target="_blank">s</a>',
      '<a href="https://example.org/x">s</a>',
    ],
    ['keeps a mail address', '<a href="mailto:a@b.c">m</a>', '<a href="mailto:a@b.c">m</a>'],
    ['drops a script address in any case', '<a href="JavaScript:alert(1)">t</a>', '<a>t</a>'],
    ['drops a script address hidden by a tab', '<a href="java\tscript:alert(1)">t</a>', '<a>t</a>'],
    ['drops a data address', '<a href="data:text/html,x">t</a>', '<a>t</a>'],
    ['drops an in-document anchor', '<a href="#footnote-1">1</a>', '<a>1</a>'],
    ['drops an empty address', '<a href="">t</a>', '<a>t</a>'],
    ['unwraps spans and keeps their text', '<p><span>x<span>y</span></span></p>', '<p>xy</p>'],
    ['unwraps sub and sup', '<p>H<sub>2</sub>O x<sup>2</sup></p>', '<p>H2O x2</p>'],
    [
      'a table leaves its cell texts as consecutive paragraphs',
      '<table><tr><td><p>a</p></td><td><p>b</p></td></tr></table>',
      '<p>a</p><p>b</p>',
    ],
    ['drops images', '<p>a<img src="data:image/png;base64,AAAA">b</p>', '<p>ab</p>'],
    ['removes comments', '<p>a<!-- note -->b</p>', '<p>ab</p>'],
    [
      'removes embedded frames with their content',
      '<iframe src="https://x"></iframe><p>a</p>',
      '<p>a</p>',
    ],
    ['nothing left is one empty paragraph', '<img src="x">', '<p></p>'],
    ['empty input is one empty paragraph', '  ', '<p></p>'],
  ])('%s', (_, html, expected) => {
    expect(cleanChapterHtml(html)).toBe(expected);
  });

  it.each([
    ['http://a.b', true],
    ['HTTPS://a.b', true],
    ['mailto:x@y.z', true],
    [' https://a.b', true],
    ['javascript:x', false],
    ['vbscript:x', false],
    ['file:///etc/passwd', false],
    ['ftp://a.b', false],
    ['//a.b', false],
    ['relative/path', false],
  ])('link %j is kept: %s', (href, kept) => {
    expect(isSafeImportedLink(href)).toBe(kept);
  });
});

describe('chaptersFromHtml and the preview', () => {
  it('titles, cleans and selects every chapter', () => {
    expect(chaptersFromHtml('<h1>Uno</h1><p class="x">a<script>1</script></p>')).toEqual([
      { title: 'Uno', content: '<p>a</p>', selected: true },
    ]);
  });

  it.each([
    ['<p>a   b</p>\n<p> c </p>', 'a b c'],
    ['<p>a</p><p>b</p>', 'ab'],
    [`<p>${'x'.repeat(220)}</p>`, 'x'.repeat(220)],
    [`<p>${'y'.repeat(221)}</p>`, `${'y'.repeat(220)}…`],
  ])('preview of %j', (html, preview) => {
    expect(previewText(html)).toBe(preview);
  });
});
