import { describe, expect, it } from 'vitest';
import { bodyContext } from './bodyContext';
import {
  BULLET_REFERENCE,
  CODE_FONT,
  ORDERED_REFERENCE,
  chapterParagraphs,
  type ParagraphSpec,
} from './blocks';

const ctx = bodyContext({});
const indented = bodyContext({ indentEnabled: true, indentValue: 1.25 });
const body = { font: 'EB Garamond', halfPoints: 36 };

/** The paragraphs with only the fields a case looks at. */
function shape(specs: ParagraphSpec[]) {
  return specs.map((p) => ({
    kind: p.kind,
    ...(p.level ? { level: p.level } : {}),
    ...(p.alignment ? { alignment: p.alignment } : {}),
    ...(p.numbering ? { numbering: `${p.numbering.reference}:${p.numbering.level}` } : {}),
    ...(p.firstLineIndent !== undefined ? { indent: p.firstLineIndent } : {}),
    text: p.runs.map((r) => (r.lineBreak ? '\n' : r.text)).join(''),
  }));
}

describe('chapterParagraphs', () => {
  it.each<[string, string, ReturnType<typeof shape>]>([
    [
      'title heading and paragraphs',
      '<h1>One</h1><p>Rain fell.</p>',
      [
        { kind: 'heading', level: 1, alignment: 'left', text: 'One' },
        { kind: 'body', alignment: 'both', text: 'Rain fell.' },
      ],
    ],
    [
      'alignments of paragraphs and headings',
      '<h2 style="text-align: center">C</h2><p style="text-align: right">r</p><p style="text-align: justify; white-space: normal">j</p><p style="text-align: left">l</p>',
      [
        { kind: 'heading', level: 2, alignment: 'center', text: 'C' },
        { kind: 'body', alignment: 'right', text: 'r' },
        { kind: 'body', alignment: 'both', text: 'j' },
        { kind: 'body', alignment: 'left', text: 'l' },
      ],
    ],
    [
      'legacy page wrappers are unwrapped',
      '<div data-type="page"><p>a</p></div><div data-type="page"><p>b</p></div>',
      [
        { kind: 'body', alignment: 'both', text: 'a' },
        { kind: 'body', alignment: 'both', text: 'b' },
      ],
    ],
    ['empty content is one empty paragraph', '', [{ kind: 'body', alignment: 'both', text: '' }]],
    [
      'a hard break is a line break run',
      '<p>one<br>two</p>',
      [{ kind: 'body', alignment: 'both', text: 'one\ntwo' }],
    ],
    [
      'a rule, a quote and a code block',
      '<hr><blockquote><p>q</p></blockquote><pre><code>let a;\nlet b;</code></pre>',
      [
        { kind: 'rule', text: '' },
        { kind: 'body', alignment: 'both', text: 'q' },
        { kind: 'code', text: 'let a;\nlet b;' },
      ],
    ],
    [
      'a bullet list nested three deep inside an ordered list',
      '<ol><li><p>o</p><ul><li><p>b1</p><ul><li><p>b2</p><ul><li><p>b3</p></li></ul></li></ul></li></ul></li></ol>',
      [
        { kind: 'body', alignment: 'both', numbering: `${ORDERED_REFERENCE}:0`, text: 'o' },
        { kind: 'body', alignment: 'both', numbering: `${BULLET_REFERENCE}:1`, text: 'b1' },
        { kind: 'body', alignment: 'both', numbering: `${BULLET_REFERENCE}:2`, text: 'b2' },
        { kind: 'body', alignment: 'both', numbering: `${BULLET_REFERENCE}:3`, text: 'b3' },
      ],
    ],
    [
      'a second paragraph of an item is a numbered line; a heading in an item is not',
      '<ul><li><p>a</p><p>b</p><h3>h</h3></li></ul>',
      [
        { kind: 'body', alignment: 'both', numbering: `${BULLET_REFERENCE}:0`, text: 'a' },
        { kind: 'body', alignment: 'both', numbering: `${BULLET_REFERENCE}:0`, text: 'b' },
        { kind: 'heading', level: 3, alignment: 'left', text: 'h' },
      ],
    ],
  ])('%s', (_, html, expected) => {
    expect(shape(chapterParagraphs(html, ctx))).toEqual(expected);
  });

  it('lists never go deeper than level 8', () => {
    const deep = '<ul><li><p>x</p>'.repeat(11) + '</li></ul>'.repeat(11);
    const levels = chapterParagraphs(deep, ctx).map((p) => p.numbering?.level);
    expect(levels).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8]);
  });

  it('states the first-line indent on body paragraphs only', () => {
    const specs = chapterParagraphs('<h1>T</h1><p>a</p><ul><li><p>b</p></li></ul>', indented);
    expect(specs.map((p) => p.firstLineIndent)).toEqual([undefined, 709, undefined]);
  });

  it.each<[string, string, object]>([
    ['bold', '<p><strong>x</strong></p>', { ...body, text: 'x', bold: true }],
    ['italic', '<p><em>x</em></p>', { ...body, text: 'x', italics: true }],
    ['strike', '<p><s>x</s></p>', { ...body, text: 'x', strike: true }],
    ['underline', '<p><u>x</u></p>', { ...body, text: 'x', underline: true }],
    [
      'a link is its text',
      '<p><a href="https://example.org">site</a></p>',
      { ...body, text: 'site' },
    ],
    ['inline code is in the body font', '<p><code>k</code></p>', { ...body, text: 'k' }],
    [
      'a drop cap at 3.5 × 18 pt is 126 half-points, bold',
      '<p><span data-drop-cap="" class="manuscript-drop-cap">O</span></p>',
      { font: 'EB Garamond', halfPoints: 126, text: 'O', bold: true },
    ],
  ])('run: %s', (_, html, expected) => {
    expect(chapterParagraphs(html, ctx)[0]!.runs[0]).toEqual(expected);
  });

  it.each<[string, Partial<Parameters<typeof bodyContext>[0]>, string, object]>([
    [
      'an italic drop cap keeps bold the letter already had',
      { dropCapBold: false, dropCapItalic: true, dropCapSize: 2 },
      '<p><strong><span data-drop-cap="">A</span></strong></p>',
      { font: 'EB Garamond', halfPoints: 72, text: 'A', bold: true, italics: true },
    ],
    [
      'a plain drop cap setting adds nothing',
      { dropCapBold: false, dropCapItalic: false, fontSize: 12, dropCapSize: 3 },
      '<p><span data-drop-cap="">A</span></p>',
      { font: 'EB Garamond', halfPoints: 72, text: 'A' },
    ],
  ])('drop cap: %s', (_, settings, html, expected) => {
    expect(chapterParagraphs(html, bodyContext(settings))[0]!.runs[0]).toEqual(expected);
  });

  it('code blocks use the code font at the body size', () => {
    const [code] = chapterParagraphs('<pre><code>x</code></pre>', ctx);
    expect(code!.runs).toEqual([{ text: 'x', font: CODE_FONT, halfPoints: 36 }]);
  });
});
