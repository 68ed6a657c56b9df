// The open project's controller: everything the writing canvas knows and
// does, kept out of the screen. One controller lives per open project and
// writer; the screen renders its state and calls its actions, and features
// that follow the writer subscribe to its events. Saving, versions, notes,
// the recount and the layout are each their own module; this file decides
// when each of them runs.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { Editor } from '@tiptap/react';
import { createStore } from 'zustand/vanilla';
import { normaliseEventSettings, useEventContext } from '../../../community/access';
import { cloudErrorText } from '../../../foundation/cloud';
import {
  cacheLoadedSettings,
  createChapter,
  createProjectEditedMarker,
  deleteChapter,
  fetchProjectChapters,
  fetchProjectForCanvas,
  fetchProjectSettings,
  renameChapter,
  reorderChapters,
  saveChapterContent,
  setChapterStatus,
  useOpenProjectChapters,
  type ChapterRecord,
} from '../../records';
import {
  browserStorage,
  clearOffer,
  clearRecovery,
  createChapterSaver,
  keepBoth,
  keepOffer,
  readOffer,
  createVersionKeeper,
  insertChapterVersion,
  listChapterVersions,
  readRecovery,
  type ChapterSaver,
  type ChapterText,
  type RecoveryEntry,
  type VersionKeeper,
} from '../../saving';
import { countDocumentWords, countEditorWords } from '../../words';
import { documentHtml, titleFromContent, withTitleHeading } from '../../editor';
import { createInputGuard } from '../eventLimits';
import { FALLBACK_WINDOW_WIDTH } from '../layout';
import { createOtherChaptersTally, createRecountThrottle } from '../rules';
import { createCoeditingSlice, type CoeditingSlice } from './coeditingSlice';
import { createCanvasEvents } from './events';
import { createLayoutSlice, initialLayout, type LayoutSlice } from './layoutSlice';
import { createNotesSync, type NotesSync } from './notesSync';
import { saveStateToast } from './saveStateToast';
import { createToastChannel, MESSAGE_TOAST_MS, type ToastChannel } from './toast';
import {
  LEAVE_FLUSH_MS,
  REWRITE_WAIT_MS,
  SWITCH_WAIT_MS,
  type CanvasController,
  type CanvasControllerOptions,
  type CanvasFacts,
  type CanvasState,
} from './types';

export {
  LEAVE_FLUSH_MS,
  REWRITE_WAIT_MS,
  SWITCH_WAIT_MS,
  type CanvasController,
  type CanvasControllerOptions,
  type CanvasFacts,
  type CanvasState,
  type Translate,
} from './types';

const NO_FACTS: CanvasFacts = {
  editable: false,
  ended: false,
  mayCreateFirst: false,
  wordCap: null,
  chapterLimit: null,
  catalogueKey: '',
};

export function createCanvasController(options: CanvasControllerOptions): CanvasController {
  const { cloud, userId, projectId, t } = options;
  const storage = options.storage === undefined ? browserStorage() : options.storage;
  const windowWidth =
    options.windowWidth ??
    (() => (typeof window === 'undefined' ? FALLBACK_WINDOW_WIDTH : window.innerWidth));
  const events = createCanvasEvents();

  const store = createStore<CanvasState>(() => ({
    projectId,
    chapters: [],
    openId: null,
    loading: true,
    projectTitle: '',
    projectNotes: '',
    notesReady: false,
    projectNotesFailing: false,
    chapterNotesFailing: false,
    liveCount: 0,
    otherWords: 0,
    remount: 0,
    shownHtml: '',
    editor: null,
    toast: null,
    notice: null,
    confirmDeleteId: null,
    recovery: null,
    shared: null,
    awaitingShared: false,
    refusedId: null,
    versionsOpen: false,
    replaceOpen: false,
    layout: initialLayout(windowWidth()),
    facts: NO_FACTS,
  }));
  const get = store.getState;
  const set = store.setState;

  let disposed = false;
  let started = false;
  let editor: Editor | null = null;
  /** The open chapter's text after the writer's last change; null while it is as opened. */
  let changedText: ChapterText | null = null;
  let seeded = false;
  /** The open chapter's document after the last change of anyone's: what another writer's change is measured against. */
  let lastDoc: DocNode | null = null;
  /** The project's stored layout is laid over this machine's once, by whichever load gets that far first. */
  let projectLayoutApplied = false;
  let loadToken = 0;
  let switchToken = 0;

  const editable = () => !disposed && get().facts.editable;
  const chapterOf = (id: string | null) => get().chapters.find((c) => c.id === id) ?? null;
  const setChapters = (chapters: ChapterRecord[]) => set({ chapters });
  const updateChapter = (id: string, change: Partial<ChapterRecord>) =>
    setChapters(get().chapters.map((c) => (c.id === id ? { ...c, ...change } : c)));

  const toast: ToastChannel = createToastChannel((message) => {
    if (!disposed) set({ toast: message });
  });
  const marker = createProjectEditedMarker(cloud, () => projectId);

  const recount = createRecountThrottle(() => {
    // Counted per block and remembered, so only what changed is counted again.
    if (!disposed) set({ liveCount: editor ? countDocumentWords(editor.state.doc) : 0 });
  });

  const notes: NotesSync = createNotesSync({
    cloud,
    userId,
    isEditable: editable,
    onChapterNotesSaved: () => marker.schedule(),
    onFailing: (kind, failing) => {
      if (!disposed)
        set({ [kind === 'project' ? 'projectNotesFailing' : 'chapterNotesFailing']: failing });
    },
  });

  /** The records with notes never sent from this device put back, and those notes on their way. */
  const withUnsentNotes = (list: ChapterRecord[]): ChapterRecord[] => {
    const unsent: Array<[string, string]> = [];
    const shown = list.map((chapter) => {
      notes.loaded('chapter', chapter.id, chapter.notes);
      const text = editable() ? notes.recovered('chapter', chapter.id, chapter.notes) : null;
      if (text === null) return chapter;
      unsent.push([chapter.id, text]);
      return { ...chapter, notes: text };
    });
    for (const [id, text] of unsent) notes.chapter.change(id, text);
    return shown;
  };

  const layout: LayoutSlice = createLayoutSlice({
    cloud,
    projectId,
    isEditable: editable,
    windowWidth,
    read: () => get().layout,
    write: (next) => set({ layout: next }),
  });

  const keeper: VersionKeeper = createVersionKeeper({
    insert: (chapterId, content) => insertChapterVersion(cloud, chapterId, content),
    isEditable: editable,
  });

  // A shared chapter is stored by folding its merged document (its unsent
  // changes are kept in the page's database as they are typed); any other
  // chapter by writing its whole text, with a local recovery copy.
  const coediting: CoeditingSlice | null = options.coediting
    ? createCoeditingSlice({
        cloud,
        userId,
        projectId,
        pending: options.coediting.pending,
        closing: options.coediting.closing,
        canWrite: () => editable() && get().refusedId === null,
        onShared: (chapterId, shared) => {
          if (disposed || get().openId !== chapterId) return;
          set((state) => ({ shared, awaitingShared: false, remount: state.remount + 1 }));
        },
        onRemoteChange: () => recount.schedule(),
        onSent: (chapterId) => {
          if (get().openId !== chapterId || !editor) return;
          const doc = editor.state.doc;
          events.emit('chapterStored', { chapterId, words: () => countDocumentWords(doc) });
        },
        onRefused: (chapterId) => {
          // No retry can turn a refusal around: the words stay on the page
          // (read-only, to copy) and in the local store, and the writer is told.
          saver.discard(chapterId);
          set({ refusedId: chapterId, notice: t('editor.coediting_words_not_saved') });
        },
        onReplaced: () => void controller.reloadAfterImport(),
      })
    : null;

  const saver: ChapterSaver = createChapterSaver({
    userId,
    storage: coediting ? null : storage,
    save: (chapterId, html) =>
      coediting?.persist(chapterId) ??
      saveChapterContent(cloud, chapterId, html, titleFromContent(html)),
    onState: (_id, state) => {
      const shown = saveStateToast(state, t);
      if (shown) toast.show(shown.message, shown.hideAfterMs);
    },
    onSaved: () => marker.schedule(),
    onStored: (id, html) => {
      const title = titleFromContent(html);
      updateChapter(id, title ? { content: html, title } : { content: html });
    },
  });

  // The other chapters are counted only when the list or the open chapter changes.
  const otherChaptersTally = createOtherChaptersTally();
  const inputGuard = createInputGuard({
    isEditable: editable,
    cap: () => get().facts.wordCap,
    total: () => {
      const { chapters, openId } = get();
      return (
        otherChaptersTally(chapters, openId) + (editor ? countDocumentWords(editor.state.doc) : 0)
      );
    },
    onRefused: () => toast.show({ text: t('editor.event_word_limit_toast') }, MESSAGE_TOAST_MS),
  });

  // Derived figures and the open-project snapshot follow the list; the
  // snapshot takes the open chapter live from the editor.
  const unsubscribeDerived = store.subscribe((state, previous) => {
    if (state.chapters !== previous.chapters || state.openId !== previous.openId) {
      const otherWords = otherChaptersTally(state.chapters, state.openId);
      if (otherWords !== state.otherWords) set({ otherWords });
    }
    if (
      state.chapters !== previous.chapters ||
      state.openId !== previous.openId ||
      state.liveCount !== previous.liveCount
    ) {
      publishSnapshot();
    }
  });
  const publishSnapshot = () => {
    const { chapters, openId } = get();
    const live = editor ? documentHtml(editor.state.doc) : undefined;
    useOpenProjectChapters.getState().setChaptersForProject(
      projectId,
      chapters.map((c) => ({
        id: c.id,
        content: c.id === openId && live !== undefined ? live : c.content,
        ...(c.updated_at ? { updated_at: c.updated_at } : {}),
      })),
    );
  };

  /** Makes a chapter the open one and offers back text that never reached the cloud. */
  const openChapter = (chapter: ChapterRecord | null) => {
    // Notes typed for the chapter being left belong to it: sent now, not dropped.
    notes.chapter.flush();
    recount.cancel();
    const previousId = get().openId;
    saver.open(chapter?.id ?? null);
    changedText = null;
    let shown = '';
    let recovery: RecoveryEntry | null = null;
    if (chapter) {
      const stored = withTitleHeading(chapter.content, chapter.title);
      // Text of this chapter still on its way to the cloud is newer than the
      // record: the chapter reopens with it, and leaving takes its version.
      const unconfirmed = saver.unconfirmed(chapter.id);
      keeper.markOpened(chapter.id, stored);
      shown = unconfirmed ?? stored;
      if (unconfirmed !== null) changedText = unconfirmed;
      // A copy offered before and never answered comes first: the running
      // copy may hold what was typed since.
      const offered = readOffer(storage, userId, chapter.id);
      const entry = offered ?? readRecovery(storage, userId, chapter.id);
      if (entry && unconfirmed === null) {
        if (entry.html === chapter.content || entry.html === stored) {
          if (!offered) clearRecovery(storage, userId, chapter.id);
          clearOffer(storage, userId, chapter.id);
        } else {
          recovery = entry;
          // Typing rewrites the running copy; the offer is kept apart until answered.
          if (!offered) keepOffer(storage, userId, entry);
        }
      }
    }
    coediting?.open(chapter);
    set((state) => ({
      openId: chapter?.id ?? null,
      shownHtml: shown,
      shared: null,
      awaitingShared: coediting !== null && chapter !== null,
      // The editor reads this HTML into its own document (white space between
      // blocks and old page wrappers go); counting what it will hold keeps the
      // figure from changing once it is ready.
      liveCount: chapter ? countEditorWords(shown) : 0,
      remount: state.remount + 1,
      recovery,
    }));
    if (chapter || previousId !== null) {
      events.emit('chapterOpened', { chapterId: chapter?.id ?? null, previousId, html: shown });
    }
  };

  const notice = (text: string) => set({ notice: text });

  /**
   * Loads the chapters, the project and its manuscript settings. The first
   * load starts from an empty canvas; a later one (the catalogue or the right
   * to seed changed) keeps the open chapter and its editor as they are, so a
   * change elsewhere never pulls the page from under the writer's caret.
   */
  const load = async (first: boolean) => {
    const token = ++loadToken;
    const current = () => !disposed && token === loadToken;
    if (!projectId) return notice(t('editor.alert_project_not_found'));
    if (!userId) return notice(t('editor.alert_no_session_load'));
    if (first) {
      setChapters([]);
      openChapter(null);
    }
    set({ loading: true });
    try {
      const answer = await fetchProjectChapters(cloud, projectId);
      if (!current()) return;
      if (answer.error) {
        console.error('[canvas] no se pudieron cargar los capítulos:', answer.error.message);
        return;
      }
      let list = answer.data;
      if (list.length === 0 && get().facts.mayCreateFirst && !seeded) {
        seeded = true;
        const created = await createChapter(cloud, {
          project_id: projectId,
          title: t('editor.default_first_chapter_title'),
          content: '',
          order_index: 0,
          user_id: userId,
        });
        if (!current()) return;
        if (created.error || !created.data) {
          seeded = false;
          notice(
            t('editor.alert_first_chapter_failed', { message: cloudErrorText(t, created.error) }),
          );
        } else {
          list = [created.data];
        }
      }
      list = withUnsentNotes(list);
      const openId = get().openId;
      const open = chapterOf(openId);
      if (first || !open || !list.some((c) => c.id === openId)) {
        setChapters(list);
        openChapter(list[0] ?? null);
      } else {
        // The editor holds the open chapter's newest text; its record stays.
        setChapters(list.map((c) => (c.id === openId ? open : c)));
      }

      const project = await fetchProjectForCanvas(cloud, projectId);
      if (!current()) return;
      if (project.error) {
        console.error('[canvas] no se pudo cargar el proyecto:', project.error.message);
      } else if (project.data) {
        const data = project.data;
        notes.loaded('project', projectId, data.notes);
        // A note being typed is newer than what the cloud just sent; so is
        // one this device never managed to send.
        const typing = notes.project.pending();
        const unsent =
          typing || !editable() ? null : notes.recovered('project', projectId, data.notes);
        set((state) => ({
          projectTitle: data.title,
          projectNotes: typing ? state.projectNotes : (unsent ?? data.notes),
          notesReady: true,
        }));
        if (unsent !== null) notes.project.change(projectId, unsent);
        // Moves made since then are newer than the stored layout.
        if (!projectLayoutApplied) {
          projectLayoutApplied = true;
          layout.applyProject(data.layout_settings);
        }
        const ev = data.event;
        useEventContext.getState().publish({
          projectId,
          eventSettings: ev ? normaliseEventSettings(ev.settings) : null,
          eventStatus: ev?.status ?? null,
          eventStartDate: ev?.start_date ?? null,
          eventEndDate: ev?.end_date ?? null,
        });
      }
      // A failed read leaves the cache alone: defaults published in its place
      // would be saved back over the project's settings by the format form.
      const loaded = await fetchProjectSettings(cloud, projectId);
      if (!current()) return;
      if (loaded.error) {
        console.error('[canvas] no se pudieron cargar los ajustes:', loaded.error.message);
      } else {
        cacheLoadedSettings(projectId, loaded.data);
      }
    } catch (error) {
      console.error('[canvas] error inesperado al cargar el lienzo:', error);
    } finally {
      if (current()) set({ loading: false });
    }
  };

  // Window hidden or closing: nothing waiting may stay behind.
  const onPageLeave = () => controller.windowHidden();
  const onVisibility = () => {
    if (options.page?.document.visibilityState === 'hidden') onPageLeave();
  };
  if (options.page) {
    options.page.window.addEventListener('pagehide', onPageLeave);
    options.page.window.addEventListener('beforeunload', onPageLeave);
    options.page.document.addEventListener('visibilitychange', onVisibility);
  }

  const controller: CanvasController = {
    store,
    events,
    projectId,
    userId,
    inputGuard,

    setFacts(facts) {
      const before = get().facts;
      set({ facts });
      if (!started) {
        started = true;
        void load(true);
        return;
      }
      if (
        facts.mayCreateFirst !== before.mayCreateFirst ||
        facts.catalogueKey !== before.catalogueKey
      ) {
        void load(false);
      }
    },

    async reloadAfterImport() {
      // The open chapter's pending text goes first, so the list read next holds it.
      await saver.flush(LEAVE_FLUSH_MS);
      if (disposed) return;
      try {
        const answer = await fetchProjectChapters(cloud, projectId);
        if (disposed) return;
        if (answer.error) {
          console.error('[canvas] no se pudieron recargar los capítulos:', answer.error.message);
          return;
        }
        setChapters(answer.data);
        const openId = get().openId;
        openChapter(answer.data.find((c) => c.id === openId) ?? answer.data[0] ?? null);
      } catch (error) {
        console.error('[canvas] error inesperado al recargar los capítulos:', error);
      }
    },

    attachEditor(instance) {
      editor = instance;
      lastDoc = instance?.state.doc ?? null;
      set({ editor: instance });
      if (instance) set({ liveCount: countDocumentWords(instance.state.doc) });
    },

    // Runs on every keystroke: the text is handed on as a reader, made only
    // when a save, a local copy or a version actually needs it.
    editorChanged(change) {
      lastDoc = change.doc;
      if (!editable()) return;
      saver.change(change.html);
      changedText = change.html;
      const id = get().openId;
      if (id) {
        void keeper.trackActivity(id, change.html);
        events.emit('chapterEdited', {
          chapterId: id,
          text: change.html,
          // Counted per block and remembered, so a keystroke recounts one paragraph.
          words: () => countDocumentWords(change.doc),
          shared: get().shared !== null,
        });
      }
      recount.schedule();
    },

    // Another writer's words arrived: only the figures follow; saving and
    // tallies are for the writer's own changes.
    editorRemoteChanged(change) {
      const id = get().openId;
      const before = lastDoc;
      lastDoc = change.doc;
      recount.schedule();
      if (id && before) {
        const delta = countDocumentWords(change.doc) - countDocumentWords(before);
        if (delta !== 0) events.emit('chapterMerged', { chapterId: id, delta });
      }
    },

    /** Opening another chapter saves the open one first; a refused save keeps the writer where they are. */
    async selectChapter(id) {
      if (id === get().openId) return;
      const target = chapterOf(id);
      if (!target) return;
      const token = ++switchToken;
      const leaving = get().openId;
      const html = editor?.getHTML() ?? null;
      if (leaving && html !== null && editable()) void keeper.snapshotOnClose(leaving, html);
      if (editable() && saver.hasUnsaved()) {
        recount.cancel();
        const outcome = await saver.flushOutcome(SWITCH_WAIT_MS);
        if (outcome === 'failed' || disposed || token !== switchToken) return;
      }
      if (leaving && html !== null) events.emit('chapterLeft', { chapterId: leaving, html });
      openChapter(chapterOf(id) ?? target);
    },

    async createChapter() {
      const { facts, chapters } = get();
      if (!editable() || (facts.chapterLimit !== null && chapters.length >= facts.chapterLimit)) {
        return;
      }
      if (!userId) return notice(t('editor.alert_no_session_create'));
      try {
        const created = await createChapter(cloud, {
          project_id: projectId,
          title: t('editor.default_new_chapter_title'),
          content: '',
          order_index: get().chapters.length,
          user_id: userId,
        });
        if (disposed) return;
        if (created.error || !created.data) {
          notice(
            t('editor.alert_create_chapter_failed', { message: cloudErrorText(t, created.error) }),
          );
          return;
        }
        setChapters([...get().chapters, created.data]);
        await controller.selectChapter(created.data.id);
      } catch (error) {
        notice(t('editor.alert_create_chapter_failed', { message: String(error) }));
      }
    },

    async renameChapter(id, text) {
      if (!editable()) return;
      const chapter = chapterOf(id);
      const title = text.trim();
      if (!chapter || title === '' || title === chapter.title) return;
      try {
        const answer = await renameChapter(cloud, id, title);
        if (answer.error) {
          console.error('[canvas] no se pudo renombrar el capítulo:', answer.error.message);
          return;
        }
        marker.schedule();
        updateChapter(id, { title });
        if (id === get().openId && editor) {
          editor.commands.setContent(withTitleHeading(editor.getHTML(), title), {
            emitUpdate: false,
          });
          recount.cancel();
          set({ liveCount: countDocumentWords(editor.state.doc) });
          // Text still waiting to be saved carries the old heading; it would
          // write the old title back over the new one.
          if (saver.hasUnsaved()) saver.change(editor.getHTML());
        }
      } catch (error) {
        console.error('[canvas] error inesperado al renombrar el capítulo:', error);
      }
    },

    async setStatus(id, status) {
      if (!editable()) return;
      try {
        const answer = await setChapterStatus(cloud, id, status);
        if (answer.error) {
          console.error('[canvas] no se pudo cambiar el estado:', answer.error.message);
          return;
        }
        marker.schedule();
        updateChapter(id, { status });
      } catch (error) {
        console.error('[canvas] error inesperado al cambiar el estado:', error);
      }
    },

    askDelete(id) {
      if (editable()) set({ confirmDeleteId: id });
    },
    cancelDelete: () => set({ confirmDeleteId: null }),

    async confirmDelete() {
      const id = get().confirmDeleteId;
      set({ confirmDeleteId: null });
      if (!id || !editable()) return;
      try {
        const answer = await deleteChapter(cloud, id);
        if (answer.error) {
          console.error('[canvas] no se pudo eliminar el capítulo:', answer.error.message);
          return;
        }
        saver.discard(id);
        const rest = get().chapters.filter((c) => c.id !== id);
        setChapters(rest);
        if (get().openId === id) openChapter(rest[0] ?? null);
        events.emit('chapterDeleted', { chapterId: id });
      } catch (error) {
        console.error('[canvas] error inesperado al eliminar el capítulo:', error);
      }
    },

    /**
     * A chapter dropped on another row. The new order shows at once; a failed
     * write puts the old order back. Only the order is rolled back: text saved
     * meanwhile stays in the records, or reopening a chapter would show it stale.
     */
    async reorder(draggedId, targetId, place) {
      if (!editable()) return;
      const show = (order: ChapterRecord[]) => {
        const byId = new Map(get().chapters.map((c) => [c.id, c]));
        setChapters(order.map((c) => ({ ...(byId.get(c.id) ?? c), order_index: c.order_index })));
      };
      try {
        const outcome = await reorderChapters(cloud, {
          chapters: get().chapters,
          draggedId,
          targetId,
          place,
          show,
          onSaved: () => marker.schedule(),
        });
        if (outcome.kind === 'rolledBack') {
          console.error('[canvas] no se pudo reordenar los capítulos:', outcome.error.message);
        }
      } catch (error) {
        console.error('[canvas] error inesperado al reordenar los capítulos:', error);
      }
    },

    changeProjectNotes(text) {
      if (!editable() || !get().notesReady) return;
      set({ projectNotes: text });
      notes.project.change(projectId, text);
    },

    changeChapterNotes(text) {
      const id = get().openId;
      if (!editable() || !id) return;
      updateChapter(id, { notes: text });
      notes.chapter.change(id, text);
    },

    /**
     * Leaving the chapter notes sends them at once. Only typed text is sent:
     * a write for a mere visit would mark the project edited for nothing.
     */
    leaveChapterNotes: () => void notes.chapter.flush(),

    acceptRecovery() {
      const entry = get().recovery;
      set({ recovery: null });
      if (!entry || !editor || entry.chapterId !== get().openId) return;
      clearOffer(storage, userId, entry.chapterId);
      // Words typed since the chapter opened (or another writer's, on a shared
      // chapter) are newer than the copy: both stay, the copy after them.
      const replace = changedText === null && get().shared === null;
      const restored = replace
        ? entry.html
        : keepBoth(
            editor.getHTML(),
            entry.html,
            t('editor.recovery_kept_marker', {
              date: new Date(entry.changedAt).toLocaleString(),
            }),
          );
      editor.commands.setContent(restored, { emitUpdate: false });
      const html = editor.getHTML();
      saver.change(html);
      // The recovered text differs from what was opened: leaving the chapter
      // (or the canvas) keeps it as a version like any other change.
      changedText = html;
      const words = countDocumentWords(editor.state.doc);
      set({ liveCount: words });
      events.emit('chapterReplaced', { chapterId: entry.chapterId, html, words: () => words });
    },

    discardRecovery() {
      const entry = get().recovery;
      if (entry) {
        clearOffer(storage, userId, entry.chapterId);
        // The running copy is the writer's current text once they typed; only an untouched one goes.
        if (changedText === null) clearRecovery(storage, userId, entry.chapterId);
      }
      set({ recovery: null });
    },

    openVersions: () => set({ versionsOpen: true }),
    closeVersions: () => set({ versionsOpen: false }),

    loadVersions() {
      const id = get().openId;
      return id ? listChapterVersions(cloud, id) : Promise.resolve([]);
    },

    /** Puts a stored version back, after keeping the current text as a version of its own. */
    async restoreVersion(version) {
      const id = get().openId;
      const chapter = chapterOf(id);
      if (!editable() || !id || !chapter || version.chapter_id !== id) {
        throw new Error('the version does not belong to the open chapter');
      }
      saver.cancel();
      const current = editor?.getHTML() ?? chapter.content;
      const backup = await insertChapterVersion(cloud, id, current);
      if (backup.error) throw new Error(backup.error.message);
      if (coediting?.session(id) && editor) {
        // A shared chapter takes the version as an edit: it merges with what
        // the other writers type meanwhile instead of erasing it.
        editor.commands.setContent(version.content);
        const stored = await saver.flush(REWRITE_WAIT_MS);
        if (!stored) throw new Error('the restored version was not stored');
        if (disposed) return;
        marker.schedule();
        toast.show(
          { text: t('editor.versions_toast_restored'), tone: 'success' },
          MESSAGE_TOAST_MS,
        );
        return;
      }
      // Through the saver, so a save of the older text still under way lands
      // first and can never overwrite the restored version.
      const written = await saver.write(id, version.content, REWRITE_WAIT_MS);
      if (!written) throw new Error('the restored version was not stored');
      if (disposed) return;
      marker.schedule();
      const title = titleFromContent(version.content);
      const restored = {
        ...chapter,
        ...chapterOf(id),
        content: version.content,
        ...(title ? { title } : {}),
      };
      setChapters(get().chapters.map((c) => (c.id === id ? restored : c)));
      openChapter(restored);
      const shown = get().shownHtml;
      events.emit('chapterReplaced', {
        chapterId: id,
        html: shown,
        words: () => countEditorWords(shown),
      });
      toast.show({ text: t('editor.versions_toast_restored'), tone: 'success' }, MESSAGE_TOAST_MS);
    },

    openReplace: () => set({ replaceOpen: true }),
    closeReplace: () => set({ replaceOpen: false }),

    readOpenHtml() {
      if (editor) return editor.getHTML();
      const open = chapterOf(get().openId);
      return open ? withTitleHeading(open.content, open.title) : '';
    },

    async settleSaves() {
      saver.cancel();
      const settled = await saver.flushAll(REWRITE_WAIT_MS);
      return settled && !disposed ? get().chapters : null;
    },

    async writeReplaced(chapterId, html) {
      if (coediting?.session(chapterId) && editor) {
        editor.commands.setContent(html);
        const stored = await saver.flush(REWRITE_WAIT_MS);
        return { error: stored ? null : { message: 'the replaced text was not stored' } };
      }
      const ok = await saver.write(chapterId, html, REWRITE_WAIT_MS);
      return { error: ok ? null : { message: 'the replaced text was not stored' } };
    },

    /**
     * A replacement is stored. The open chapter, when it changed, is rebuilt
     * from its new text: what was pending before was part of the replaced
     * text, so the saver already dropped it.
     */
    replaceApplied(result) {
      const byId = new Map(result.updated.map((c) => [c.id, c]));
      // Records updated by confirmed saves meanwhile keep their other fields.
      setChapters(get().chapters.map((c) => byId.get(c.id) ?? c));
      const id = get().openId;
      const open = chapterOf(id);
      if (result.openChanged && id && open) {
        const shown = withTitleHeading(open.content, open.title);
        keeper.markOpened(id, shown);
        changedText = null;
        recount.cancel();
        set((state) => ({
          shownHtml: shown,
          liveCount: countEditorWords(shown),
          remount: state.remount + 1,
        }));
        events.emit('chapterReplaced', {
          chapterId: id,
          html: shown,
          words: () => countEditorWords(shown),
        });
      }
      marker.schedule();
      toast.show(
        { text: t('editor.variable_replace_success', { count: result.count }), tone: 'success' },
        MESSAGE_TOAST_MS,
      );
    },

    changeLayout: (update) => layout.change(update),
    togglePanel: (panel) => layout.toggle(panel),
    resetLayout: () => layout.reset(),

    dismissNotice: () => set({ notice: null }),

    windowHidden() {
      if (disposed) return;
      notes.flush();
      layout.flush();
      // The local copies first and synchronously: the page may not live to
      // see a request answered.
      coediting?.keepLocally();
      void saver.flushAll(LEAVE_FLUSH_MS);
      events.emit('windowHidden', {});
    },

    dispose() {
      if (disposed) return;
      if (options.page) {
        options.page.window.removeEventListener('pagehide', onPageLeave);
        options.page.window.removeEventListener('beforeunload', onPageLeave);
        options.page.document.removeEventListener('visibilitychange', onVisibility);
      }
      notes.flush();
      notes.dispose();
      // The closing version of the open chapter, when the writer changed it.
      const openId = get().openId;
      if (openId && changedText !== null) {
        const text = changedText;
        void keeper.snapshotOnClose(openId, text);
        events.emit('chapterLeft', {
          chapterId: openId,
          html: typeof text === 'string' ? text : text(),
        });
      }
      layout.close();
      disposed = true;
      saver.dispose();
      coediting?.dispose();
      marker.cancel();
      recount.cancel();
      toast.dispose();
      unsubscribeDerived();
      events.emit('projectLeft', { projectId });
      events.clear();
    },
  };
  return controller;
}
