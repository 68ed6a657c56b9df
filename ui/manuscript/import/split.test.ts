import { describe, expect, it } from 'vitest';
import { splitChapters } from './split';

describe('splitChapters', () => {
  it.each<[string, string, [string, string][]]>([
    [
      'headings split; text before the first is "Documento"',
      '<p>Prefacio</p><h1>Uno</h1><p>a</p><h1>Dos</h1><p>b</p>',
      [
        ['Documento', '<p>Prefacio</p>'],
        ['Uno', '<p>a</p>'],
        ['Dos', '<p>b</p>'],
      ],
    ],
    [
      'second-level headings split too, and titles are trimmed',
      '<h2>  Uno </h2><p>a</p><h3>Sub</h3><p>b</p>',
      [['Uno', '<p>a</p><h3>Sub</h3><p>b</p>']],
    ],
    [
      'two headings in a row give one chapter with the second title',
      '<h1>Uno</h1><h1>Dos</h1><p>b</p>',
      [['Dos', '<p>b</p>']],
    ],
    [
      'a document ending with a heading ends with an empty chapter',
      '<h1>Uno</h1><p>a</p><h1>Fin</h1>',
      [
        ['Uno', '<p>a</p>'],
        ['Fin', '<p></p>'],
      ],
    ],
    ['an empty heading is "Sin título"', '<h1> </h1><p>a</p>', [['Sin título', '<p>a</p>']]],
    [
      'a heading only inside a table switches mode but splits nothing',
      '<table><tr><td><h1>T</h1></td></tr></table><p>Capítulo 1</p><p>x</p>',
      [
        [
          'Documento',
          '<table><tbody><tr><td><h1>T</h1></td></tr></tbody></table><p>Capítulo 1</p><p>x</p>',
        ],
      ],
    ],
    [
      'without headings, chapter paragraphs split in any letter case and accent',
      '<p>Intro</p><p>CAPÍTULO 1</p><p>a</p><p>  Chapter 2: Storm</p><p>b</p><p>capitulo tres</p><p>c</p>',
      [
        ['Documento', '<p>Intro</p>'],
        ['CAPÍTULO 1', '<p>a</p>'],
        ['Chapter 2: Storm', '<p>b</p>'],
        ['capitulo tres', '<p>c</p>'],
      ],
    ],
    [
      'a word that only starts with "Chapter" does not split',
      '<p>Chapters of my life</p><p>Capitulos</p>',
      [['Documento', '<p>Chapters of my life</p><p>Capitulos</p>']],
    ],
    [
      'a chapter paragraph inside a list is not a separator',
      '<ul><li>Chapter 1</li></ul><p>x</p>',
      [['Documento', '<ul><li>Chapter 1</li></ul><p>x</p>']],
    ],
    [
      'the last separator always gives a chapter',
      '<p>Chapter 1</p><p>Chapter 2</p>',
      [['Chapter 2', '<p></p>']],
    ],
    ['an empty document is one empty chapter', '', [['Documento', '<p></p>']]],
  ])('%s', (_, html, expected) => {
    expect(splitChapters(html).map((c) => [c.title, c.content])).toEqual(expected);
  });

  it('never runs what it parses', () => {
    const hit = { count: 0 };
    (globalThis as unknown as { __hit: typeof hit }).__hit = hit;
    splitChapters('<h1>A</h1><img src="x" onerror="__hit.count++"><script>__hit.count++</script>');
    expect(hit.count).toBe(0);
  });
});
