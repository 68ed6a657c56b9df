import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { buildTitleHeading, titleFromContent, unwrapPages, withTitleHeading } from './chapterHtml';
import { documentHtml } from './documentHtml';
import { chapterExtensions } from './schema';

const page = (inner: string) => `<div data-type="page">${inner}</div>`;

describe('unwrapPages', () => {
  it.each([
    ['empty content', '   ', '<p></p>'],
    ['plain text without elements', ' hello ', 'hello'],
    ['content without wrappers', '<p>a</p><p>b</p>', '<p>a</p><p>b</p>'],
    ['two page wrappers', page('<p>a</p>') + page('<p>b</p>'), '<p>a</p><p>b</p>'],
    ['a wrapper inside a wrapper', page(page('<p>deep</p>')), '<p>deep</p>'],
    ['an empty wrapper', page(''), '<p></p>'],
    ['wrappers mixed with blocks', '<h1>T</h1>' + page('<p>a</p>'), '<h1>T</h1><p>a</p>'],
    [
      'a div that is not a page',
      '<div data-type="note"><p>a</p></div>',
      '<div data-type="note"><p>a</p></div>',
    ],
  ])('%s', (_, input, expected) => {
    expect(unwrapPages(input)).toBe(expected);
  });
});

describe('withTitleHeading', () => {
  it.each([
    ['new chapter', '', 'Chapter 1', '<h1>Chapter 1</h1><p></p>'],
    ['content without a heading', '<p>It was</p>', 'Dawn', '<h1>Dawn</h1><p>It was</p>'],
    [
      'a formatted first heading is replaced by the plain title',
      '<h1><strong>Old</strong></h1><p>x</p>',
      'New',
      '<h1>New</h1><p>x</p>',
    ],
    ['an empty title', '<p>x</p>', '  ', '<h1>Sin título</h1><p>x</p>'],
    [
      'markup characters stay literal',
      '<p>x</p>',
      'A <b> & B',
      '<h1>A &lt;b&gt; &amp; B</h1><p>x</p>',
    ],
    [
      'pages are unwrapped first',
      page('<p>a</p>') + page('<p>b</p>'),
      'T',
      '<h1>T</h1><p>a</p><p>b</p>',
    ],
    ['a second-level heading is not the title', '<h2>Part</h2>', 'T', '<h1>T</h1><h2>Part</h2>'],
  ])('%s', (_, content, title, expected) => {
    expect(withTitleHeading(content, title)).toBe(expected);
  });
});

describe('titleFromContent', () => {
  it.each([
    ['leading h1', '<h1>  The Storm </h1><p>x</p>', 'The Storm'],
    ['h1 with formatting', '<h1>The <em>Storm</em></h1>', 'The Storm'],
    ['no leading h1', '<p>x</p><h1>Late</h1>', ''],
    ['empty content', '  ', ''],
    ['h1 inside page wrappers', page('<h1>Paged</h1>'), 'Paged'],
    ['entities are decoded', '<h1>Tom &amp; Jerry</h1>', 'Tom & Jerry'],
    ['a leading h1 before page wrappers', '<h1>T</h1><div data-type="page"><p>x</p></div>', 'T'],
    ['capitals and attributes', '<H1 style="text-align: center">Big</H1><p>x</p>', 'Big'],
    ['an h1 that never closes', '  <h1>Open <em>end</em>', 'Open end'],
    ['a heading closed by the next heading', '<h1>A<h2>B</h2></h1><p>c</p>', 'A'],
    ['a paragraph first, pages after', '<p>x</p><div data-type="page"><h1>T</h1></div>', ''],
  ])('%s', (_, content, expected) => {
    expect(titleFromContent(content)).toBe(expected);
  });
});

describe('titleFromContent keeps a title a chapter row can hold', () => {
  const long = 'x'.repeat(600);
  const astral = '𝔸'.repeat(501);
  it.each([
    ['600 characters are cut to 500', `<h1>${long}</h1><p>x</p>`, 'x'.repeat(500)],
    ['exactly 500 stay whole', `<h1>${'y'.repeat(500)}</h1>`, 'y'.repeat(500)],
    ['letters outside the basic plane are never split', `<h1>${astral}</h1>`, '𝔸'.repeat(500)],
  ])('%s', (_, content, expected) => {
    expect(titleFromContent(content)).toBe(expected);
  });

  it('leaves the heading in the document untouched', () => {
    expect(withTitleHeading('<p>a</p>', long)).toBe(`<h1>${long}</h1><p>a</p>`);
  });
});

describe('withTitleHeading on text the editor has just written', () => {
  const editors: Editor[] = [];
  afterEach(() => {
    while (editors.length) editors.pop()!.destroy();
  });

  // Saved chapters come back through this rule on every render; for the
  // editor's own text it must answer without a parse, and the same as one.
  it.each([
    ['plain title', 'Chapter 1', '<h1>Chapter 1</h1><p>a</p><p>b <strong>c</strong></p>'],
    ['title with markup characters', 'A <b> & B', '<h1>A &lt;b&gt; &amp; B</h1><p>x</p>'],
    ['no-break space in the title', 'A\u00a0B', '<h1>A\u00a0B</h1><p>x</p>'],
    ['aligned heading', 'T', '<h1 style="text-align: center">T</h1><ul><li><p>i</p></li></ul>'],
    ['formatted heading is rewritten', 'T', '<h1><em>T</em></h1><p>x</p>'],
    ['another title is put in', 'New', '<h1>Old</h1><p>x</p>'],
    ['empty title', ' ', '<h1>Sin título</h1><p>x</p>'],
  ])('%s', (_, title, content) => {
    const editor = new Editor({ extensions: chapterExtensions(), content });
    editors.push(editor);
    const html = documentHtml(editor.state.doc);
    expect(withTitleHeading(html, title)).toBe(buildTitleHeading(html, title));
  });
});
