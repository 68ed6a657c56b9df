import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { chapterParagraphs, pageBreakParagraph } from './blocks';
import { bodyContext, pageGeometry } from './bodyContext';
import { packManuscript, type PackRequest } from './pack';
import { runPackJob, type PackAnswer } from './packJob';
import { packOffThread, type PackWorker } from './packOffThread';

const settings = { indentEnabled: true, indentValue: 1.25, pageSize: 'A5' } as const;
const ctx = bodyContext(settings);
const request: PackRequest = {
  paragraphs: [
    ...chapterParagraphs(
      '<h1>Uno</h1><p><span data-drop-cap="">É</span>rase <em>una</em> vez.</p>' +
        '<ul><li><p>viento</p><ul><li><p>lluvia</p></li></ul></li></ul>',
      ctx,
    ),
    pageBreakParagraph(),
    ...chapterParagraphs(
      '<h1>Dos</h1><ol><li><p>uno</p></li></ol><hr><p><strong>Fin</strong></p>',
      ctx,
    ),
  ],
  ctx,
  page: pageGeometry(settings),
};

/**
 * Every part of the package as text. The creation and modification times in
 * the core properties are the moment of packing, so they are left out.
 */
function contents(bytes: Uint8Array): Record<string, string> {
  const files = unzipSync(bytes);
  return Object.fromEntries(
    Object.entries(files).map(([name, data]) => [
      name,
      strFromU8(data).replace(/<dcterms:(created|modified)[^>]*>[^<]*</g, '<dcterms:$1>'),
    ]),
  );
}

type Behaviour = 'answers' | 'fails to load' | 'answers with a failure' | 'throws on start';

/**
 * A stand-in for the worker that copies the request and the answer the way
 * the structured clone of postMessage does, so anything that would not
 * survive the crossing (a class instance, a function) shows here too.
 */
function fakeWorker(behaviour: Behaviour): { start: () => PackWorker; terminated: () => boolean } {
  let terminated = false;
  const listeners: Record<string, ((event: never) => void)[]> = {};
  const emit = (type: string, event: unknown) =>
    listeners[type]?.forEach((listener) => listener(event as never));
  const worker: PackWorker = {
    addEventListener(type: string, listener: (event: never) => void) {
      (listeners[type] ??= []).push(listener);
    },
    postMessage(sent) {
      const copy = structuredClone(sent);
      void (async () => {
        if (behaviour === 'fails to load') return emit('error', new Event('error'));
        const answer: PackAnswer =
          behaviour === 'answers'
            ? await runPackJob(copy)
            : { ok: false, message: 'out of memory' };
        emit('message', { data: structuredClone(answer) });
      })();
    },
    terminate() {
      terminated = true;
    },
  };
  return {
    start: () => {
      if (behaviour === 'throws on start') throw new Error('workers are not allowed here');
      return worker;
    },
    terminated: () => terminated,
  };
}

describe('packing off the page', () => {
  it.each<Behaviour>(['answers', 'fails to load', 'answers with a failure', 'throws on start'])(
    'gives the same package as packing on the page when the worker %s',
    async (behaviour) => {
      vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const expected = contents(await packManuscript(request));
      const worker = fakeWorker(behaviour);
      const bytes = await packOffThread(request, worker.start);
      expect(contents(bytes)).toEqual(expected);
      expect(Object.keys(expected)).toContain('word/numbering.xml');
      if (behaviour !== 'throws on start') expect(worker.terminated()).toBe(true);
    },
  );

  it('packs on the page where there are no workers', async () => {
    const bytes = await packOffThread(request, () => null);
    expect(contents(bytes)['word/document.xml']).toContain('>Fin<');
  });
});
