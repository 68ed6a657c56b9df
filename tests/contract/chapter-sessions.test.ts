// Shared chapter sessions as the interface runs them, two writers at once
// against the real cloud: their changes cross over live, two compactions
// racing each other keep every word, and a change kept locally while the
// cloud was out of reach arrives with the next opening.
// @vitest-environment jsdom
import * as Y from 'yjs';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import {
  createChapterSession,
  type ChapterSession,
} from '../../ui/manuscript/coediting/chapterSession';
import { memoryPendingStore, type PendingStore } from '../../ui/manuscript/coediting/pendingStore';
import { DOCUMENT_FIELD } from '../../ui/manuscript/coediting/document';
import { buildWorld, seed, type World, type Writer } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;
const sessions: ChapterSession[] = [];

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  for (const session of sessions) session.dispose();
  await cloud?.stop();
});

async function newChapter(content: string): Promise<string> {
  const row = await seed<{ id: string }>(w.service, 'chapters', {
    project_id: w.projectId,
    user_id: w.owner.id,
    title: 'Shared',
    content,
    order_index: 1,
  });
  return row.id;
}

function open(
  writer: Writer,
  chapterId: string,
  html: string,
  pending: PendingStore | null = null,
): ChapterSession {
  const session = createChapterSession({
    cloud: writer.client,
    chapterId,
    projectId: w.projectId,
    userId: writer.id,
    user: { name: writer.username, color: '#0369a1' },
    html,
    pending,
    canWrite: () => true,
  });
  sessions.push(session);
  return session;
}

/** Types at the start of the chapter's second block, as the editor binding would. */
function type(session: ChapterSession, text: string): void {
  const block = session.doc.getXmlFragment(DOCUMENT_FIELD).get(1) as Y.XmlElement;
  (block.get(0) as Y.XmlText).insert(0, text);
}

async function stored(chapterId: string) {
  const chapter = await w.service.from('chapters').select('content').eq('id', chapterId).single();
  return { content: (chapter.data as { content: string }).content };
}

const OLD = '<h1>Shared</h1><p>The tide.</p>';

describe('two writers in one chapter', () => {
  it('see each other live, and racing compactions keep every word of both', async () => {
    const chapterId = await newChapter(OLD);
    const ana = open(w.owner, chapterId, OLD);
    const bruno = open(w.editor, chapterId, OLD);
    await Promise.all([ana.ready, bruno.ready]);
    // Both started the old chapter from its HTML: it shows once.
    expect(ana.html()).toBe(OLD);

    type(ana, 'Ana one. ');
    type(bruno, 'Bruno one. ');
    await expect.poll(() => ana.html(), { timeout: 10_000 }).toContain('Bruno one.');
    await expect.poll(() => bruno.html(), { timeout: 10_000 }).toContain('Ana one.');

    // Each folds the document at the same moment, each from its own rev.
    type(ana, 'Ana two. ');
    type(bruno, 'Bruno two. ');
    const answers = await Promise.all([ana.persist(), bruno.persist()]);
    expect(answers.map((a) => a.error)).toEqual([null, null]);
    // A last fold by either, once both have heard everything, stores it all.
    await expect.poll(() => ana.html(), { timeout: 10_000 }).toContain('Bruno two.');
    expect((await ana.persist()).error).toBeNull();

    const after = await stored(chapterId);
    for (const words of ['Ana one.', 'Ana two.', 'Bruno one.', 'Bruno two.', 'The tide.']) {
      expect(after.content).toContain(words);
    }
    expect(after.content.match(/The tide\./g)).toHaveLength(1);
    await expect.poll(() => bruno.html(), { timeout: 10_000 }).toBe(ana.html());
    // A third opening, from what is stored, shows the same text.
    const cora = open(w.owner, chapterId, OLD);
    await cora.ready;
    expect(cora.html()).toBe(ana.html());
  });

  it('keeps a change made while the cloud refused it locally, and sends it with the next opening', async () => {
    const chapterId = await newChapter(OLD);
    const pending = memoryPendingStore();
    const first = open(w.editor, chapterId, OLD, pending);
    await first.ready;
    // The cloud stops taking this writer's changes (here: a session that
    // speaks for someone outside the project), then takes them again.
    const lapsed = w.editor.client;
    const signedOut = { ...w.editor, client: w.stranger.client };
    first.dispose();

    const offline = open(signedOut, chapterId, OLD, pending);
    await offline.ready;
    type(offline, 'Kept here. ');
    await expect.poll(() => pending.size()).toBe(1);
    expect((await offline.persist()).error).not.toBeNull();
    offline.dispose();
    expect((await stored(chapterId)).content).not.toContain('Kept here.');

    const back = open({ ...w.editor, client: lapsed }, chapterId, OLD, pending);
    await back.ready;
    expect(back.html()).toContain('Kept here.');
    expect((await back.persist()).error).toBeNull();
    expect((await stored(chapterId)).content).toContain('Kept here.');
    expect(pending.size()).toBe(0);
  });
});
