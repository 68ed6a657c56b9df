import { describe, expect, it, vi } from 'vitest';
import { createStore } from 'zustand/vanilla';
import type { CanvasController, CanvasState } from '../canvas/controller';
import { createCanvasEvents } from '../canvas/controller/events';
import type { ChapterRecord } from '../records';
import { createTallyLogger } from './tallies';
import { wordLoggingPlugin } from './wordLogging';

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
