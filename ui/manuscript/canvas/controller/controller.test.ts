import { Editor } from '@tiptap/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { chapterExtensions, type EditorChange } from '../../editor';
import { countDocumentWords, countWords } from '../../words';
import { useEventContext } from '../../../community/access';
import { fakeClient, type FakeAnswer, type RecordedCall } from '../../records/testing/fakeClient';
import type { RecoveryStorage } from '../../saving';
import { recoveryKey } from '../../saving';
import {
  createCanvasController,
  SWITCH_WAIT_MS,
  type CanvasController,
  type CanvasFacts,
} from './controller';
import type { CanvasEventMap, CanvasEventName } from './events';

const FACTS: CanvasFacts = {
  editable: true,
  ended: false,
  mayCreateFirst: true,
  wordCap: null,
  chapterLimit: null,
  catalogueKey: '1|p1|',
};

const row = (id: string, title: string, content: string, order = 0) => ({
  id,
  project_id: 'p1',
  title,
  content,
  notes: '',
  order_index: order,
  created_at: '2026-01-01T00:00:00Z',
});

function memoryStorage(): RecoveryStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

interface Deferred {
  call: RecordedCall;
  resolve(answer: FakeAnswer): void;
}

/**
 * A cloud that holds the project's chapters like the server would: reads
 * answer at once, chapter updates wait until the test answers them (so every
 * ordering of saves can be staged), and an answered update changes the row.
 */
function cloudWith(
  initial: ReturnType<typeof row>[],
  project: Record<string, unknown> = { id: 'p1', user_id: 'u1', title: 'The Book', notes: 'notes' },
) {
  const rows = new Map(initial.map((r) => [r.id, { ...r }]));
  const updates: Deferred[] = [];
  const versions: string[] = [];
  let nextId = 1;
  const fake = fakeClient((call) => {
    const id = call.filters.find((f) => f.column === 'id')?.value as string | undefined;
    if (call.table === 'chapters' && call.action === 'select') {
      return { data: [...rows.values()] };
    }
    if (call.table === 'chapters' && call.action === 'insert') {
      const values = call.values as Record<string, unknown>;
      const created = row(`new${nextId++}`, String(values.title), '', Number(values.order_index));
      rows.set(created.id, created);
      return { data: created };
    }
    if (call.table === 'chapters' && call.action === 'update') {
      return new Promise<FakeAnswer>((resolve) =>
        updates.push({
          call,
          resolve: (answer) => {
            if (!answer.error && id && rows.has(id)) {
              Object.assign(rows.get(id)!, call.values as object);
            }
            resolve(answer.error ? answer : { data: { id } });
          },
        }),
      );
    }
    if (call.table === 'chapter_versions' && call.action === 'insert') {
      versions.push((call.values as { content: string }).content);
      return { data: null };
    }
    if (call.table === 'projects' && call.action === 'select') return { data: project };
    return { data: null };
  });
  const contentUpdates = () =>
    fake.calls
      .filter((c) => c.table === 'chapters' && c.action === 'update')
      .map((c) => (c.values as { content?: string }).content)
      .filter((c): c is string => c !== undefined);
  return { fake, rows, updates, versions, contentUpdates };
}

const change = (html: string): EditorChange => ({ doc: null as never, html: () => html });

const settle = () => vi.advanceTimersByTimeAsync(0);

let controllers: CanvasController[] = [];
const editors: Editor[] = [];

function open(
  initial = [
    row('c1', 'One', '<h1>One</h1><p>first</p>'),
    row('c2', 'Two', '<h1>Two</h1><p>second</p>', 1),
  ],
  storage = memoryStorage(),
  project?: Record<string, unknown>,
) {
  const cloud = cloudWith(initial, project);
  const controller = createCanvasController({
    cloud: cloud.fake.client,
    userId: 'u1',
    projectId: 'p1',
    t: (key) => key,
    storage,
    windowWidth: () => 1280,
    page: null,
  });
  controllers.push(controller);
  const heard: [CanvasEventName, unknown][] = [];
  for (const name of [
    'chapterOpened',
    'chapterLeft',
    'chapterDeleted',
    'chapterReplaced',
    'windowHidden',
    'projectLeft',
  ] as const) {
    controller.events.on(name, (payload: CanvasEventMap[typeof name]) =>
      heard.push([name, payload]),
    );
  }
  return { cloud, controller, storage, heard, state: controller.store.getState };
}

/** A real editor on the chapter the controller opened. */
function attachEditor(controller: CanvasController) {
  const editor = new Editor({
    extensions: chapterExtensions(),
    content: controller.store.getState().shownHtml,
  });
  editors.push(editor);
  controller.attachEditor(editor);
  return editor;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  useEventContext.setState({ context: null, pendingProjectId: 'p1', pendingUserId: 'u1' });
});
afterEach(() => {
  for (const c of controllers) c.dispose();
  for (const e of editors.splice(0)) e.destroy();
  controllers = [];
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('loading', () => {
  it('opens the first chapter, takes the project and hands the event context on', async () => {
    const { controller, state, heard } = open();
    controller.setFacts(FACTS);
    await settle();
    expect(state().loading).toBe(false);
    expect(state().chapters.map((c) => c.id)).toEqual(['c1', 'c2']);
    expect(state().openId).toBe('c1');
    expect(state().shownHtml).toBe('<h1>One</h1><p>first</p>');
    expect(state().projectTitle).toBe('The Book');
    // "<h1>Two</h1><p>second</p>" is one word by the word count rule: tags leave no space.
    expect(state().otherWords).toBe(1);
    expect(useEventContext.getState().context?.projectId).toBe('p1');
    expect(heard).toContainEqual([
      'chapterOpened',
      { chapterId: 'c1', previousId: null, html: '<h1>One</h1><p>first</p>' },
    ]);
  });

  it('seeds an empty project with its first chapter once, and only for those who may', async () => {
    const seeded = open([]);
    seeded.controller.setFacts(FACTS);
    await settle();
    expect(seeded.state().chapters.map((c) => c.title)).toEqual([
      'editor.default_first_chapter_title',
    ]);
    seeded.controller.setFacts({ ...FACTS, catalogueKey: 'changed' });
    await settle();
    expect(seeded.cloud.fake.calls.filter((c) => c.action === 'insert')).toHaveLength(1);

    const reader = open([]);
    reader.controller.setFacts({ ...FACTS, editable: false, mayCreateFirst: false });
    await settle();
    expect(reader.state().chapters).toEqual([]);
    expect(reader.cloud.fake.calls.some((c) => c.action === 'insert')).toBe(false);
  });

  it('loads again when the catalogue changes, keeping the open chapter and its editor', async () => {
    const { controller, state, cloud } = open();
    controller.setFacts(FACTS);
    await settle();
    await controller.selectChapter('c2');
    const remount = state().remount;
    cloud.rows.set('c3', row('c3', 'Three', '<p>new</p>', 2));
    controller.setFacts({ ...FACTS, catalogueKey: '1|p1,p9|' });
    await settle();
    expect(state().chapters.map((c) => c.id)).toEqual(['c1', 'c2', 'c3']);
    expect(state().openId).toBe('c2');
    expect(state().remount).toBe(remount);
    // Facts that do not touch the load (editability) load nothing again.
    const reads = cloud.fake.calls.length;
    controller.setFacts({ ...FACTS, catalogueKey: '1|p1,p9|', editable: false });
    await settle();
    expect(cloud.fake.calls.length).toBe(reads);
  });
});

describe('chapters imported behind the canvas', () => {
  it('are listed after the open chapter is saved, which stays open in a rebuilt editor', async () => {
    const { controller, cloud, state } = open();
    controller.setFacts(FACTS);
    await settle();
    await controller.selectChapter('c2');
    controller.editorChanged(change('<h1>Two</h1><p>typed before the import</p>'));
    cloud.rows.set('c3', row('c3', 'Imported', '<p>from a document</p>', 2));
    const remount = state().remount;
    const reloading = controller.reloadAfterImport();
    await settle();
    cloud.updates[0]!.resolve({});
    await reloading;
    expect(state().chapters.map((c) => c.id)).toEqual(['c1', 'c2', 'c3']);
    expect(state().openId).toBe('c2');
    expect(state().shownHtml).toBe('<h1>Two</h1><p>typed before the import</p>');
    expect(state().remount).toBeGreaterThan(remount);
  });
});

describe('switching chapters', () => {
  async function typedInFirst() {
    const opened = open();
    opened.controller.setFacts(FACTS);
    await settle();
    attachEditor(opened.controller);
    opened.controller.editorChanged(change('<h1>One</h1><p>first typed</p>'));
    return opened;
  }

  it('waits for the save of the chapter being left, then opens the next', async () => {
    const { controller, cloud, state, heard } = await typedInFirst();
    const switching = controller.selectChapter('c2');
    await settle();
    expect(state().openId).toBe('c1');
    cloud.updates[0]!.resolve({});
    await switching;
    expect(state().openId).toBe('c2');
    expect(heard.some(([name]) => name === 'chapterLeft')).toBe(true);
  });

  it('a refused save keeps the writer on the chapter', async () => {
    const { controller, cloud, state } = await typedInFirst();
    const switching = controller.selectChapter('c2');
    await settle();
    cloud.updates[0]!.resolve({ error: { message: 'denied', code: '42501' } });
    await switching;
    expect(state().openId).toBe('c1');
    expect(state().toast).toMatchObject({ text: 'editor.toast_save_error', tone: 'error' });
  });

  it('a save that hangs does not block the switch; the text waits in the local copy', async () => {
    const { controller, state, storage } = await typedInFirst();
    const switching = controller.selectChapter('c2');
    await vi.advanceTimersByTimeAsync(SWITCH_WAIT_MS);
    await switching;
    expect(state().openId).toBe('c2');
    expect(storage.data.get(recoveryKey('u1', 'c1'))).toContain('first typed');
    // Going back shows the text still on its way, not the stale record.
    const back = controller.selectChapter('c1');
    await vi.advanceTimersByTimeAsync(SWITCH_WAIT_MS);
    await back;
    expect(state().shownHtml).toBe('<h1>One</h1><p>first typed</p>');
  });
});

describe('restoring a version while an autosave of the old text is under way', () => {
  it('the restored text is written after the old one, so it is what stays', async () => {
    const { controller, cloud, state } = open();
    controller.setFacts(FACTS);
    await settle();
    const editor = attachEditor(controller);
    editor.commands.setContent('<h1>One</h1><p>old typing</p>');
    controller.editorChanged(change(editor.getHTML()));
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.updates).toHaveLength(1);
    const restoring = controller.restoreVersion({
      id: 'v1',
      chapter_id: 'c1',
      content: '<h1>One</h1><p>restored</p>',
      created_at: '2026-01-01T00:00:00Z',
    });
    await settle();
    // The backup is kept, but the restored text does not race the old save.
    expect(cloud.versions).toEqual(['<h1>One</h1><p>old typing</p>']);
    expect(cloud.updates).toHaveLength(1);
    cloud.updates[0]!.resolve({});
    await settle();
    cloud.updates[1]!.resolve({});
    await restoring;
    expect(cloud.contentUpdates()).toEqual([
      '<h1>One</h1><p>old typing</p>',
      '<h1>One</h1><p>restored</p>',
    ]);
    expect(cloud.rows.get('c1')?.content).toBe('<h1>One</h1><p>restored</p>');
    expect(state().chapters[0]?.content).toBe('<h1>One</h1><p>restored</p>');
    expect(state().shownHtml).toBe('<h1>One</h1><p>restored</p>');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.contentUpdates()).toHaveLength(2);
  });
});

describe('a replacement across chapters while a save is under way', () => {
  it('settles the saves first and then writes the replaced text last', async () => {
    const { controller, cloud, state } = open();
    controller.setFacts(FACTS);
    await settle();
    controller.editorChanged(change('<h1>One</h1><p>Ana typed</p>'));
    await vi.advanceTimersByTimeAsync(500);
    const settling = controller.settleSaves();
    await settle();
    cloud.updates[0]!.resolve({});
    const chapters = await settling;
    expect(chapters?.[0]?.content).toBe('<h1>One</h1><p>Ana typed</p>');
    const written = controller.writeReplaced('c1', '<h1>One</h1><p>Eva typed</p>');
    await settle();
    cloud.updates[1]!.resolve({});
    await expect(written).resolves.toEqual({ error: null });
    controller.replaceApplied({ updated: state().chapters, openChanged: true, count: 1 });
    expect(cloud.rows.get('c1')?.content).toBe('<h1>One</h1><p>Eva typed</p>');
    expect(state().shownHtml).toBe('<h1>One</h1><p>Eva typed</p>');
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.contentUpdates().at(-1)).toBe('<h1>One</h1><p>Eva typed</p>');
  });
});

describe('a recovered text', () => {
  it('is offered on opening, and once accepted the closing version keeps it', async () => {
    const storage = memoryStorage();
    storage.setItem(
      recoveryKey('u1', 'c1'),
      JSON.stringify({ chapterId: 'c1', html: '<h1>One</h1><p>lost words</p>', changedAt: 5 }),
    );
    const { controller, cloud, state } = open(undefined, storage);
    controller.setFacts(FACTS);
    await settle();
    expect(state().recovery?.html).toBe('<h1>One</h1><p>lost words</p>');
    attachEditor(controller);
    controller.acceptRecovery();
    expect(state().recovery).toBeNull();
    expect(state().liveCount).toBe(2);
    controller.dispose();
    await settle();
    expect(cloud.versions).toEqual(['<h1>One</h1><p>lost words</p>']);
  });

  const lost = () => {
    const storage = memoryStorage();
    storage.setItem(
      recoveryKey('u1', 'c1'),
      JSON.stringify({ chapterId: 'c1', html: '<h1>One</h1><p>lost words</p>', changedAt: 5 }),
    );
    return storage;
  };

  it('restored after the writer typed, keeps both: the copy follows the newer words', async () => {
    const { controller } = open(undefined, lost());
    controller.setFacts(FACTS);
    await settle();
    const editor = attachEditor(controller);
    editor.commands.setContent('<h1>One</h1><p>typed since</p>');
    controller.editorChanged(change(editor.getHTML()));
    controller.acceptRecovery();
    const text = editor.getText();
    expect(text.indexOf('typed since')).toBeGreaterThan(-1);
    expect(text.indexOf('lost words')).toBeGreaterThan(text.indexOf('typed since'));
    // One title: the copy's own heading is not repeated.
    expect(editor.getHTML().match(/<h1/g)).toHaveLength(1);
  });

  it('restored after the same words were typed again, adds nothing twice', async () => {
    const { controller } = open(undefined, lost());
    controller.setFacts(FACTS);
    await settle();
    const editor = attachEditor(controller);
    editor.commands.setContent('<h1>One</h1><p>lost words</p><p>and more</p>');
    controller.editorChanged(change(editor.getHTML()));
    controller.acceptRecovery();
    expect(editor.getHTML()).toBe('<h1>One</h1><p>lost words</p><p>and more</p>');
  });

  it('outlives typing over its copy and a closed canvas, until the writer answers', async () => {
    const storage = lost();
    const first = open(undefined, storage);
    first.controller.setFacts(FACTS);
    await settle();
    attachEditor(first.controller);
    first.controller.editorChanged(change('<h1>One</h1><p>other words</p>'));
    first.controller.dispose();
    await settle();

    const again = open(undefined, storage);
    again.controller.setFacts(FACTS);
    await settle();
    expect(again.state().recovery?.html).toBe('<h1>One</h1><p>lost words</p>');
    again.controller.discardRecovery();
    again.controller.dispose();
    await settle();

    const third = open(undefined, storage);
    third.controller.setFacts(FACTS);
    await settle();
    expect(third.state().recovery?.html).not.toBe('<h1>One</h1><p>lost words</p>');
  });

  it('equal to the stored text is simply forgotten', async () => {
    const storage = memoryStorage();
    storage.setItem(
      recoveryKey('u1', 'c1'),
      JSON.stringify({ chapterId: 'c1', html: '<h1>One</h1><p>first</p>', changedAt: 5 }),
    );
    const { controller, state } = open(undefined, storage);
    controller.setFacts(FACTS);
    await settle();
    expect(state().recovery).toBeNull();
    expect(storage.data.size).toBe(0);
  });
});

describe('what others hear', () => {
  it('deleting, hiding the window and leaving the project are told to listeners', async () => {
    const { controller, heard, state } = open();
    controller.setFacts(FACTS);
    await settle();
    controller.askDelete('c1');
    await controller.confirmDelete();
    expect(state().openId).toBe('c2');
    controller.windowHidden();
    controller.dispose();
    const names = heard.map(([name]) => name);
    expect(names).toEqual([
      'chapterOpened',
      'chapterOpened',
      'chapterDeleted',
      'windowHidden',
      'projectLeft',
    ]);
  });

  it('a listener that throws does not stop the canvas', async () => {
    const { controller, state } = open();
    controller.events.on('chapterOpened', () => {
      throw new Error('broken feature');
    });
    controller.setFacts(FACTS);
    await settle();
    expect(state().openId).toBe('c1');
  });
});

describe('the live count', () => {
  it('on opening is the count the editor will hold, not that of the HTML handed to it', async () => {
    // White space between blocks joins no words in the editor's document.
    const { controller, state } = open([
      row('c1', 'T', '<h1>T</h1>\n<p>one two</p>\n<p>three</p>'),
    ]);
    controller.setFacts(FACTS);
    await settle();
    const before = state().liveCount;
    const editor = attachEditor(controller);
    expect(before).toBe(countDocumentWords(editor.state.doc));
  });

  it('follows a rename of the open chapter', async () => {
    const { controller, state, cloud } = open([row('c1', 'One', '<h1>One</h1><p>first</p>')]);
    controller.setFacts(FACTS);
    await settle();
    attachEditor(controller);
    const renaming = controller.renameChapter('c1', 'Two words');
    await settle();
    cloud.updates[0]!.resolve({});
    await renaming;
    expect(state().liveCount).toBe(countWords('<h1>Two words</h1><p>first</p>'));
  });
});

describe('the project layout', () => {
  it('is applied even when a second load overtakes the first one', async () => {
    localStorage.clear();
    const { controller, state } = open(undefined, undefined, {
      id: 'p1',
      title: 'Book',
      notes: '',
      layout_settings: { chaptersPosition: { x: 200, y: 148 } },
    });
    controller.setFacts(FACTS);
    controller.setFacts({ ...FACTS, catalogueKey: 'changed' });
    await settle();
    expect(state().layout.chaptersPosition).toEqual({ x: 200, y: 148 });
  });
});
