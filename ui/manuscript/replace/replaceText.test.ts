import { beforeEach, describe, expect, it, vi } from 'vitest';
import { saveChapterContent, type ChapterRecord } from '../records';
import { titleFromContent } from '../editor';
import { fakeClient, type RecordedCall } from '../records/testing/fakeClient';
import {
  applyReplacement,
  countInDocument,
  parseChapter,
  replaceInChapter,
  type ReplaceScope,
} from './replaceText';

beforeEach(() => {
  vi.restoreAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});

describe('counting', () => {
  it.each<[string, string, string, number]>([
    [
      'plain and bold in one paragraph both count',
      '<p>Ana met <strong>Ana</strong>.</p>',
      'Ana',
      2,
    ],
    [
      'a match across a formatting boundary is not found',
      '<p>Maria <em>Antonia</em></p>',
      'Maria Antonia',
      0,
    ],
    ['case matters', '<p>ana Ana ANA</p>', 'Ana', 1],
    ['no overlaps, left to right', '<p>aaaa</p>', 'aa', 2],
    ['the find text is trimmed', '<p>the sea, the sky</p>', '  the ', 2],
    ['blank finds nothing', '<p>a b</p>', '   ', 0],
    ['empty content is one empty paragraph', '', 'a', 0],
    [
      'tag names and attributes are not text',
      '<p><a href="https://strong.test">x</a></p>',
      'strong',
      0,
    ],
    ['entities are searched as the characters they stand for', '<p>Tom &amp; Jerry</p>', '&', 1],
    ['the title heading is searched too', '<h1>Ana</h1><p>Ana</p>', 'Ana', 2],
    ['old page wrappers are unwrapped', '<div data-type="page"><p>Ana</p></div>', 'Ana', 1],
    ['a line break splits the text', '<p>Ana<br>Maria</p>', 'AnaMaria', 0],
  ])('%s', (_, html, find, expected) => {
    expect(countInDocument(parseChapter(html), find)).toBe(expected);
  });
});

describe('replacing in one chapter', () => {
  it.each<[string, string, string, string, string | null]>([
    [
      'keeps each occurrence in its own formatting',
      '<p>Ana met <strong>Ana</strong>.</p>',
      'Ana',
      'Eva',
      '<p>Eva met <strong>Eva</strong>.</p>',
    ],
    [
      'markup characters are written as text',
      '<p>Ana</p>',
      'Ana',
      '<b>Eva</b> & co',
      '<p>&lt;b&gt;Eva&lt;/b&gt; &amp; co</p>',
    ],
    ['the replacement is not trimmed', '<p>a-b</p>', '-', ' - ', '<p>a - b</p>'],
    [
      'an empty replacement removes the text and its formatting',
      '<p>x<em>Ana</em>y</p>',
      'Ana',
      '',
      '<p>xy</p>',
    ],
    ['no match leaves the chapter alone', '<p>Ana</p>', 'Eva', 'X', null],
    ['a replacement equal to the text changes nothing', '<p>Ana</p>', 'Ana', 'Ana', null],
    [
      'a script in the stored text cannot survive the rewrite',
      '<p>Ana</p><script>alert(1)</script>',
      'Ana',
      'Eva',
      '<p>Eva</p>',
    ],
  ])('%s', (_, html, find, replacement, expected) => {
    expect(replaceInChapter('c1', html, find, replacement)?.html ?? null).toBe(expected);
  });

  it('reads the title from the new heading', () => {
    const change = replaceInChapter('c1', '<h1>Ana returns</h1><p>Ana</p>', 'Ana', 'Eva');
    expect(change).toMatchObject({ occurrences: 2, title: 'Eva returns' });
  });
});

const chapter = (id: string, title: string, content: string): ChapterRecord => ({
  id,
  project_id: 'p1',
  title,
  content,
  notes: '',
  order_index: Number(id.slice(1)),
  created_at: '2026-01-01T00:00:00Z',
});

const CHAPTERS = [
  chapter('c1', 'One', '<h1>One</h1><p>Ana sails.</p>'),
  chapter('c2', 'Two', '<h1>Two</h1><p>No one here.</p>'),
  chapter('c3', 'Ana', '<h1>Ana</h1><p>Ana and <strong>Ana</strong>.</p>'),
];

function request(scope: ReplaceScope, respond?: (call: RecordedCall) => object) {
  const fake = fakeClient(respond as never);
  return {
    fake,
    run: (find = 'Ana', openHtml = '<h1>One</h1><p>Ana sails. Ana typed just now.</p>') =>
      applyReplacement({
        write: (chapterId, html) =>
          saveChapterContent(fake.client, chapterId, html, titleFromContent(html)),
        chapters: CHAPTERS,
        openChapterId: 'c1',
        openHtml,
        scope,
        find,
        replacement: 'Eva',
      }),
  };
}

describe('applying', () => {
  it('all chapters: writes only the changed ones, the open one from the editor, with titles', async () => {
    const { fake, run } = request('all');
    const outcome = await run();
    const writes = fake.calls.map((call) => ({
      id: call.filters.find((f) => f.column === 'id')?.value,
      values: call.values,
    }));
    expect(writes).toEqual([
      {
        id: 'c1',
        values: { content: '<h1>One</h1><p>Eva sails. Eva typed just now.</p>', title: 'One' },
      },
      {
        id: 'c3',
        values: {
          content: '<h1>Eva</h1><p>Eva and <strong>Eva</strong>.</p>',
          title: 'Eva',
        },
      },
    ]);
    expect(fake.calls.every((call) => call.table === 'chapters' && call.action === 'update')).toBe(
      true,
    );
    expect(outcome).toMatchObject({ kind: 'replaced', openChanged: true, count: 2 });
    if (outcome.kind !== 'replaced') throw new Error('not replaced');
    expect(outcome.chapters.map((c) => [c.id, c.title])).toEqual([
      ['c1', 'One'],
      ['c2', 'Two'],
      ['c3', 'Eva'],
    ]);
    expect(outcome.chapters[1]).toBe(CHAPTERS[1]);
  });

  it('the selected chapter only: other chapters are neither searched nor written', async () => {
    const { fake, run } = request('current');
    const outcome = await run('Ana', '<h1>One</h1><p>Nothing</p>');
    expect(outcome).toEqual({ kind: 'no-matches' });
    expect(fake.calls).toEqual([]);
  });

  it('an empty find text asks for one and writes nothing', async () => {
    const { fake, run } = request('all');
    expect(await run('  ')).toEqual({ kind: 'empty-find' });
    expect(fake.calls).toEqual([]);
  });

  it.each([
    ['a refusal of one write', () => ({ error: { message: 'denied', code: '42501' } })],
    [
      'a broken connection',
      () => {
        throw new Error('fetch failed');
      },
    ],
  ])('%s fails the whole replacement, though every write was sent', async (_, failure) => {
    let calls = 0;
    const { fake, run } = request('all', (call) => {
      calls += 1;
      return calls === 2 ? failure() : { data: { id: call.filters[0]?.value } };
    });
    expect(await run()).toEqual({ kind: 'failed' });
    expect(fake.calls).toHaveLength(2);
  });
});
