/**
 * One open board: its load, its nodes and connections, the dialogs and modes
 * of the screen, and every rule that changes the board. The screen renders
 * this store and hands it the canvas's events; one store per open board.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { EdgeChangeset, NodeChangeset, type Connection, type NodeChange } from '@xyflow/react';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { createBoardRow, loadBoardRow } from '../api';
import {
  addConnection,
  dialogValuesOf,
  labelConnection,
  type EdgeDialogValues,
} from '../model/connections';
import {
  applyFrameMembership,
  deleteFrame,
  nestedIds,
  type FrameDeleteChoice,
} from '../model/frames';
import { CREATED_SIZE, GROUP_DRAG_HANDLE } from '../model/kinds';
import { normaliseBoard } from '../model/normalise';
import { droppedPlaylist, place, type PendingItem, type Point } from '../model/placement';
import { pictureAddresses, withoutSource } from '../model/removal';
import type { AsideItems, BoardData, BoardEdge, BoardNode, BoardTexts } from '../model/types';
import { NO_ASIDE } from '../model/types';
import { boardDrafts, type BoardDraft } from '../boardDrafts';
import { stableText } from '../model/merge';
import {
  adoptRow,
  canonicalBoard,
  conflictOf,
  flushBoardSave,
  onBoardReplaced,
  pendingBoardSave,
  rowBase,
  scheduleBoardSave,
} from '../saveQueue';
import { sameStamp } from '../../../foundation/edits/conditionalSave';
import { CardRefresher } from './cardRefresh';

export type BoardStatus = 'idle' | 'loading' | 'error' | 'noRow' | 'ready';
export type MenuAction = 'note' | 'image' | 'youtube' | 'group';

export interface BoardAccess {
  /** Still being resolved: a missing row is neither made nor reported yet. */
  loading: boolean;
  /** Owner or editor: may make the missing row. */
  canCreate: boolean;
}

export interface BoardState {
  status: BoardStatus;
  /** How many times the board was read since it opened; shown on the screen for tests and support. */
  loads: number;
  error: string;
  projectId: string;
  rowId: string | null;
  readOnly: boolean;
  nodes: BoardNode[];
  edges: BoardEdge[];
  aside: AsideItems;
  pending: PendingItem | null;
  menu: { screen: Point; flow: Point } | null;
  edgeDialog: { edgeId: string; values: EdgeDialogValues } | null;
  frameDelete: { frameId: string } | null;
  /** A recovery copy of this board the cloud never confirmed, offered back on opening. */
  recovery: { changedAt: number } | null;
}

export interface BoardDeps {
  cloud: SupabaseClient;
  texts: () => BoardTexts;
  uuid?: () => string;
  /** The signed-in writer: the board's recovery copy is theirs alone. */
  userId?: string;
}

export interface BoardActions {
  load(projectId: string, access: BoardAccess, readOnly: boolean): Promise<void>;
  setReadOnly(readOnly: boolean): void;
  nodesChanged(changes: NodeChangeset<BoardNode>): void;
  edgesChanged(changes: EdgeChangeset<BoardEdge>): void;
  connect(connection: Connection): void;
  updateData(nodeId: string, patch: BoardData): void;
  replaceData(nodeId: string, data: BoardData): void;
  droppedNodes(ids: readonly string[]): void;
  setPending(item: PendingItem | null): void;
  placeAt(point: Point): void;
  dropAt(json: string, point: Point): void;
  openMenu(screen: Point, flow: Point): void;
  closeMenu(): void;
  addFromMenu(action: MenuAction): void;
  openEdgeDialog(edgeId: string): void;
  closeEdgeDialog(): void;
  saveEdgeDialog(values: EdgeDialogValues): void;
  deleteEdgeFromDialog(): void;
  beforeDelete(nodes: BoardNode[], edges: BoardEdge[]): { nodes: BoardNode[]; edges: BoardEdge[] };
  resolveFrameDelete(choice: FrameDeleteChoice): void;
  refreshCards(force: boolean): Promise<void>;
  removedElsewhere(sourceId: string): void;
  restoreRecovery(): void;
  discardRecovery(): void;
  leave(): Promise<boolean>;
}

export type BoardStore = StoreApi<BoardState & BoardActions>;

const INITIAL: Omit<BoardState, 'loads'> = {
  status: 'idle',
  error: '',
  projectId: '',
  rowId: null,
  readOnly: false,
  nodes: [],
  edges: [],
  aside: NO_ASIDE,
  pending: null,
  menu: null,
  edgeDialog: null,
  frameDelete: null,
  recovery: null,
};

/** A change the writer made to the board, as opposed to the canvas measuring or selecting. */
function isRealNodeChange(change: NodeChange<BoardNode>): boolean {
  if (change.type === 'select') return false;
  if (change.type === 'dimensions')
    return change.resizing !== undefined || change.setAttributes !== undefined;
  return true;
}

export function createBoardStore(deps: BoardDeps): BoardStore {
  const uuid = deps.uuid ?? (() => crypto.randomUUID());
  let loadToken = 0;
  let refresher: CardRefresher | null = null;
  let refreshing = false;
  let offered: { draft: BoardDraft; baseUpdatedAt: string | null } | null = null;
  let stopListening: (() => void) | null = null;

  return createStore<BoardState & BoardActions>()((set, get) => {
    /** Sets the board; a real change of a writable, ready board is queued for saving. */
    function commit(
      nodes: BoardNode[],
      edges: BoardEdge[],
      save = true,
      dropped: readonly string[] = [],
    ): void {
      const s = get();
      if (nodes === s.nodes && edges === s.edges) return;
      set({ nodes, edges });
      if (save && s.status === 'ready' && s.rowId && !s.readOnly) {
        scheduleBoardSave(
          {
            cloud: deps.cloud,
            projectId: s.projectId,
            rowId: s.rowId,
            userId: deps.userId,
            nodes,
            edges,
            aside: s.aside,
            texts: deps.texts(),
          },
          dropped,
        );
      }
    }

    /** Shows a board the queue holds in stored form (a join, the writer's answer, a restored copy). */
    function show(board: { nodes: unknown; edges: unknown }): void {
      const loaded = normaliseBoard(board.nodes, board.edges, deps.texts());
      set({ nodes: loaded.nodes, edges: loaded.edges, aside: loaded.aside });
    }

    const editable = () => get().status === 'ready' && !get().readOnly;

    /** The writer's unconfirmed copy of this board, when it holds something the row does not. */
    function recoveryFor(
      projectId: string,
      rowId: string,
      row: { nodes: unknown; edges: unknown },
    ): { changedAt: number } | null {
      if (!deps.userId) return null;
      const draft = boardDrafts().read(deps.userId, projectId);
      if (!draft || draft.value.rowId !== rowId) return null;
      const stored = canonicalBoard(row.nodes, row.edges, deps.texts());
      const copy = canonicalBoard(draft.value.nodes, draft.value.edges, deps.texts());
      if (stableText(stored) === stableText(copy)) {
        // The row already holds it: the confirmation came, the clearing did not.
        boardDrafts().clear(deps.userId, projectId);
        return null;
      }
      offered = { draft: draft.value, baseUpdatedAt: draft.baseUpdatedAt };
      return { changedAt: draft.changedAt };
    }

    return {
      ...INITIAL,
      loads: 0,

      async load(projectId, access, readOnly) {
        const token = ++loadToken;
        refresher = null;
        offered = null;
        stopListening?.();
        stopListening = null;
        set({
          ...INITIAL,
          projectId,
          readOnly,
          status: projectId ? 'loading' : 'idle',
          loads: get().loads + 1,
        });
        if (!projectId) return;
        // A save still waiting (an edit made just before the project list or
        // the access answer was reloaded) is sent before the row is read again,
        // so the read sees it and nothing the writer did is lost.
        await flushBoardSave();
        if (token !== loadToken) return;
        let answer = await loadBoardRow(deps.cloud, projectId);
        if (token !== loadToken) return;
        if (!answer.error && !answer.row) {
          if (access.loading) return;
          if (!access.canCreate) {
            set({ status: 'noRow' });
            return;
          }
          answer = await createBoardRow(deps.cloud, projectId);
          if (token !== loadToken) return;
        }
        if (answer.error || !answer.row) {
          set({ status: 'error', error: answer.error?.message ?? '' });
          return;
        }
        const row = answer.row;
        // A save that could not be sent yet is newer than the row: the writer
        // keeps seeing it while the queue goes on trying, and it still goes
        // onto the version it was made from, so a newer row is never overwritten.
        const waiting = pendingBoardSave();
        const mine = waiting && waiting.rowId === row.id ? waiting : null;
        const rowBoard = normaliseBoard(row.nodes, row.edges, deps.texts());
        const board = mine
          ? mine.aside.nodes.length > 0 && mine.nodes.length === 0
            ? normaliseBoard(mine.aside.nodes, mine.aside.edges, deps.texts())
            : { nodes: mine.nodes, edges: mine.edges, aside: mine.aside }
          : rowBoard;
        if (!mine && !conflictOf(row.id)) {
          adoptRow(row.id, row.updatedAt, canonicalBoard(row.nodes, row.edges, deps.texts()));
        }
        stopListening = onBoardReplaced((rowId, replaced) => {
          if (rowId === get().rowId && token === loadToken) show(replaced);
        });
        const recovery = mine ? null : recoveryFor(projectId, row.id, row);
        refresher = new CardRefresher(deps.cloud, projectId);
        const refreshed = await refresher.refresh(board.nodes, true).catch(() => board.nodes);
        if (token !== loadToken) return;
        set({
          status: 'ready',
          rowId: row.id,
          nodes: refreshed,
          edges: board.edges,
          aside: board.aside,
          recovery: recovery && !readOnly ? { changedAt: recovery.changedAt } : null,
        });
      },

      setReadOnly(readOnly) {
        if (readOnly)
          set({ readOnly, pending: null, menu: null, edgeDialog: null, frameDelete: null });
        else set({ readOnly });
      },

      nodesChanged(changeset) {
        const s = get();
        const changes = changeset.toArray();
        const real = changes.some(isRealNodeChange);
        if (real && !editable()) {
          // A reader may still select and the canvas still measure; nothing else reaches the board.
          const harmless = changes.filter((c) => !isRealNodeChange(c));
          if (harmless.length > 0) set({ nodes: new NodeChangeset(harmless).applyTo(s.nodes) });
          return;
        }
        const removed = changes.filter((c) => c.type === 'remove').map((c) => c.id);
        const gone = new Set(removed);
        // Pictures of removed image cards go only once the saved row no longer names them.
        const dropped = pictureAddresses(s.nodes.filter((n) => gone.has(n.id)));
        const nodes = changeset.applyTo(s.nodes);
        const edges =
          removed.length > 0
            ? s.edges.filter((e) => !gone.has(e.source) && !gone.has(e.target))
            : s.edges;
        if (real) commit(nodes, edges, true, dropped);
        else set({ nodes, edges });
      },

      edgesChanged(changeset) {
        const s = get();
        const real = changeset.toArray().some((c) => c.type !== 'select');
        if (real && !editable()) return;
        const edges = changeset.applyTo(s.edges);
        if (real) commit(s.nodes, edges);
        else set({ edges });
      },

      connect(connection) {
        if (!editable()) return;
        commit(get().nodes, addConnection(get().edges, connection));
      },

      updateData(nodeId, patch) {
        if (!editable()) return;
        const nodes = get().nodes.map((n) =>
          n.id === nodeId ? { ...n, data: { ...n.data, ...patch } } : n,
        );
        commit(nodes, get().edges);
      },

      replaceData(nodeId, data) {
        if (!editable()) return;
        commit(
          get().nodes.map((n) => (n.id === nodeId ? { ...n, data } : n)),
          get().edges,
        );
      },

      droppedNodes(ids) {
        if (!editable()) return;
        let nodes = get().nodes;
        for (const id of ids) nodes = applyFrameMembership(nodes, id);
        commit(nodes, get().edges);
      },

      setPending(item) {
        if (item && !editable()) return;
        set({ pending: item, menu: null });
      },

      placeAt(point) {
        const item = get().pending;
        set({ pending: null });
        if (!item || !editable()) return;
        const board = place({ nodes: get().nodes, edges: get().edges }, item, point, { uuid });
        commit(board.nodes, board.edges);
      },

      dropAt(json, point) {
        if (!editable()) return;
        const playlist = droppedPlaylist(json);
        if (!playlist) return;
        const board = place(
          { nodes: get().nodes, edges: get().edges },
          {
            mode: 'music',
            id: `playlist-${playlist.playlistId}`,
            type: 'playlistNode',
            data: playlist,
          },
          point,
          { uuid },
        );
        commit(board.nodes, board.edges);
      },

      openMenu(screen, flow) {
        if (!editable()) return;
        set({ menu: { screen, flow } });
      },

      closeMenu() {
        if (get().menu) set({ menu: null });
      },

      addFromMenu(action) {
        const menu = get().menu;
        set({ menu: null });
        if (!menu || !editable()) return;
        const id = uuid();
        const position = { ...menu.flow };
        let node: BoardNode;
        switch (action) {
          case 'note':
            node = {
              id,
              type: 'postItNode',
              position,
              data: { title: '', text: '' },
              style: { ...CREATED_SIZE.postIt },
            };
            break;
          case 'image':
            node = {
              id,
              type: 'imageNode',
              position,
              data: { imageUrl: '' },
              style: { ...CREATED_SIZE.image },
            };
            break;
          case 'youtube':
            node = {
              id,
              type: 'youtubeNode',
              position,
              data: { videoId: '' },
              style: { ...CREATED_SIZE.youtube },
            };
            break;
          case 'group':
            node = {
              id,
              type: 'group',
              position,
              data: { label: deps.texts().groupDefault },
              style: { ...CREATED_SIZE.group },
              zIndex: -1,
              selectable: true,
              draggable: true,
              dragHandle: GROUP_DRAG_HANDLE,
            };
            break;
        }
        let nodes = [...get().nodes, node];
        if (action === 'group')
          nodes = [
            ...get().nodes.filter((n) => n.type === 'group'),
            node,
            ...get().nodes.filter((n) => n.type !== 'group'),
          ];
        else nodes = applyFrameMembership(nodes, id);
        commit(nodes, get().edges);
      },

      openEdgeDialog(edgeId) {
        if (!editable()) return;
        const edge = get().edges.find((e) => e.id === edgeId);
        if (edge) set({ edgeDialog: { edgeId, values: dialogValuesOf(edge) } });
      },

      closeEdgeDialog() {
        set({ edgeDialog: null });
      },

      saveEdgeDialog(values) {
        const dialog = get().edgeDialog;
        set({ edgeDialog: null });
        if (!dialog || !editable()) return;
        commit(
          get().nodes,
          get().edges.map((e) => (e.id === dialog.edgeId ? labelConnection(e, values) : e)),
        );
      },

      deleteEdgeFromDialog() {
        const dialog = get().edgeDialog;
        set({ edgeDialog: null });
        if (!dialog || !editable()) return;
        commit(
          get().nodes,
          get().edges.filter((e) => e.id !== dialog.edgeId),
        );
      },

      beforeDelete(nodes, edges) {
        if (!editable()) return { nodes: [], edges: [] };
        const frames = nodes.filter((n) => n.type === 'group');
        if (frames.length === 0) return { nodes, edges };
        // A frame is never removed on the key alone: the writer chooses what
        // happens to what is inside. Everything else selected goes at once.
        const held = new Set<string>();
        for (const frame of frames) {
          held.add(frame.id);
          for (const id of nestedIds(get().nodes, frame.id)) held.add(id);
        }
        set({ frameDelete: { frameId: frames[0]!.id } });
        // The canvas offers every connection of the held cards for removal along
        // with them; they stay until the writer answers, and the answer decides.
        // Only a connection the writer selected on its own goes now.
        return {
          nodes: nodes.filter((n) => !held.has(n.id)),
          edges: edges.filter(
            (e) => e.selected === true || (!held.has(e.source) && !held.has(e.target)),
          ),
        };
      },

      resolveFrameDelete(choice) {
        const pending = get().frameDelete;
        set({ frameDelete: null });
        if (!pending || !editable()) return;
        const result = deleteFrame(get().nodes, get().edges, pending.frameId, choice);
        const dropped = choice === 'withContents' ? pictureAddresses(result.removedNodes) : [];
        commit(result.nodes, result.edges, true, dropped);
      },

      async refreshCards(force) {
        const s = get();
        if (s.status !== 'ready' || !refresher || refreshing) return;
        refreshing = true;
        const token = loadToken;
        try {
          const next = await refresher.refresh(s.nodes, force);
          if (token !== loadToken || next === s.nodes) return;
          // Only card data changed, and only where the writer left the card's
          // data alone meanwhile: a card swapped or edited since the read keeps
          // the writer's data, and is read again on the next round.
          const before = new Map(s.nodes.map((n) => [n.id, n]));
          const fresh = new Map(next.map((n) => [n.id, n]));
          let skipped = false;
          const merged = get().nodes.map((n) => {
            const old = before.get(n.id);
            const r = fresh.get(n.id);
            if (!r || !old || r === old) return n;
            if (n.data !== old.data) {
              skipped = true;
              return n;
            }
            return { ...n, data: r.data };
          });
          if (skipped) refresher?.forget();
          commit(merged, get().edges);
        } catch (error) {
          console.warn('[blueprint] no se pudieron actualizar las tarjetas:', error);
        } finally {
          refreshing = false;
        }
      },

      removedElsewhere(sourceId) {
        const s = get();
        const result = withoutSource(s.nodes, s.edges, sourceId);
        if (result.removed.length === 0) return;
        // The stored row already lost these cards; saving again is not needed.
        commit(result.nodes, result.edges, false);
      },

      restoreRecovery() {
        const copy = offered;
        offered = null;
        set({ recovery: null });
        const s = get();
        if (!copy || !s.rowId || !editable()) return;
        // A copy made on an older version of the row than the one shown goes
        // onto that older version, so the save meets the newer one and the
        // writer is asked about every card both changed.
        const shownStamp = copy.baseUpdatedAt;
        const loaded = normaliseBoard(copy.draft.nodes, copy.draft.edges, deps.texts());
        set({ aside: loaded.aside });
        if (shownStamp !== null && !sameStamp(shownStamp, rowBase(s.rowId)?.stamp)) {
          adoptRow(s.rowId, shownStamp, null);
        }
        commit(loaded.nodes, loaded.edges);
      },

      discardRecovery() {
        offered = null;
        set({ recovery: null });
        if (deps.userId) boardDrafts().clear(deps.userId, get().projectId);
      },

      async leave() {
        loadToken += 1;
        refresher = null;
        stopListening?.();
        stopListening = null;
        return flushBoardSave();
      },
    };
  });
}
