/**
 * The writing canvas of a project: the chapters panel, the sheet with the
 * chapter editor, and the toast. Text goes to the cloud through the chapter
 * saver, which also keeps a local copy until the cloud confirms it.
 */
import { useCallback, useEffect, useMemo, useRef, useState, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import type { Editor } from '@tiptap/react';
import type { TabScreenProps } from '../../../foundation/workspace';
import { ConfirmDialog, NoticeDialog } from '../../../foundation/dialogs';
import {
  useEventContext,
  useProjectAccess,
  normaliseEventSettings,
} from '../../../community/access';
import {
  cacheLoadedSettings,
  createChapter,
  createProjectEditedMarker,
  deleteChapter,
  fetchProjectChapters,
  fetchProjectForCanvas,
  importTickOf,
  useChapterImportTick,
  loadProjectSettings,
  renameChapter,
  reorderChapters,
  saveChapterContent,
  saveChapterNotes,
  saveProjectNotes,
  setChapterStatus,
  useManuscriptSettingsCache,
  useOpenProjectChapters,
  isSpellcheckOn,
  type ChapterRecord,
  type ChapterStatus,
  type DropPlace,
} from '../../records';
import { countDocumentWords, countWords } from '../../words';
import {
  ChapterEditor,
  documentHtml,
  type EditorChange,
  pageStyle,
  titleFromContent,
  withTitleHeading,
} from '../../editor';
import {
  browserStorage,
  clearRecovery,
  createChapterSaver,
  createVersionKeeper,
  insertChapterVersion,
  listChapterVersions,
  readRecovery,
  VersionHistoryDialog,
  type ChapterVersion,
  type ChapterSaver,
  type ChapterText,
  type VersionKeeper,
  type RecoveryEntry,
  type SaveState,
} from '../../saving';
import {
  canvasEditable,
  createOtherChaptersTally,
  createRecountThrottle,
  isEventStatusEnded,
  mayCreateFirstChapter,
} from '../rules';
import {
  defaultPlace,
  type Point,
  type Size,
  keepReachable,
  MIN_SIZES,
  movePanel,
  panelPosition,
  panelSize,
  panelVisible,
  resetLayout,
  resizePanelTo,
  togglePanel,
  type PanelId,
} from '../layout';
import {
  chapterLimitReached,
  createInputGuard,
  eventChapterLimit,
  eventWordCap,
} from '../eventLimits';
import { CHAPTER_NOTES_DELAY_MS, createNotesTimer, PROJECT_NOTES_DELAY_MS } from '../notes';
import { ChapterList, ChaptersHeader } from './ChapterList';
import { ControlIsland } from './ControlIsland';
import { FloatingPanel } from './FloatingPanel';
import { NotesField, NotesHeading } from './NotesField';
import { ToolbarDock } from './ToolbarDock';
import { useCanvasLayout, windowWidth } from './useCanvasLayout';
import { ReplaceDialog } from '../../replace';
import { SaveToast, type ToastMessage } from './SaveToast';
import './canvas.css';
import { displayLocale } from '../../../foundation/i18n';

const SAVED_TOAST_MS = 1000;
const MESSAGE_TOAST_MS = 2200;
/** How long leaving the canvas waits for the last save before relying on the local copy. */
const LEAVE_FLUSH_MS = 3000;

export function CanvasScreen({ cloud, userId, projectId, access }: TabScreenProps) {
  const { t } = useTranslation();
  const isEventObserver = useProjectAccess((s) => s.projectId === projectId && s.isEventObserver);
  const event = useEventContext((s) => (s.context?.projectId === projectId ? s.context : null));
  const eventStatus = event?.eventStatus ?? null;
  const editable = canvasEditable({ level: access, eventStatus, isEventObserver });
  const mayCreateFirst = mayCreateFirstChapter({ level: access, eventStatus });
  const settings = useManuscriptSettingsCache((s) => s.getSnapshot(projectId));

  const [chapters, setChapters] = useState<ChapterRecord[]>([]);
  const [openId, setOpenId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [projectTitle, setProjectTitle] = useState('');
  const [liveCount, setLiveCount] = useState(0);
  const [remount, setRemount] = useState(0);
  const [toast, setToast] = useState<ToastMessage | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [confirmDeleteId, setConfirmDeleteId] = useState<string | null>(null);
  const [recovery, setRecovery] = useState<RecoveryEntry | null>(null);
  const [editor, setEditor] = useState<Editor | null>(null);
  const [versionsOpen, setVersionsOpen] = useState(false);
  const [replaceOpen, setReplaceOpen] = useState(false);
  const [projectNotes, setProjectNotes] = useState('');
  /** The project whose notes are shown; until its notes arrive the field takes no typing. */
  const [notesProjectId, setNotesProjectId] = useState<string | null>(null);

  const editorRef = useRef<Editor | null>(null);
  const openIdRef = useRef<string | null>(null);
  const chaptersRef = useRef<ChapterRecord[]>([]);
  const editableRef = useRef(editable);
  const seededFor = useRef(new Set<string>());
  const toastTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  chaptersRef.current = chapters;
  editableRef.current = editable;

  const showToast = useCallback((message: ToastMessage | null, hideAfterMs?: number) => {
    if (toastTimer.current !== null) clearTimeout(toastTimer.current);
    toastTimer.current = null;
    setToast(message);
    if (message && hideAfterMs !== undefined) {
      toastTimer.current = setTimeout(() => setToast(null), hideAfterMs);
    }
  }, []);

  const marker = useMemo(
    () => createProjectEditedMarker(cloud, () => projectId),
    [cloud, projectId],
  );
  const markerRef = useRef(marker);
  markerRef.current = marker;

  const {
    layout,
    viewport,
    change: changeLayout,
    applyProject: applyProjectLayout,
  } = useCanvasLayout(cloud, projectId, editable);

  // Notes go to the cloud after a pause in typing. Whatever is still waiting
  // when the writer leaves (the chapter, the tab, the window) is sent first,
  // so the last words of a note are never dropped with the timer.
  const notesTimers = useMemo(
    () => ({
      project: createNotesTimer((id, text) => {
        if (!editableRef.current) return;
        saveProjectNotes(cloud, id, text).then(
          (answer) => {
            if (answer.error) {
              console.error('[canvas] no se pudieron guardar las notas:', answer.error.message);
            }
          },
          (error: unknown) => console.error('[canvas] no se pudieron guardar las notas:', error),
        );
      }, PROJECT_NOTES_DELAY_MS),
      chapter: createNotesTimer((id, text) => {
        if (!editableRef.current) return;
        saveChapterNotes(cloud, id, text).then(
          (answer) => {
            if (answer.error) {
              console.error(
                '[canvas] no se pudieron guardar las notas del capítulo:',
                answer.error.message,
              );
            } else {
              markerRef.current.schedule();
            }
          },
          (error: unknown) =>
            console.error('[canvas] no se pudieron guardar las notas del capítulo:', error),
        );
      }, CHAPTER_NOTES_DELAY_MS),
    }),
    [cloud],
  );
  useEffect(() => {
    const flushNotes = () => {
      notesTimers.project.flush();
      notesTimers.chapter.flush();
    };
    const onHidden = () => {
      if (document.visibilityState === 'hidden') flushNotes();
    };
    window.addEventListener('pagehide', flushNotes);
    window.addEventListener('beforeunload', flushNotes);
    document.addEventListener('visibilitychange', onHidden);
    return () => {
      window.removeEventListener('pagehide', flushNotes);
      window.removeEventListener('beforeunload', flushNotes);
      document.removeEventListener('visibilitychange', onHidden);
      flushNotes();
    };
  }, [notesTimers, projectId]);

  // The event's limits. The guard is asked before every key press and paste
  // while a word cap exists, so it counts the open chapter from the editor's
  // document and the others from what the list already counted.
  const wordCap = eventWordCap(event?.eventSettings);
  const chapterLimit = eventChapterLimit(event?.eventSettings);
  const limitReached = chapterLimitReached(chapters.length, chapterLimit);
  const limitReachedRef = useRef(limitReached);
  limitReachedRef.current = limitReached;
  const wordCapRef = useRef(wordCap);
  wordCapRef.current = wordCap;
  const [otherChaptersTally] = useState(createOtherChaptersTally);
  const otherWords = useMemo(
    () => otherChaptersTally(chapters, openId),
    [otherChaptersTally, chapters, openId],
  );
  const otherWordsRef = useRef(otherWords);
  otherWordsRef.current = otherWords;
  const inputGuard = useMemo(
    () =>
      createInputGuard({
        isEditable: () => editableRef.current,
        cap: () => wordCapRef.current,
        total: () => {
          const doc = editorRef.current?.state.doc;
          return otherWordsRef.current + (doc ? countDocumentWords(doc) : 0);
        },
        onRefused: () => showToast({ text: t('editor.event_word_limit_toast') }, MESSAGE_TOAST_MS),
      }),
    [showToast, t],
  );

  const recount = useMemo(
    () =>
      createRecountThrottle(() => {
        const current = editorRef.current;
        // Counted per block and remembered, so only what changed is counted again.
        setLiveCount(current ? countDocumentWords(current.state.doc) : 0);
      }),
    [],
  );

  const updateChapter = useCallback((id: string, change: Partial<ChapterRecord>) => {
    setChapters((list) => list.map((c) => (c.id === id ? { ...c, ...change } : c)));
  }, []);

  const onSaveState = useCallback(
    (_id: string, state: SaveState) => {
      if (state.kind === 'saving') showToast({ text: t('editor.toast_saving') });
      else if (state.kind === 'saved') showToast({ text: t('editor.toast_saved') }, SAVED_TOAST_MS);
      else if (state.kind === 'failed') {
        const text =
          state.reason === 'service'
            ? t('editor.toast_save_error')
            : t('editor.toast_save_unexpected');
        const detail =
          state.retryInMs === null
            ? undefined
            : t('editor.toast_save_retrying', { seconds: Math.ceil(state.retryInMs / 1000) });
        showToast({ text, detail });
      }
    },
    [showToast, t],
  );
  const onSaveStateRef = useRef(onSaveState);
  onSaveStateRef.current = onSaveState;

  // One saver per project and writer; leaving sends whatever is pending.
  const saverRef = useRef<ChapterSaver | null>(null);
  const keeperRef = useRef<VersionKeeper | null>(null);
  /** The open chapter's text after the writer's last change; null while unchanged. */
  const lastHtmlRef = useRef<ChapterText | null>(null);
  useEffect(() => {
    const keeper = createVersionKeeper({
      insert: (chapterId, content) => insertChapterVersion(cloud, chapterId, content),
      isEditable: () => editableRef.current,
    });
    keeperRef.current = keeper;
    const saver = createChapterSaver({
      userId,
      storage: browserStorage(),
      save: (chapterId, html) => saveChapterContent(cloud, chapterId, html, titleFromContent(html)),
      onState: (id, state) => onSaveStateRef.current(id, state),
      onSaved: (id, html) => {
        const title = titleFromContent(html);
        updateChapter(id, title ? { content: html, title } : { content: html });
        marker.schedule();
      },
    });
    saverRef.current = saver;
    const flushSoon = () => void saver.flushAll(LEAVE_FLUSH_MS);
    const onHidden = () => {
      if (document.visibilityState === 'hidden') flushSoon();
    };
    window.addEventListener('pagehide', flushSoon);
    window.addEventListener('beforeunload', flushSoon);
    document.addEventListener('visibilitychange', onHidden);
    return () => {
      window.removeEventListener('pagehide', flushSoon);
      window.removeEventListener('beforeunload', flushSoon);
      document.removeEventListener('visibilitychange', onHidden);
      // The closing version of the open chapter, when the writer changed it.
      const openNow = openIdRef.current;
      if (openNow && lastHtmlRef.current !== null) {
        void keeper.snapshotOnClose(openNow, lastHtmlRef.current);
      }
      saver.dispose();
      saverRef.current = null;
      keeperRef.current = null;
      marker.cancel();
      recount.cancel();
    };
  }, [cloud, userId, projectId, marker, recount, updateChapter]);

  /** Makes a chapter the open one and offers back text that never reached the cloud. */
  const openChapter = useCallback(
    (chapter: ChapterRecord | null) => {
      // Notes typed for the chapter being left belong to it: sent now, not dropped.
      notesTimers.chapter.flush();
      recount.cancel();
      saverRef.current?.open(chapter?.id ?? null);
      openIdRef.current = chapter?.id ?? null;
      lastHtmlRef.current = null;
      if (chapter) {
        keeperRef.current?.markOpened(chapter.id, withTitleHeading(chapter.content, chapter.title));
      }
      setOpenId(chapter?.id ?? null);
      setLiveCount(chapter ? countWords(withTitleHeading(chapter.content, chapter.title)) : 0);
      setRemount((n) => n + 1);
      const storage = browserStorage();
      const entry = chapter ? readRecovery(storage, userId, chapter.id) : null;
      if (chapter && entry) {
        const shown = withTitleHeading(chapter.content, chapter.title);
        if (entry.html === chapter.content || entry.html === shown) {
          clearRecovery(storage, userId, chapter.id);
          setRecovery(null);
        } else {
          setRecovery(entry);
        }
      } else {
        setRecovery(null);
      }
    },
    [recount, userId, notesTimers],
  );

  // Loading the project, its chapters and its manuscript settings.
  useEffect(() => {
    let current = true;
    if (!projectId) {
      setNotice(t('editor.alert_project_not_found'));
      return;
    }
    if (!userId) {
      setNotice(t('editor.alert_no_session_load'));
      return;
    }
    setChapters([]);
    openChapter(null);
    setLoading(true);
    void (async () => {
      try {
        const answer = await fetchProjectChapters(cloud, projectId);
        if (!current) return;
        if (answer.error) {
          console.error('[canvas] no se pudieron cargar los capítulos:', answer.error.message);
          return;
        }
        let list = answer.data;
        if (list.length === 0 && mayCreateFirst && !seededFor.current.has(projectId)) {
          seededFor.current.add(projectId);
          const created = await createChapter(cloud, {
            project_id: projectId,
            title: t('editor.default_first_chapter_title'),
            content: '',
            order_index: 0,
            user_id: userId,
          });
          if (!current) return;
          if (created.error || !created.data) {
            seededFor.current.delete(projectId);
            setNotice(
              t('editor.alert_first_chapter_failed', { message: created.error?.message ?? '' }),
            );
          } else {
            list = [created.data];
          }
        }
        setChapters(list);
        openChapter(list[0] ?? null);

        const project = await fetchProjectForCanvas(cloud, projectId);
        if (!current) return;
        if (project.error) {
          console.error('[canvas] no se pudo cargar el proyecto:', project.error.message);
        } else if (project.data) {
          setProjectTitle(project.data.title);
          // A note being typed is newer than what the cloud just sent.
          if (!notesTimers.project.pending()) setProjectNotes(project.data.notes);
          setNotesProjectId(projectId);
          applyProjectLayout(project.data.layout_settings);
          const ev = project.data.event;
          useEventContext.getState().publish({
            projectId,
            eventSettings: ev ? normaliseEventSettings(ev.settings) : null,
            eventStatus: ev?.status ?? null,
            eventStartDate: ev?.start_date ?? null,
            eventEndDate: ev?.end_date ?? null,
          });
        }
        const loaded = await loadProjectSettings(cloud, projectId);
        if (!current) return;
        cacheLoadedSettings(projectId, loaded);
      } catch (error) {
        console.error('[canvas] error inesperado al cargar el lienzo:', error);
      } finally {
        if (current) setLoading(false);
      }
    })();
    return () => {
      current = false;
    };
    // The translation function changes with the language; a reload for that is not wanted.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cloud, projectId, userId, mayCreateFirst, openChapter, notesTimers, applyProjectLayout]);

  // Chapters imported behind the canvas's back: reload the list, keeping the
  // open chapter. Its pending text is sent first; what the cloud does not
  // confirm comes back as the recovery offer when the chapter reopens.
  const importTick = useChapterImportTick((s) => importTickOf(s, projectId));
  useEffect(() => {
    if (importTick <= 0) return;
    let current = true;
    void (async () => {
      try {
        await saverRef.current?.flush(LEAVE_FLUSH_MS);
        const answer = await fetchProjectChapters(cloud, projectId);
        if (!current) return;
        if (answer.error) {
          console.error('[canvas] no se pudieron recargar los capítulos:', answer.error.message);
          return;
        }
        chaptersRef.current = answer.data;
        setChapters(answer.data);
        openChapter(answer.data.find((c) => c.id === openIdRef.current) ?? answer.data[0] ?? null);
      } catch (error) {
        console.error('[canvas] error inesperado al recargar los capítulos:', error);
      }
    })();
    return () => {
      current = false;
    };
  }, [cloud, projectId, importTick, openChapter]);

  // The open project's chapters, with the open one taken live from the editor.
  useEffect(() => {
    const doc = editorRef.current?.state.doc;
    const live = doc ? documentHtml(doc) : undefined;
    useOpenProjectChapters.getState().setChaptersForProject(
      projectId,
      chapters.map((c) => ({
        id: c.id,
        content: c.id === openId && live !== undefined ? live : c.content,
        ...(c.updated_at ? { updated_at: c.updated_at } : {}),
      })),
    );
  }, [chapters, openId, liveCount, projectId]);

  // Runs on every keystroke: the text is handed on as a reader, made only
  // when a save, a local copy or a version actually needs it.
  const onEditorChange = useCallback(
    (change: EditorChange) => {
      if (!editableRef.current) return;
      saverRef.current?.change(change.html);
      lastHtmlRef.current = change.html;
      const id = openIdRef.current;
      if (id) void keeperRef.current?.trackActivity(id, change.html);
      recount.schedule();
    },
    [recount],
  );

  const onEditorReady = useCallback((instance: Editor | null) => {
    editorRef.current = instance;
    setEditor(instance);
    if (instance) setLiveCount(countDocumentWords(instance.state.doc));
  }, []);

  /** Opening another chapter saves the open one first; a failed save keeps the writer where they are. */
  const selectChapter = useCallback(
    async (id: string) => {
      if (id === openIdRef.current) return;
      const target = chaptersRef.current.find((c) => c.id === id);
      if (!target) return;
      const saver = saverRef.current;
      const leaving = openIdRef.current;
      const current = editorRef.current;
      if (leaving && current && editableRef.current) {
        void keeperRef.current?.snapshotOnClose(leaving, current.getHTML());
      }
      if (saver && editableRef.current && saver.hasUnsaved()) {
        recount.cancel();
        const saved = await saver.flush();
        if (!saved) return;
      }
      const fresh = chaptersRef.current.find((c) => c.id === id) ?? target;
      openChapter(fresh);
    },
    [openChapter, recount],
  );

  const onCreate = useCallback(async () => {
    if (!editableRef.current || limitReachedRef.current) return;
    if (!userId) {
      setNotice(t('editor.alert_no_session_create'));
      return;
    }
    try {
      const created = await createChapter(cloud, {
        project_id: projectId,
        title: t('editor.default_new_chapter_title'),
        content: '',
        order_index: chaptersRef.current.length,
        user_id: userId,
      });
      if (created.error || !created.data) {
        setNotice(
          t('editor.alert_create_chapter_failed', { message: created.error?.message ?? '' }),
        );
        return;
      }
      const chapter = created.data;
      chaptersRef.current = [...chaptersRef.current, chapter];
      setChapters(chaptersRef.current);
      await selectChapter(chapter.id);
    } catch (error) {
      setNotice(t('editor.alert_create_chapter_failed', { message: String(error) }));
    }
  }, [cloud, projectId, userId, selectChapter, t]);

  /**
   * A chapter dropped on another row. The new order shows at once; a failed
   * write puts the old order back. Only the order is rolled back: text saved
   * meanwhile stays in the records, or reopening a chapter would show it stale.
   */
  const onReorder = useCallback(
    async (draggedId: string, targetId: string, place: DropPlace) => {
      if (!editableRef.current) return;
      const show = (order: ChapterRecord[]) => {
        const byId = new Map(chaptersRef.current.map((c) => [c.id, c]));
        chaptersRef.current = order.map((c) => ({
          ...(byId.get(c.id) ?? c),
          order_index: c.order_index,
        }));
        setChapters(chaptersRef.current);
      };
      try {
        const outcome = await reorderChapters(cloud, {
          chapters: chaptersRef.current,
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
    [cloud, marker],
  );

  const onProjectNotes = useCallback(
    (text: string) => {
      if (!editableRef.current) return;
      setProjectNotes(text);
      notesTimers.project.change(projectId, text);
    },
    [notesTimers, projectId],
  );

  const onChapterNotes = useCallback(
    (text: string) => {
      const id = openIdRef.current;
      if (!editableRef.current || !id) return;
      updateChapter(id, { notes: text });
      notesTimers.chapter.change(id, text);
    },
    [notesTimers, updateChapter],
  );

  /**
   * Leaving the chapter notes sends them at once. Only typed text is sent:
   * a write for a mere visit would mark the project edited for nothing.
   */
  const onChapterNotesBlur = useCallback(() => notesTimers.chapter.flush(), [notesTimers]);

  const toggle = useCallback(
    (panel: PanelId) => changeLayout((l) => togglePanel(l, panel, windowWidth())),
    [changeLayout],
  );
  const onResetLayout = useCallback(() => {
    if (!editableRef.current) return;
    changeLayout((l) => resetLayout(l, windowWidth()));
  }, [changeLayout]);

  const onRename = useCallback(
    async (id: string, text: string) => {
      if (!editableRef.current) return;
      const chapter = chaptersRef.current.find((c) => c.id === id);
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
        const current = editorRef.current;
        if (id === openIdRef.current && current) {
          current.commands.setContent(withTitleHeading(current.getHTML(), title), {
            emitUpdate: false,
          });
          // Text still waiting to be saved carries the old heading; it would
          // write the old title back over the new one.
          if (saverRef.current?.hasUnsaved()) saverRef.current.change(current.getHTML());
        }
      } catch (error) {
        console.error('[canvas] error inesperado al renombrar el capítulo:', error);
      }
    },
    [cloud, marker, updateChapter],
  );

  const onStatus = useCallback(
    async (id: string, status: ChapterStatus) => {
      if (!editableRef.current) return;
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
    [cloud, marker, updateChapter],
  );

  const confirmDelete = useCallback(async () => {
    const id = confirmDeleteId;
    setConfirmDeleteId(null);
    if (!id || !editableRef.current) return;
    try {
      const answer = await deleteChapter(cloud, id);
      if (answer.error) {
        console.error('[canvas] no se pudo eliminar el capítulo:', answer.error.message);
        return;
      }
      saverRef.current?.discard(id);
      const rest = chaptersRef.current.filter((c) => c.id !== id);
      chaptersRef.current = rest;
      setChapters(rest);
      if (openIdRef.current === id) openChapter(rest[0] ?? null);
    } catch (error) {
      console.error('[canvas] error inesperado al eliminar el capítulo:', error);
    }
  }, [cloud, confirmDeleteId, openChapter]);

  const acceptRecovery = useCallback(() => {
    const entry = recovery;
    const current = editorRef.current;
    setRecovery(null);
    if (!entry || !current || entry.chapterId !== openIdRef.current) return;
    current.commands.setContent(entry.html, { emitUpdate: false });
    saverRef.current?.change(current.getHTML());
    setLiveCount(countWords(current.getHTML()));
  }, [recovery]);

  const discardRecovery = useCallback(() => {
    if (recovery) clearRecovery(browserStorage(), userId, recovery.chapterId);
    setRecovery(null);
  }, [recovery, userId]);

  const loadVersions = useCallback(
    () => (openIdRef.current ? listChapterVersions(cloud, openIdRef.current) : Promise.resolve([])),
    [cloud],
  );

  /** Puts a stored version back, after keeping the current text as a version of its own. */
  const restoreVersion = useCallback(
    async (version: ChapterVersion) => {
      const id = openIdRef.current;
      const chapter = chaptersRef.current.find((c) => c.id === id);
      if (!editableRef.current || !id || !chapter || version.chapter_id !== id) {
        throw new Error('the version does not belong to the open chapter');
      }
      saverRef.current?.cancel();
      const current = editorRef.current?.getHTML() ?? chapter.content;
      const backup = await insertChapterVersion(cloud, id, current);
      if (backup.error) throw new Error(backup.error.message);
      const title = titleFromContent(version.content);
      const saved = await saveChapterContent(cloud, id, version.content, title);
      if (saved.error) throw new Error(saved.error.message);
      // The text typed before the restore is in the backup; it must not be
      // written back over the restored version.
      saverRef.current?.discard(id);
      marker.schedule();
      const restored = { ...chapter, content: version.content, ...(title ? { title } : {}) };
      chaptersRef.current = chaptersRef.current.map((c) => (c.id === id ? restored : c));
      setChapters(chaptersRef.current);
      openChapter(restored);
      showToast({ text: t('editor.versions_toast_restored') }, MESSAGE_TOAST_MS);
    },
    [cloud, marker, openChapter, showToast, t],
  );

  /** The open chapter as the writer sees it now, unsaved typing included. */
  const readOpenHtml = useCallback(() => {
    const current = editorRef.current;
    if (current) return current.getHTML();
    const open = chaptersRef.current.find((c) => c.id === openIdRef.current);
    return open ? withTitleHeading(open.content, open.title) : '';
  }, []);

  /**
   * A replacement is stored. The open chapter, when it changed, is rebuilt
   * from its new text: what was pending before was part of the replaced
   * text, so it is dropped rather than written back over the result.
   */
  const onReplaceApplied = useCallback(
    (result: { updated: ChapterRecord[]; openChanged: boolean; count: number }) => {
      chaptersRef.current = result.updated;
      setChapters(result.updated);
      const id = openIdRef.current;
      const open = result.updated.find((c) => c.id === id);
      if (result.openChanged && id && open) {
        saverRef.current?.discard(id);
        const shown = withTitleHeading(open.content, open.title);
        keeperRef.current?.markOpened(id, shown);
        lastHtmlRef.current = null;
        recount.cancel();
        setLiveCount(countWords(shown));
        setRemount((n) => n + 1);
      }
      marker.schedule();
      showToast(
        { text: t('editor.variable_replace_success', { count: result.count }) },
        MESSAGE_TOAST_MS,
      );
    },
    [marker, recount, showToast, t],
  );

  const openChapterRecord = chapters.find((c) => c.id === openId) ?? null;
  // The other chapters are counted only when the list changes, not at every recount.
  const total = otherWords + liveCount;
  const ended = isEventStatusEnded(eventStatus);

  /** Where a panel is drawn and how the writer moves and resizes it. */
  const placement = (panel: PanelId) => {
    const size = panelSize(layout, panel);
    const stored = panelPosition(layout, panel) ?? defaultPlace(layout, panel, viewport.width);
    return {
      at: keepReachable(stored, size, viewport),
      size,
      minSize: MIN_SIZES[panel],
      resizeLabel: t('editor.panel_resize'),
      onMove: (to: Point) =>
        changeLayout((l) => movePanel(l, panel, keepReachable(to, panelSize(l, panel), viewport))),
      onResize: (next: Size) => changeLayout((l) => resizePanelTo(l, panel, next)),
    };
  };

  return (
    <div
      className="writing-canvas"
      data-testid="writing-canvas"
      data-editable={editable}
      style={{ '--canvas-top': `${viewport.top}px` } as CSSProperties}
    >
      <main className="canvas-scroll">
        {ended && (
          <div className="canvas-banner" role="status">
            {t('editor.event_readonly_banner')}
          </div>
        )}
        {access === 'loading' && (
          <div className="canvas-banner canvas-banner--quiet" role="status">
            {t('editor.readonly_loading')}
          </div>
        )}
        {recovery && editable && (
          <div className="canvas-banner canvas-recovery" role="alert" data-testid="recovery-offer">
            <span>
              {t('editor.recovery_found', {
                date: new Intl.DateTimeFormat(displayLocale(), {
                  dateStyle: 'medium',
                  timeStyle: 'short',
                }).format(new Date(recovery.changedAt)),
              })}
            </span>
            <button type="button" onClick={acceptRecovery}>
              {t('editor.recovery_restore')}
            </button>
            <button type="button" onClick={discardRecovery}>
              {t('editor.recovery_discard')}
            </button>
          </div>
        )}
        {editor && editable ? (
          <ToolbarDock
            editor={editor}
            position={layout.toolbarPosition}
            size={layout.toolbarFloatingSize}
            viewport={viewport}
            onFloat={(at, size) =>
              changeLayout((l) => ({ ...l, toolbarPosition: at, toolbarFloatingSize: size }))
            }
            onMove={(at) =>
              changeLayout((l) => ({
                ...l,
                toolbarPosition: keepReachable(at, l.toolbarFloatingSize, viewport),
              }))
            }
          />
        ) : (
          <div className="canvas-toolbar-strip canvas-toolbar-strip--empty" />
        )}
        {openChapterRecord ? (
          <div className="manuscript-sheet" style={pageStyle(settings)}>
            <ChapterEditor
              key={`${openChapterRecord.id}:${remount}`}
              initialHtml={withTitleHeading(openChapterRecord.content, openChapterRecord.title)}
              editable={editable}
              spellcheck={isSpellcheckOn(settings)}
              placeholder={t('editor.placeholder_body')}
              onChange={onEditorChange}
              onReady={onEditorReady}
              inputGuard={inputGuard}
            />
          </div>
        ) : (
          <div className="canvas-empty">
            {loading ? t('editor.loading_chapter') : t('editor.empty_prompt')}
          </div>
        )}
      </main>
      {panelVisible(layout, 'chapters') && (
        <FloatingPanel
          className="chapters-panel"
          testId="chapters-panel"
          header={<ChaptersHeader projectTitle={projectTitle} />}
          {...placement('chapters')}
        >
          <ChapterList
            chapters={chapters}
            openId={openId}
            editable={editable}
            liveCount={liveCount}
            total={total}
            wordCap={wordCap}
            chapterLimitReached={limitReached}
            onOpen={(id) => void selectChapter(id)}
            onCreate={() => void onCreate()}
            onRename={(id, title) => void onRename(id, title)}
            onStatus={(id, status) => void onStatus(id, status)}
            onDelete={(id) => editable && setConfirmDeleteId(id)}
            onVersions={() => setVersionsOpen(true)}
            onReorder={(dragged, target, place) => void onReorder(dragged, target, place)}
          />
        </FloatingPanel>
      )}
      {panelVisible(layout, 'notes') && (
        <FloatingPanel
          className="notes-panel"
          testId="project-notes-panel"
          header={<NotesHeading text={t('editor.project_notes_heading')} />}
          {...placement('notes')}
        >
          <NotesField
            testId="project-notes"
            label={t('editor.project_notes_heading')}
            value={notesProjectId === projectId ? projectNotes : ''}
            placeholder={t('editor.project_notes_placeholder')}
            readOnly={!editable || notesProjectId !== projectId}
            onChange={onProjectNotes}
          />
        </FloatingPanel>
      )}
      {panelVisible(layout, 'chapterNotes') && openChapterRecord && (
        <FloatingPanel
          className="notes-panel"
          testId="chapter-notes-panel"
          header={<NotesHeading text={t('editor.chapter_notes_heading')} />}
          {...placement('chapterNotes')}
        >
          <NotesField
            testId="chapter-notes"
            label={t('editor.chapter_notes_heading')}
            value={openChapterRecord.notes}
            placeholder={t('editor.chapter_notes_placeholder')}
            readOnly={!editable}
            onChange={onChapterNotes}
            onBlur={onChapterNotesBlur}
          />
        </FloatingPanel>
      )}
      <ControlIsland
        at={layout.controlIslandPosition}
        viewport={viewport}
        visible={{
          chapters: layout.chaptersVisible,
          notes: layout.notesVisible,
          chapterNotes: layout.chapterNotesVisible,
        }}
        chapterOpen={openChapterRecord !== null}
        canReset={editable}
        onMove={(at) => changeLayout((l) => ({ ...l, controlIslandPosition: at }))}
        onReset={onResetLayout}
        onToggle={toggle}
        onReplace={() => setReplaceOpen(true)}
        onVersions={() => setVersionsOpen(true)}
      />
      <SaveToast message={toast} />
      {versionsOpen && openChapterRecord && (
        <VersionHistoryDialog
          chapterTitle={openChapterRecord.title}
          editable={editable}
          load={loadVersions}
          restore={restoreVersion}
          onClose={() => setVersionsOpen(false)}
        />
      )}
      {replaceOpen && openChapterRecord && (
        <ReplaceDialog
          cloud={cloud}
          chapters={chapters}
          openChapterId={openChapterRecord.id}
          readOpenHtml={readOpenHtml}
          editable={editable}
          cancelPendingSave={() => saverRef.current?.cancel()}
          onApplied={onReplaceApplied}
          onClose={() => setReplaceOpen(false)}
        />
      )}
      {confirmDeleteId && (
        <ConfirmDialog
          title={t('editor.confirm_dialog.delete_chapter.title')}
          message={t('editor.confirm_dialog.delete_chapter.message')}
          confirmLabel={t('common.delete')}
          cancelLabel={t('common.cancel')}
          onConfirm={() => void confirmDelete()}
          onCancel={() => setConfirmDeleteId(null)}
        />
      )}
      {notice && (
        <NoticeDialog
          title={t('editor.panel_chapters')}
          message={notice}
          onClose={() => setNotice(null)}
        />
      )}
    </div>
  );
}
