/** The "wiki" tab: the category rail, the list panel, its resize handle and the detail panel. */
import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useProjectCatalogue } from '../../../community/dashboard';
import { cloudConfig } from '../../../foundation/cloud';
import { ConfirmDialog } from '../../../foundation/dialogs';
// Straight from its file: the frame's index also holds the shell that shows this screen.
import { registerLeaveGuard } from '../../../foundation/frame/leaveGuards';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
// Straight from its file: the workspace's index holds this screen's own tab table.
import { useFillWindow } from '../../../foundation/workspace/useFillWindow';
import { CATEGORY_SCREENS, screenOf } from '../fields';
import { clampListWidth, LIST_WIDTH_DEFAULT, readListWidth, storeListWidth } from '../listWidth';
import { useWikiScreen } from '../store';
import { ConflictDialog } from './ConflictDialog';
import { DetailPanel } from './DetailPanel';
import { DraftOffers } from './DraftOffers';
import { CategoryIcon } from './icons';
import { ListPanel } from './ListPanel';
import './wiki.css';

function CategoryRail() {
  const { t } = useTranslation();
  const category = useWikiScreen((s) => s.category);
  const choose = useWikiScreen((s) => s.chooseCategory);
  return (
    <nav className="wiki-category-rail" aria-label={t('wiki.common.categories_label')}>
      {CATEGORY_SCREENS.map((screen) => (
        <button
          key={screen.id}
          type="button"
          className={`wiki-rail-button${screen.id === category ? ' wiki-rail-button--active' : ''}`}
          title={t(screen.nameKey)}
          aria-label={t(screen.nameKey)}
          aria-pressed={screen.id === category}
          data-category={screen.id}
          onClick={() => choose(screen.id)}
        >
          <CategoryIcon icon={screen.icon} />
        </button>
      ))}
    </nav>
  );
}

/** The list panel's width, changed by dragging the handle and kept after every change. */
function useListWidth() {
  const [width, setWidth] = useState(readListWidth);
  const drag = useRef<{ x: number; width: number } | null>(null);
  const change = useCallback((next: number) => {
    const held = clampListWidth(next);
    setWidth(held);
    storeListWidth(held);
  }, []);
  const handle = {
    onPointerDown(event: PointerEvent<HTMLDivElement>) {
      drag.current = { x: event.clientX, width };
      event.currentTarget.setPointerCapture(event.pointerId);
    },
    onPointerMove(event: PointerEvent<HTMLDivElement>) {
      if (drag.current) change(drag.current.width + event.clientX - drag.current.x);
    },
    onPointerUp() {
      drag.current = null;
    },
    onPointerCancel() {
      drag.current = null;
    },
    onDoubleClick() {
      change(LIST_WIDTH_DEFAULT);
    },
  };
  return { width, handle };
}

export function WikiScreen({ cloud, userId, projectId, wikiReadOnly }: TabScreenProps) {
  const { t } = useTranslation();
  const fill = useFillWindow<HTMLDivElement>();
  const category = useWikiScreen((s) => s.category);
  const open = useWikiScreen((s) => s.open);
  const load = useWikiScreen((s) => s.load);
  const confirmingDelete = useWikiScreen((s) => s.confirmingDelete);
  const pendingMove = useWikiScreen((s) => s.pendingMove);
  const conflict = useWikiScreen((s) => s.conflict);
  const owned = useProjectCatalogue((s) => s.ownedProjects);
  const shared = useProjectCatalogue((s) => s.sharedProjects);
  const { width, handle } = useListWidth();
  const screen = screenOf(category);
  const cloudUrl = cloudConfig()?.url ?? '';

  useEffect(() => open(projectId, userId), [open, projectId, userId]);
  // Another tab or the dashboard waits for the writer's answer about an unsaved entry.
  useEffect(
    () =>
      registerLeaveGuard('wiki entry', (proceed) => useWikiScreen.getState().holdLeave(proceed)),
    [],
  );
  useEffect(() => {
    void load(cloud);
  }, [load, cloud, projectId, category, owned, shared]);
  useEffect(() => {
    if (wikiReadOnly) useWikiScreen.getState().closeForReadOnly();
  }, [wikiReadOnly]);

  const report = (message: string | null) => {
    if (message !== null) window.alert(message);
  };
  const save = () => {
    void useWikiScreen.getState().save({ cloud, cloudUrl, t }).then(report);
  };
  const resolve = (choice: 'mine' | 'theirs' | 'new' | 'discard') => {
    void useWikiScreen.getState().resolveConflict(choice, { cloud, cloudUrl, t }).then(report);
  };

  return (
    <div
      className="wiki-view-root"
      data-tab-panel="wiki"
      ref={fill.ref}
      style={fill.style}
      data-read-only={wikiReadOnly}
    >
      <CategoryRail />
      <DraftOffers readOnly={wikiReadOnly} />
      <div className="wiki-module">
        <ListPanel screen={screen} readOnly={wikiReadOnly} width={width} />
        <div
          className="wiki-list-resize-handle"
          role="separator"
          aria-orientation="vertical"
          aria-label={t('wiki.common.resize_list_panel')}
          title={t('wiki.common.resize_list_panel_hint')}
          {...handle}
        />
        <DetailPanel
          screen={screen}
          readOnly={wikiReadOnly}
          cloud={cloud}
          projectId={projectId}
          onSave={save}
        />
      </div>
      {confirmingDelete && !wikiReadOnly ? (
        <ConfirmDialog
          title={t(`${screen.deleteKey}.title`)}
          message={t(`${screen.deleteKey}.message`)}
          confirmLabel={t('common.delete')}
          cancelLabel={t('common.cancel')}
          onCancel={() => useWikiScreen.getState().dismissDelete()}
          onConfirm={() => {
            // The entry stays on screen; the writer hears why it did not go.
            void useWikiScreen
              .getState()
              .confirmDelete({ cloud, cloudUrl })
              .then((done) => {
                if (!done) window.alert(t('wiki.common.err_delete_failed'));
              });
          }}
        />
      ) : null}
      {conflict && !wikiReadOnly ? (
        <ConflictDialog
          screen={screen}
          conflict={conflict}
          onChoose={resolve}
          onDismiss={() => useWikiScreen.setState({ conflict: null })}
        />
      ) : null}
      {pendingMove ? (
        <ConfirmDialog
          title={t('wiki.common.unsaved_title')}
          message={t('wiki.common.unsaved_message')}
          confirmLabel={t('wiki.common.discard')}
          cancelLabel={t('wiki.common.keep_editing')}
          onCancel={() => useWikiScreen.getState().answerPendingMove(false)}
          onConfirm={() => useWikiScreen.getState().answerPendingMove(true)}
        />
      ) : null}
    </div>
  );
}
