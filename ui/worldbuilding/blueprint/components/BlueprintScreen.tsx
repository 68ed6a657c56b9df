/** The "esquema" tab: the library beside the board, and the board's load, refresh and saving. */
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ReactFlowProvider } from '@xyflow/react';
import { useStore } from 'zustand';
import i18n from 'i18next';
import { useProjectCatalogue } from '../../../community/dashboard';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
// Straight from its file: the workspace's index holds the tab table this screen joins.
import { useFillWindow } from '../../../foundation/workspace/useFillWindow';
import { useWikiRevision } from '../../wiki';
import { REFRESH_INTERVAL_MS } from '../board/cardRefresh';
import { createBoardStore } from '../board/store';
import { LibraryPanel } from '../library/components/LibraryPanel';
import { revisionConcerns } from '../library/reloadTriggers';
import type { BoardTexts } from '../model/types';
import { NODES_REMOVED_EVENT, type NodesRemovedDetail } from '../removeNodes';
import { flushBoardSave } from '../saveQueue';
import { BoardCanvas } from './BoardCanvas';
import { BoardContext } from './boardContext';
import { ConflictDialog, RecoveryDialog } from './SafetyDialogs';
import { SaveStatus } from './SaveStatus';
import './blueprint.css';

function boardTexts(): BoardTexts {
  const t = i18n.t.bind(i18n);
  return {
    nodeNumbered: (n) => t('wiki.blueprint.node_numbered', { n }),
    idea: t('wiki.blueprint.idea'),
    untitled: t('wiki.common.unnamed'),
    groupDefault: t('wiki.blueprint.group_default_name'),
    playlist: t('wiki.blueprint.playlist_default'),
  };
}

function useDarkTheme(): boolean {
  const [dark, setDark] = useState(() => document.documentElement.classList.contains('dark'));
  useEffect(() => {
    const root = document.documentElement;
    const observer = new MutationObserver(() => setDark(root.classList.contains('dark')));
    observer.observe(root, { attributes: true, attributeFilter: ['class'] });
    return () => observer.disconnect();
  }, []);
  return dark;
}

export function BlueprintScreen(props: TabScreenProps) {
  const { t } = useTranslation();
  const fill = useFillWindow<HTMLDivElement>();
  const dark = useDarkTheme();
  const { cloud, projectId, access, blueprintReadOnly: readOnly } = props;
  const { userId } = props;
  const store = useMemo(
    () => createBoardStore({ cloud, texts: boardTexts, userId }),
    [cloud, userId],
  );
  const status = useStore(store, (s) => s.status);
  const loads = useStore(store, (s) => s.loads);
  const error = useStore(store, (s) => s.error);
  const asideCount = useStore(store, (s) => s.aside.nodes.length + s.aside.edges.length);
  const owned = useProjectCatalogue((s) => s.ownedProjects);
  const shared = useProjectCatalogue((s) => s.sharedProjects);
  const [noticeClosed, setNoticeClosed] = useState(false);

  // The board is read again when the project, the project list or the access
  // answer changes; a save still waiting is sent first (inside `load`).
  useEffect(() => {
    setNoticeClosed(false);
    void store
      .getState()
      .load(
        projectId,
        { loading: access === 'loading', canCreate: access === 'owner' || access === 'editor' },
        readOnly,
      );
    // `readOnly` follows on its own below; it does not need a new read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [store, projectId, access, owned, shared]);

  useEffect(() => store.getState().setReadOnly(readOnly), [store, readOnly]);

  useEffect(() => {
    const onHide = () => void flushBoardSave();
    window.addEventListener('pagehide', onHide);
    return () => {
      window.removeEventListener('pagehide', onHide);
      void store.getState().leave();
    };
  }, [store]);

  useEffect(() => {
    if (status !== 'ready') return;
    const timer = setInterval(() => void store.getState().refreshCards(false), REFRESH_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [store, status]);

  useEffect(
    () =>
      useWikiRevision.subscribe((now, before) => {
        if (now.counter !== before.counter && revisionConcerns(now.lastProjectId, projectId)) {
          void store.getState().refreshCards(true);
        }
      }),
    [store, projectId],
  );

  useEffect(() => {
    const onRemoved = (event: Event) => {
      const detail = (event as CustomEvent<NodesRemovedDetail>).detail;
      if (detail?.projectId === projectId) store.getState().removedElsewhere(detail.sourceId);
    };
    window.addEventListener(NODES_REMOVED_EVENT, onRemoved);
    return () => window.removeEventListener(NODES_REMOVED_EVENT, onRemoved);
  }, [store, projectId]);

  const context = useMemo(() => ({ store, cloud, projectId }), [store, cloud, projectId]);

  let main;
  if (!projectId) main = <p className="bp-message">{t('wiki.blueprint.no_project_route')}</p>;
  else if (status === 'error')
    main = (
      <p className="bp-message bp-message--error">{error || t('wiki.blueprint.load_error')}</p>
    );
  else if (status === 'noRow')
    main = <p className="bp-message">{t('wiki.blueprint.viewer_no_canvas_row')}</p>;
  else if (status !== 'ready')
    main = <p className="bp-message">{t('wiki.blueprint.loading_canvas')}</p>;
  else
    main = (
      <ReactFlowProvider>
        <BoardCanvas dark={dark} />
        {asideCount > 0 && !noticeClosed && (
          <div className="bp-notice" role="status">
            <span>{t('wiki.blueprint.load_partial', { count: asideCount })}</span>
            <button
              type="button"
              aria-label={t('wiki.blueprint.notice_close')}
              onClick={() => setNoticeClosed(true)}
            >
              ×
            </button>
          </div>
        )}
        <SaveStatus projectId={projectId} />
        <ConflictDialog />
        <RecoveryDialog />
      </ReactFlowProvider>
    );

  return (
    <BoardContext.Provider value={context}>
      <div
        className="bp-screen"
        data-tab-panel="esquema"
        data-board-status={status}
        data-board-loads={loads}
        ref={fill.ref}
        style={fill.style}
      >
        <LibraryPanel
          cloud={cloud}
          projectId={projectId}
          userId={props.userId}
          readOnly={readOnly}
          onPick={(item) => store.getState().setPending(item)}
        />
        <div className="bp-main">{main}</div>
      </div>
    </BoardContext.Provider>
  );
}
