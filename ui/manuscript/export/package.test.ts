import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { buildManuscript, NoChaptersError } from './exportManuscript';
import { listIndent } from './pack';

it('indents list levels by 0.35 inch each', () => {
  expect(Array.from({ length: 9 }, (_, level) => listIndent(level))).toEqual([
    504, 1008, 1512, 2016, 2520, 3024, 3527, 4032, 4536,
  ]);
});

async function parts(chapters: string[], settings = {}) {
  const files = unzipSync(
    await buildManuscript(
      chapters.map((content) => ({ content })),
      settings,
    ),
  );
  const text = (name: string) => strFromU8(files[name]!);
  return {
    document: text('word/document.xml'),
    styles: text('word/styles.xml'),
    numbering: text('word/numbering.xml'),
    settings: text('word/settings.xml'),
    core: text('docProps/core.xml'),
  };
}

const count = (text: string, pattern: RegExp) => [...text.matchAll(pattern)].length;

describe('the exported package', () => {
  it('puts a page break before every chapter but the first', async () => {
    const { document } = await parts(['<h1>A</h1>', '<h1>B</h1>', '<h1>C</h1>']);
    expect(count(document, /<w:br w:type="page"\/>/g)).toBe(2);
    expect(document.indexOf('>A<')).toBeLessThan(document.indexOf('w:type="page"'));
  });

  it('states the defaults in the styles part and the page in the section', async () => {
    const { styles, document, settings, core } = await parts(['<p>x</p>'], {
      indentEnabled: true,
      indentValue: 1.25,
    });
    const defaults = /<w:docDefaults>.*<\/w:docDefaults>/s.exec(styles)![0];
    expect(defaults).toContain(
      '<w:rFonts w:ascii="EB Garamond" w:cs="EB Garamond" w:eastAsia="EB Garamond" w:hAnsi="EB Garamond"/>',
    );
    expect(defaults).toContain('<w:sz w:val="36"/>');
    expect(defaults).toContain('<w:szCs w:val="36"/>');
    expect(defaults).toContain('<w:jc w:val="both"/>');
    expect(defaults).toMatch(/<w:spacing [^>]*w:line="360"/);
    expect(defaults).toMatch(/<w:spacing [^>]*w:lineRule="auto"/);
    expect(defaults).toMatch(/<w:ind w:firstLine="709"\/>/);
    expect(document).toMatch(/<w:pgSz w:w="11906" w:h="16838" w:orient="portrait"\/>/);
    expect(document).toMatch(
      /<w:pgMar w:top="1701" w:right="1134" w:bottom="1701" w:left="1701" w:header="708" w:footer="708" w:gutter="0"\/>/,
    );
    expect(document).toContain('w:linePitch="360"');
    // An on/off element without a value is on.
    expect(settings).toMatch(/<w:updateFields(?: w:val="(?:true|1|on)")?\/>/);
    expect(core).toContain('<dc:creator>Un-named</dc:creator>');
    expect(core).toContain('<cp:lastModifiedBy>Un-named</cp:lastModifiedBy>');
    expect(core).toContain('<cp:revision>1</cp:revision>');
  });

  it('defines both list references with nine levels and their indents', async () => {
    const { numbering } = await parts(['<p>x</p>']);
    for (const [left, text] of [
      [504, '•'],
      [3527, '•'],
      [4536, '▪'],
      [504, '%1.'],
      [4536, '%9.'],
    ] as const) {
      expect(numbering).toMatch(
        new RegExp(`<w:lvlText w:val="${text}"/>.*?<w:ind w:left="${left}" w:hanging="316"/>`, 's'),
      );
    }
  });

  it('numbers ordered lists of different chapters as one list', async () => {
    const { document } = await parts([
      '<ol><li><p>a</p></li><li><p>b</p></li><li><p>c</p></li></ol>',
      '<ol><li><p>d</p></li><li><p>e</p></li></ol>',
    ]);
    const numIds = [...document.matchAll(/<w:numId w:val="(\d+)"\/>/g)].map((m) => m[1]);
    expect(numIds).toHaveLength(5);
    expect(new Set(numIds).size).toBe(1);
  });

  it('shades code and draws the rule as a bottom border', async () => {
    const { document } = await parts(['<pre><code>x</code></pre><hr>']);
    expect(document).toMatch(/<w:shd [^>]*w:fill="F4F4F5"/);
    expect(document).toMatch(/<w:rFonts w:ascii="Consolas"/);
    expect(document).toMatch(/<w:bottom w:val="single" w:color="999999" w:sz="6" w:space="1"\/>/);
    expect(document).toMatch(/<w:spacing w:after="160" w:before="160" w:line="360"/);
  });

  it('refuses a project without chapters', async () => {
    await expect(buildManuscript([], {})).rejects.toBeInstanceOf(NoChaptersError);
  });
});
