import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { documentHtmlOf, DOCUMENT_FIELD, seedUpdate } from './document';
import { fromBase64, packState, toBase64, unpackState } from './encoding';

const OLD_CHAPTER =
  '<h1>The Harbour</h1><p>Rain on the <strong>slate</strong> roofs.</p><p>Then quiet.</p>';

function docFrom(...updates: Uint8Array[]): Y.Doc {
  const doc = new Y.Doc();
  for (const update of updates) Y.applyUpdate(doc, update);
  return doc;
}

/** Types text at the start of the paragraph at `block`, as the editor binding would. */
function typeInto(doc: Y.Doc, block: number, text: string): void {
  const paragraph = doc.getXmlFragment(DOCUMENT_FIELD).get(block) as Y.XmlElement;
  (paragraph.get(0) as Y.XmlText).insert(0, text);
}

describe('a chapter as a shared document', () => {
  it('reads back the stored HTML it was started from', () => {
    expect(documentHtmlOf(docFrom(seedUpdate(OLD_CHAPTER)))).toBe(OLD_CHAPTER);
  });

  it('starts identically on two machines, so two openings hold the text once', () => {
    const a = docFrom(seedUpdate(OLD_CHAPTER));
    const b = docFrom(seedUpdate(OLD_CHAPTER));
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b));
    expect(documentHtmlOf(a)).toBe(OLD_CHAPTER);
  });

  it('starts different text under a different id, so a rewritten chapter never passes for the old one', () => {
    const idOf = (html: string) => Y.decodeUpdate(seedUpdate(html)).structs[0]?.id.client;
    expect(idOf('<p>Other</p>')).not.toBe(idOf(OLD_CHAPTER));
    expect(idOf(OLD_CHAPTER)).toBe(idOf(OLD_CHAPTER));
  });

  it('keeps every character of two writers typing into the same paragraph at once', () => {
    const seed = seedUpdate(OLD_CHAPTER);
    const a = docFrom(seed);
    const b = docFrom(seed);
    const before = Y.encodeStateVector(a);
    typeInto(a, 1, 'Ana wrote this. ');
    typeInto(b, 1, 'Bruno wrote that. ');
    // Each side's change crosses over in whatever order the network gives.
    Y.applyUpdate(b, Y.encodeStateAsUpdate(a, before));
    Y.applyUpdate(a, Y.encodeStateAsUpdate(b, before));
    const html = documentHtmlOf(a);
    expect(html).toBe(documentHtmlOf(b));
    expect(html).toContain('Ana wrote this. ');
    expect(html).toContain('Bruno wrote that. ');
    expect(html).toContain('Rain on the <strong>slate</strong> roofs.');
  });

  it('rebuilds the same text from a stored state and changes applied twice or out of order', () => {
    const seed = seedUpdate(OLD_CHAPTER);
    const writer = docFrom(seed);
    const changes: Uint8Array[] = [];
    writer.on('update', (u: Uint8Array) => changes.push(u));
    typeInto(writer, 2, 'One. ');
    typeInto(writer, 2, 'Two. ');
    const late = docFrom(seed, ...[...changes].reverse(), ...changes);
    expect(documentHtmlOf(late)).toBe(documentHtmlOf(writer));
    const stored = toBase64(Y.encodeStateAsUpdate(writer));
    expect(documentHtmlOf(docFrom(fromBase64(stored) ?? new Uint8Array()))).toBe(
      documentHtmlOf(writer),
    );
  });
});

describe('base64 of document changes', () => {
  it.each([
    ['empty', new Uint8Array()],
    ['every byte value', Uint8Array.from({ length: 256 }, (_, i) => i)],
    ['longer than one chunk', Uint8Array.from({ length: 70_000 }, (_, i) => (i * 7) % 256)],
  ])('round-trips %s', (_name, bytes) => {
    expect(fromBase64(toBase64(bytes))).toEqual(bytes);
  });

  it('answers null for text that is not base64', () => {
    expect(fromBase64('not base64!')).toBeNull();
  });
});

describe('a stored document state', () => {
  it('is packed smaller than its plain base64 and reads back whole', async () => {
    const doc = docFrom(seedUpdate(OLD_CHAPTER.repeat(50)));
    const state = Y.encodeStateAsUpdate(doc);
    const packed = await packState(state);
    expect(packed.length).toBeLessThan(toBase64(state).length / 2);
    expect(await unpackState(packed)).toEqual(state);
  });

  it('reads a state stored unpacked, and answers null for a damaged one', async () => {
    const state = seedUpdate(OLD_CHAPTER);
    expect(await unpackState(toBase64(state))).toEqual(state);
    expect(await unpackState('z:' + toBase64(Uint8Array.from([1, 2, 3, 4])))).toBeNull();
  });
});
