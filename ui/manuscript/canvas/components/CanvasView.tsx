/**
 * What the canvas shows: the banners, the toolbar, the sheet with the
 * chapter editor, the floating panels, the control island, the toast and the
 * dialogs. Everything it shows comes from the open project's controller, and
 * everything the writer does is one of its actions.
 */
import { useCallback, useEffect, type CSSProperties } from 'react';
import { useTranslation } from 'react-i18next';
import { useShallow } from 'zustand/react/shallow';
import type { AccessLevel } from '../../../community/access';
import { ConfirmDialog, NoticeDialog } from '../../../foundation/dialogs';
import { followManuscriptSpellcheck } from '../../../foundation/host';
import { displayLocale } from '../../../foundation/i18n';
import { isSpellcheckOn, useManuscriptSettingsCache } from '../../records';
import { ChapterEditor, pageStyle } from '../../editor';
import { VersionHistoryDialog } from '../../saving';
import { ReplaceDialog } from '../../replace';
import { useCanvas, useCanvasController } from '../controller';
import { chapterLimitReached } from '../eventLimits';
import {
  defaultPlace,
  keepReachable,
  MIN_SIZES,
  movePanel,
  panelPosition,
  panelSize,
  panelVisible,
  resizePanelTo,
  type PanelId,
  type Point,
  type Size,
} from '../layout';
import { ChapterList, ChaptersHeader } from './ChapterList';
import { ControlIsland } from './ControlIsland';
import { FloatingPanel } from './FloatingPanel';
import { NotesField, NotesHeading } from './NotesField';
import { SaveToast } from './SaveToast';
import { ToolbarDock } from './ToolbarDock';
import { useViewport } from './useViewport';

function RecoveryBanner() {
  const { t } = useTranslation();
  const controller = useCanvasController();
  const recovery = useCanvas((s) => s.recovery);
  const editable = useCanvas((s) => s.facts.editable);
  if (!recovery || !editable) return null;
  return (
    <div className="canvas-banner canvas-recovery" role="alert" data-testid="recovery-offer">
      <span>
        {t('editor.recovery_found', {
          date: new Intl.DateTimeFormat(displayLocale(), {
            dateStyle: 'medium',
            timeStyle: 'short',
          }).format(new Date(recovery.changedAt)),
        })}
      </span>
      <button type="button" onClick={controller.acceptRecovery}>
        {t('editor.recovery_restore')}
      </button>
      <button type="button" onClick={controller.discardRecovery}>
        {t('editor.recovery_discard')}
      </button>
    </div>
  );
}

/** The sheet with the open chapter, or the loading and empty texts. */
function Sheet() {
  const { t } = useTranslation();
  const controller = useCanvasController();
  const { openId, remount, shownHtml, loading, editable, shared, awaitingShared } = useCanvas(
    useShallow((s) => ({
      openId: s.openId,
      remount: s.remount,
      shownHtml: s.shownHtml,
      loading: s.loading,
      // Refused changes leave the page to read and copy from, not to type on.
      editable: s.facts.editable && s.refusedId !== s.openId,
      shared: s.shared,
      awaitingShared: s.awaitingShared,
    })),
  );
  const settings = useManuscriptSettingsCache((s) => s.getSnapshot(controller.projectId));
  const spellcheck = isSpellcheckOn(settings);
  // The desktop window's checker follows the switch of the manuscript on screen.
  useEffect(() => followManuscriptSpellcheck(spellcheck), [spellcheck]);
  if (openId === null || awaitingShared) {
    return (
      <div className="canvas-empty">
        {loading || awaitingShared ? t('editor.loading_chapter') : t('editor.empty_prompt')}
      </div>
    );
  }
  return (
    <div className="manuscript-sheet" style={pageStyle(settings)}>
      <ChapterEditor
        key={`${openId}:${remount}`}
        initialHtml={shownHtml}
        {...(shared ? { shared } : {})}
        editable={editable}
        spellcheck={spellcheck}
        placeholder={t('editor.placeholder_body')}
        onChange={controller.editorChanged}
        onRemoteChange={controller.editorRemoteChanged}
        onReady={controller.attachEditor}
        inputGuard={controller.inputGuard}
      />
    </div>
  );
}

export function CanvasView(props: { access: AccessLevel }) {
  const { t } = useTranslation();
  const controller = useCanvasController();
  const viewport = useViewport();
  const state = useCanvas(
    useShallow((s) => ({
      chapters: s.chapters,
      openId: s.openId,
      projectTitle: s.projectTitle,
      projectNotes: s.projectNotes,
      notesReady: s.notesReady,
      projectNotesFailing: s.projectNotesFailing,
      chapterNotesFailing: s.chapterNotesFailing,
      liveCount: s.liveCount,
      otherWords: s.otherWords,
      editor: s.editor,
      toast: s.toast,
      notice: s.notice,
      confirmDeleteId: s.confirmDeleteId,
      versionsOpen: s.versionsOpen,
      replaceOpen: s.replaceOpen,
      layout: s.layout,
      facts: s.facts,
    })),
  );
  const { layout, facts, chapters, openId } = state;
  const editable = facts.editable;
  const openChapter = chapters.find((c) => c.id === openId) ?? null;
  const total = state.otherWords + state.liveCount;
  const ended = facts.ended;
  const limitReached = chapterLimitReached(chapters.length, facts.chapterLimit);
  const { changeLayout } = controller;

  /** Where a panel is drawn and how the writer moves and resizes it. */
  const placement = useCallback(
    (panel: PanelId) => {
      const size = panelSize(layout, panel);
      const stored = panelPosition(layout, panel) ?? defaultPlace(layout, panel, viewport.width);
      return {
        at: keepReachable(stored, size, viewport),
        size,
        minSize: MIN_SIZES[panel],
        resizeLabel: t('editor.panel_resize'),
        onMove: (to: Point) =>
          changeLayout((l) =>
            movePanel(l, panel, keepReachable(to, panelSize(l, panel), viewport)),
          ),
        onResize: (next: Size) => changeLayout((l) => resizePanelTo(l, panel, next)),
      };
    },
    [changeLayout, layout, t, viewport],
  );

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
        {props.access === 'loading' && (
          <div className="canvas-banner canvas-banner--quiet" role="status">
            {t('editor.readonly_loading')}
          </div>
        )}
        <RecoveryBanner />
        {state.editor && editable ? (
          <ToolbarDock
            editor={state.editor}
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
        <Sheet />
      </main>
      {panelVisible(layout, 'chapters') && (
        <FloatingPanel
          className="chapters-panel"
          testId="chapters-panel"
          header={<ChaptersHeader projectTitle={state.projectTitle} />}
          {...placement('chapters')}
        >
          <ChapterList
            chapters={chapters}
            openId={openId}
            editable={editable}
            liveCount={state.liveCount}
            total={total}
            wordCap={facts.wordCap}
            chapterLimitReached={limitReached}
            onOpen={(id) => void controller.selectChapter(id)}
            onCreate={() => void controller.createChapter()}
            onRename={(id, title) => void controller.renameChapter(id, title)}
            onStatus={(id, status) => void controller.setStatus(id, status)}
            onDelete={controller.askDelete}
            onVersions={controller.openVersions}
            onReorder={(dragged, target, place) => void controller.reorder(dragged, target, place)}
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
            value={state.notesReady ? state.projectNotes : ''}
            placeholder={t('editor.project_notes_placeholder')}
            readOnly={!editable || !state.notesReady}
            status={state.projectNotesFailing ? t('editor.notes_not_saved') : undefined}
            onChange={controller.changeProjectNotes}
          />
        </FloatingPanel>
      )}
      {panelVisible(layout, 'chapterNotes') && openChapter && (
        <FloatingPanel
          className="notes-panel"
          testId="chapter-notes-panel"
          header={<NotesHeading text={t('editor.chapter_notes_heading')} />}
          {...placement('chapterNotes')}
        >
          <NotesField
            testId="chapter-notes"
            label={t('editor.chapter_notes_heading')}
            value={openChapter.notes}
            placeholder={t('editor.chapter_notes_placeholder')}
            readOnly={!editable}
            status={state.chapterNotesFailing ? t('editor.notes_not_saved') : undefined}
            onChange={controller.changeChapterNotes}
            onBlur={controller.leaveChapterNotes}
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
        chapterOpen={openChapter !== null}
        canReset={editable}
        onMove={(at) => changeLayout((l) => ({ ...l, controlIslandPosition: at }))}
        onReset={controller.resetLayout}
        onToggle={controller.togglePanel}
        onReplace={controller.openReplace}
        onVersions={controller.openVersions}
      />
      <SaveToast message={state.toast} />
      {state.versionsOpen && openChapter && (
        <VersionHistoryDialog
          chapterTitle={openChapter.title}
          editable={editable}
          load={controller.loadVersions}
          restore={controller.restoreVersion}
          onClose={controller.closeVersions}
        />
      )}
      {state.replaceOpen && openChapter && (
        <ReplaceDialog
          chapters={chapters}
          openChapterId={openChapter.id}
          readOpenHtml={controller.readOpenHtml}
          editable={editable}
          settleSaves={controller.settleSaves}
          write={controller.writeReplaced}
          onApplied={controller.replaceApplied}
          onClose={controller.closeReplace}
        />
      )}
      {state.confirmDeleteId && (
        <ConfirmDialog
          title={t('confirm_dialog.delete_chapter.title')}
          message={t('confirm_dialog.delete_chapter.message')}
          confirmLabel={t('common.delete')}
          cancelLabel={t('common.cancel')}
          onConfirm={() => void controller.confirmDelete()}
          onCancel={controller.cancelDelete}
        />
      )}
      {state.notice && (
        <NoticeDialog
          title={t('editor.panel_chapters')}
          message={state.notice}
          onClose={controller.dismissNotice}
        />
      )}
    </div>
  );
}
