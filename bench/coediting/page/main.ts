// The size a shared chapter takes once stored, and what opening it costs.
//
// The chapter is started the way the application starts a chapter that has
// no shared document yet (seedUpdate), then a writer's hour of editing is
// played through a real chapter editor bound to the document, so the
// document holds exactly what the editor binding writes for those edits
// (including what its undo history keeps alive). Its state is then encoded
// as the compaction stores it. Opening is timed both ways in this page: the
// stored state decoded, applied and turned into the editor's document, as
// the application opens a shared chapter, against the chapter's HTML parsed
// into the editor's document, as a chapter was opened before it was shared.
import { createDocument, Editor } from '@tiptap/core';
import Collaboration from '@tiptap/extension-collaboration';
import type { Node as DocNode } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { chapterExtensions } from '../../../ui/manuscript/editor';
import {
  chapterSchema,
  documentHtmlOf,
  documentNode,
  DOCUMENT_FIELD,
  seedUpdate,
} from '../../../ui/manuscript/coediting/document';
import { packState, toBase64, unpackState } from '../../../ui/manuscript/coediting/encoding';
import { random, WORDS } from '../../support/prose';

export interface Played {
  edits: { insert: number; remove: number; split: number };
  playMs: number;
  /** Bytes of the HTML the chapter started from. */
  htmlBefore: number;
  /** Bytes of the HTML the edited chapter is stored as (chapters.content). */
  htmlAfter: number;
  /** Characters of the base64 state right after seeding, before any edit. */
  seeded: number;
  /** Characters of the packed state the writer's session stores after the hour. */
  stored: number;
  /** The same state as plain base64, not deflated. */
  storedPlain: number;
  /** The same state's bytes before base64. */
  storedBinary: number;
  /** The same state in Yjs's second encoding, as base64: what a switch of encoding would give. */
  storedV2: number;
  /** The same document stored again by a session that opened it afresh. */
  restored: number;
  words: { before: number; after: number };
}

export interface Opening {
  total: number;
  /** Blocks of the document opened: both ways must give the same. */
  blocks: number;
  /** For the stored state: unpacking (base64, inflating), applying the update, building the editor's document. */
  parts: number[];
}

declare global {
  interface Window {
    coediting: {
      play(html: string, edits: number, seed: number): Promise<Played>;
      openStored(): Promise<Opening>;
      openHtml(): Opening;
      sameDocument(): Promise<string | null>;
    };
  }
}

const bytes = (text: string) => new TextEncoder().encode(text).length;
const wordCount = (node: DocNode) =>
  node.textBetween(0, node.content.size, ' ', ' ').split(/\s+/).filter(Boolean).length;

/** Positions of the spaces in a block's text, where a word can go or a paragraph can break. */
function spaces(text: string): number[] {
  const found: number[] = [];
  for (let i = text.indexOf(' '); i !== -1; i = text.indexOf(' ', i + 1)) found.push(i);
  return found;
}

let stored = '';
let storedHtml = '';

async function play(html: string, edits: number, seed: number): Promise<Played> {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, seedUpdate(html));
  const seeded = toBase64(Y.encodeStateAsUpdate(doc)).length;
  const editor = new Editor({
    element: document.querySelector<HTMLElement>('#editor'),
    extensions: chapterExtensions({
      shared: [Collaboration.configure({ document: doc, field: DOCUMENT_FIELD })],
    }),
  });
  const before = editor.state.doc;
  if (before.textContent !== createDocument(html, chapterSchema()).textContent) {
    throw new Error('the editor bound to the seeded document does not show the chapter');
  }

  const next = random(seed);
  const pick = <T>(list: readonly T[]): T => list[Math.floor(next() * list.length)]!;
  const count = { insert: 0, remove: 0, split: 0 };
  const t0 = performance.now();
  for (let done = 0; done < edits; done += 1) {
    const { state } = editor;
    // Any paragraph but the title heading, and any spot in it: edits are spread
    // through the whole chapter, never piled up where the last one was.
    const index = 1 + Math.floor(next() * (state.doc.childCount - 1));
    let start = 1;
    for (let i = 0; i < index; i += 1) start += state.doc.child(i).nodeSize;
    const text = state.doc.child(index).textContent;
    const gaps = spaces(text);
    const roll = next();
    const tr = state.tr;
    if (roll < 0.02 && gaps.length > 8) {
      // A paragraph broken in two, after one of its words.
      tr.split(start + pick(gaps.slice(2, -2)) + 1);
      count.split += 1;
    } else if (roll < 0.22 && text.length > 12) {
      // A few characters taken out (a typo, a word shortened).
      const length = 1 + Math.floor(next() * 4);
      const from = Math.floor(next() * (text.length - length));
      tr.delete(start + from, start + from + length);
      count.remove += 1;
    } else {
      // A word put in after a space, or at the paragraph's end.
      const at = gaps.length > 0 ? pick(gaps) + 1 : text.length;
      tr.insertText(`${pick(WORDS)} `, start + at);
      count.insert += 1;
    }
    editor.view.dispatch(tr);
  }
  const playMs = performance.now() - t0;

  // What the compaction writes: the document's state and the HTML derived from it.
  const state = Y.encodeStateAsUpdate(doc);
  stored = await packState(state);
  const plain = toBase64(state).length;
  const storedV2 = toBase64(Y.encodeStateAsUpdateV2(doc)).length;
  storedHtml = documentHtmlOf(doc);
  if (editor.state.doc.textContent !== documentNode(doc).textContent) {
    throw new Error('the shared document lost track of the editor during the edits');
  }
  const after = editor.state.doc;
  editor.destroy();
  doc.destroy();

  const fresh = new Y.Doc();
  Y.applyUpdate(fresh, (await unpackState(stored))!);
  const restored = (await packState(Y.encodeStateAsUpdate(fresh))).length;
  fresh.destroy();

  return {
    edits: count,
    playMs,
    htmlBefore: bytes(html),
    htmlAfter: bytes(storedHtml),
    seeded,
    stored: stored.length,
    storedPlain: plain,
    storedBinary: state.length,
    storedV2,
    restored,
    words: { before: wordCount(before), after: wordCount(after) },
  };
}

async function openStored(): Promise<Opening> {
  const t0 = performance.now();
  const update = await unpackState(stored);
  if (!update) throw new Error('the stored state does not unpack');
  const t1 = performance.now();
  const doc = new Y.Doc();
  Y.applyUpdate(doc, update);
  const t2 = performance.now();
  const opened = documentNode(doc);
  const t3 = performance.now();
  doc.destroy();
  return { total: t3 - t0, blocks: opened.childCount, parts: [t1 - t0, t2 - t1, t3 - t2] };
}

function openHtml(): Opening {
  const t0 = performance.now();
  const opened = createDocument(storedHtml, chapterSchema());
  const total = performance.now() - t0;
  return { total, blocks: opened.childCount, parts: [] };
}

/** Null when both ways of opening give the same document; otherwise what differs. */
async function sameDocument(): Promise<string | null> {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, (await unpackState(stored))!);
  const fromState = documentNode(doc);
  doc.destroy();
  const fromHtml = createDocument(storedHtml, chapterSchema());
  if (fromState.eq(fromHtml)) return null;
  const at = fromState.content.findDiffStart(fromHtml.content);
  return `the documents differ from position ${at ?? '?'} (blocks: ${fromState.childCount} vs ${fromHtml.childCount})`;
}

window.coediting = { play, openStored, openHtml, sameDocument };
