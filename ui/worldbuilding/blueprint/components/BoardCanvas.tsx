/** The board's canvas: the node graph configured for the board, and its modes and dialogs. */
import {
  useEffect,
  useMemo,
  useRef,
  useState,
  type DragEvent,
  type MouseEvent as ReactMouseEvent,
} from 'react';
import { useTranslation } from 'react-i18next';
import {
  Background,
  BackgroundVariant,
  ConnectionMode,
  MiniMap,
  ReactFlow,
  useReactFlow,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';
import { PENDING_DRAG_TYPE } from '../model/placement';
import type { BoardEdge, BoardNode } from '../model/types';
import { useBoard, useBoardContext, useReadOnly } from './boardContext';
import { ContextMenu } from './ContextMenu';
import { EdgeDialog } from './EdgeDialog';
import { FrameDeleteDialog } from './FrameDeleteDialog';
import { EDGE_COMPONENTS, NODE_COMPONENTS } from './nodeTypes';

const PRO_OPTIONS = { hideAttribution: true };

export function BoardCanvas({ dark }: { dark: boolean }) {
  const { t } = useTranslation();
  const { store } = useBoardContext();
  const nodes = useBoard((s) => s.nodes);
  const edges = useBoard((s) => s.edges);
  const pending = useBoard((s) => s.pending);
  const readOnly = useReadOnly();
  const flow = useReactFlow<BoardNode, BoardEdge>();
  const box = useRef<HTMLDivElement>(null);
  const actions = store.getState();
  // Fit once, to what the board held when it opened: an empty board keeps its
  // natural scale instead of jumping to the first card the writer adds.
  const [fitOnOpen] = useState(() => store.getState().nodes.length > 0);

  useEffect(() => {
    if (!pending) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') store.getState().setPending(null);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [pending, store]);

  // Every handler the canvas receives keeps its identity between renders: the
  // canvas hands some of them to each of its hundreds of cards and connections,
  // and a new function there re-renders them all on every frame of a drag.
  const handlers = useMemo(() => {
    const locked = () => store.getState().readOnly || store.getState().status !== 'ready';
    const toFlow = (event: { clientX: number; clientY: number }) =>
      flow.screenToFlowPosition({ x: event.clientX, y: event.clientY });
    // Membership is decided once the canvas has settled the drop.
    const dropped = (list: BoardNode[]) => {
      const ids = list.filter((n) => n.type !== 'group').map((n) => n.id);
      if (ids.length > 0) requestAnimationFrame(() => store.getState().droppedNodes(ids));
    };
    return {
      toFlow,
      onNodeDragStop: (_: unknown, __: unknown, list: BoardNode[]) => dropped(list),
      onSelectionDragStop: (_: unknown, list: BoardNode[]) => dropped(list),
      onBeforeDelete: async ({ nodes: n, edges: e }: { nodes: BoardNode[]; edges: BoardEdge[] }) =>
        store.getState().beforeDelete(n, e),
      onEdgeDoubleClick: (_: unknown, edge: BoardEdge) => store.getState().openEdgeDialog(edge.id),
      onPaneClick: (event: ReactMouseEvent) => {
        if (store.getState().pending) store.getState().placeAt(toFlow(event));
        else store.getState().closeMenu();
      },
      onNodeClick: (event: ReactMouseEvent) => {
        // In placement mode a click on a frame (or any card) places there too;
        // the frame rule then decides where the new card belongs.
        if (store.getState().pending) store.getState().placeAt(toFlow(event));
      },
      onPaneContextMenu: (event: ReactMouseEvent | MouseEvent) => {
        event.preventDefault();
        if (locked()) return;
        const rect = box.current?.getBoundingClientRect();
        store
          .getState()
          .openMenu(
            { x: event.clientX - (rect?.left ?? 0), y: event.clientY - (rect?.top ?? 0) },
            toFlow(event),
          );
      },
      onDragOver: (event: DragEvent) => {
        if (locked() || !event.dataTransfer.types.includes(PENDING_DRAG_TYPE)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      },
      onDrop: (event: DragEvent) => {
        const json = event.dataTransfer.getData(PENDING_DRAG_TYPE);
        if (!json) return;
        event.preventDefault();
        store.getState().dropAt(json, toFlow(event));
      },
    };
  }, [flow, store]);

  return (
    <div
      ref={box}
      className={`bp-canvas${pending ? ' bp-canvas--placing' : ''}`}
      onDragOver={handlers.onDragOver}
      onDrop={handlers.onDrop}
    >
      <ReactFlow<BoardNode, BoardEdge>
        nodes={nodes}
        edges={edges}
        nodeTypes={NODE_COMPONENTS}
        edgeTypes={EDGE_COMPONENTS}
        onNodesChange={actions.nodesChanged}
        onEdgesChange={actions.edgesChanged}
        onConnect={actions.connect}
        connectionMode={ConnectionMode.Loose}
        fitView={fitOnOpen}
        minZoom={0.1}
        maxZoom={2}
        deleteKeyCode={readOnly ? null : 'Backspace'}
        nodesDraggable={!readOnly}
        nodesConnectable={!readOnly}
        edgesReconnectable={false}
        panOnDrag={!pending}
        zoomOnDoubleClick={false}
        onBeforeDelete={handlers.onBeforeDelete}
        onNodeDragStop={handlers.onNodeDragStop}
        onSelectionDragStop={handlers.onSelectionDragStop}
        onEdgeDoubleClick={handlers.onEdgeDoubleClick}
        onPaneClick={handlers.onPaneClick}
        onNodeClick={handlers.onNodeClick}
        onPaneContextMenu={handlers.onPaneContextMenu}
        proOptions={PRO_OPTIONS}
        className={dark ? 'dark' : undefined}
      >
        <Background
          variant={BackgroundVariant.Dots}
          gap={16}
          size={1}
          color={dark ? '#3f3f46' : '#cbd5e1'}
        />
        <MiniMap
          zoomable
          pannable
          nodeStrokeWidth={3}
          maskColor={dark ? 'rgba(250, 250, 250, 0.08)' : 'rgba(0, 0, 0, 0.08)'}
          className="bp-minimap"
        />
      </ReactFlow>
      {pending && <div className="bp-placement-banner">{t('wiki.blueprint.placement_banner')}</div>}
      <ContextMenu />
      <EdgeDialog />
      <FrameDeleteDialog />
    </div>
  );
}
