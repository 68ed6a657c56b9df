import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import type { CanvasController, CanvasState } from '../canvas/controller';
import { createCanvasEvents } from '../canvas/controller/events';
import { withTitleHeading } from '../editor';
import type { ChapterRecord } from '../records';
import { countWords } from '../words';
import { createTallyLogger } from './tallies';
import { wordLogger, wordLoggingPlugin } from './wordLogging';

const chapter = (id: string, content: string): ChapterRecord => ({
  id,
  project_id: 'p1',
  title: id,
  content,
  notes: '',
  order_index: 0,
  created_at: '',
});

function setup() {
  const marks: Record<string, number> = {};
  const sent: [string, number][] = [];
  const logger = createTallyLogger({
    insert: async (row) => {
      sent.push([row.chapterId ?? '', row.words]);
      return { error: null };
    },
    marks: { read: () => ({ ...marks }), write: (m) => Object.assign(marks, m) },
  });
  const store = createStore<Pick<CanvasState, 'chapters'>>(() => ({
    chapters: [chapter('c1', '<p>one two three</p>')],
  }));
  const events = createCanvasEvents();
  const controller = {
    projectId: 'p1',
    userId: 'u1',
    store,
    events,
  } as unknown as CanvasController;
  const stop = wordLoggingPlugin(logger)(controller);
  return { marks, sent, store, events, stop, logger };
}

describe('word logging on the canvas', () => {
  it('counts typed gains only: loaded, restored and replaced text never counts', async () => {
    const { sent, store, events, logger } = setup();
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 5, shared: false });
    // A restore brings 40 words; typing one more logs one.
    events.emit('chapterReplaced', { chapterId: 'c1', html: '', words: () => 40 });
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 41, shared: false });
    // A chapter arriving in the list (an import) is seeded, not logged.
    store.setState({ chapters: [...store.getState().chapters, chapter('c2', '<p>a b c d</p>')] });
    events.emit('chapterEdited', { chapterId: 'c2', text: '', words: () => 4, shared: false });
    await logger.flush();
    // 3 loaded words, typed up to 5: 2; then 40 restored and one typed: 1.
    expect(sent).toEqual([['c1', 3]]);
  });

  it('leaving the chapter, hiding the window or closing the project sends the tallies', async () => {
    for (const leave of ['chapterOpened', 'windowHidden', 'projectLeft'] as const) {
      const { sent, events } = setup();
      events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 9, shared: false });
      if (leave === 'chapterOpened') {
        events.emit(leave, { chapterId: 'c2', previousId: 'c1', html: '' });
      } else if (leave === 'windowHidden') {
        events.emit(leave, {});
      } else {
        events.emit(leave, { projectId: 'p1' });
      }
      await vi.waitFor(() => expect(sent).toEqual([['c1', 6]]));
    }
  });

  it('counts a shared chapter by what the cloud stored, net of other writers', async () => {
    const { sent, events, logger } = setup();
    // Typed to 6 (3 loaded): nothing counts until the cloud has it.
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 6, shared: true });
    await logger.flush();
    expect(sent).toEqual([]);
    events.emit('chapterStored', { chapterId: 'c1', words: () => 6 });
    // A co-writer adds 20 words, then deletes 4 of the loaded ones; this
    // writer types 2 more, which the cloud stores.
    events.emit('chapterMerged', { chapterId: 'c1', delta: 20 });
    events.emit('chapterMerged', { chapterId: 'c1', delta: -4 });
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 24, shared: true });
    events.emit('chapterStored', { chapterId: 'c1', words: () => 24 });
    // Words typed after a refusal are never stored, so never counted.
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 30, shared: true });
    await logger.flush();
    expect(sent).toEqual([['c1', 5]]);
  });

  it('stops listening when the canvas closes', async () => {
    const { sent, events, stop, logger } = setup();
    if (stop) stop();
    events.emit('chapterEdited', { chapterId: 'c1', text: '', words: () => 50, shared: false });
    await logger.flush();
    expect(sent).toEqual([]);
  });
});

describe('word logging over a local storage that fails', () => {
  afterEach(() => {
    vi.restoreAllMocks();
    localStorage.clear();
  });

  /** The interface's own logger and marks, sending to a cloud that keeps what it is given. */
  function wired() {
    const stored: { chapter_id: unknown; words_added: unknown }[] = [];
    const cloud = {
      auth: { getSession: async () => ({ data: { session: { user: { id: 'u1' } } } }) },
      from: () => ({
        insert: async (row: { chapter_id: unknown; words_added: unknown }) => {
          stored.push(row);
          return { error: null };
        },
      }),
    } as unknown as SupabaseClient;
    const logger = wordLogger(cloud);
    const content = `<p>${'word '.repeat(5000)}</p>`;
    const store = createStore<Pick<CanvasState, 'chapters'>>(() => ({
      chapters: [chapter('c1', content)],
    }));
    const events = createCanvasEvents();
    const controller = {
      projectId: 'p1',
      userId: 'u1',
      store,
      events,
    } as unknown as CanvasController;
    const stop = wordLoggingPlugin(logger)(controller);
    const loaded = countWords(withTitleHeading(content, 'c1'));
    return { stored, logger, events, stop, loaded };
  }

  it.each([
    { name: 'a working storage', reads: true, writes: true, logged: 3 },
    // Nothing tells typed words from the loaded chapter: better none than 15,006.
    { name: 'a storage that cannot be read', reads: false, writes: true, logged: 0 },
    // Full: the marks live on in memory, so each gain counts once.
    { name: 'a storage that refuses writes', reads: true, writes: false, logged: 3 },
    { name: 'a storage that does neither', reads: false, writes: false, logged: 0 },
  ])('three words typed into a 5,000-word chapter on $name log $logged', async (c) => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    if (!c.reads)
      vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
        throw new DOMException('blocked', 'SecurityError');
      });
    if (!c.writes)
      vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
        throw new DOMException('full', 'QuotaExceededError');
      });
    const { stored, logger, events, stop, loaded } = wired();
    for (let typed = 1; typed <= 3; typed += 1)
      events.emit('chapterEdited', {
        chapterId: 'c1',
        text: '',
        words: () => loaded + typed,
        shared: false,
      });
    await logger.flush();
    stop?.();
    logger.dispose();
    expect(stored.reduce((sum, row) => sum + Number(row.words_added), 0)).toBe(c.logged);
  });
});
