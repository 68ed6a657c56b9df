// The yardstick: the node-graph component on its own, holding the same
// nodes (as plain boxes of the same sizes, frames as parents) and the same
// connections, with the same pan, zoom, minimap and background, and nothing
// of the application (no cards, no saving, no refresh).
import { createRoot } from 'react-dom/client';
import { useState } from 'react';
import {
  Handle,
  Position,
  Background,
  BackgroundVariant,
  ConnectionMode,
  MiniMap,
  ReactFlow,
  type Edge,
  type Node,
  type NodeChangeset,
  type EdgeChangeset,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';

const SIDES = [
  ['top', Position.Top],
  ['bottom', Position.Bottom],
  ['left', Position.Left],
  ['right', Position.Right],
] as const;

/** A plain box with the eight named connection points the stored connections use. */
function Box({ data }: { data: { label: string } }) {
  return (
    <div style={{ width: '100%', height: '100%', background: '#fff', border: '1px solid #cbd5e1' }}>
      {data.label}
      {SIDES.flatMap(([side, position]) =>
        (['in', 'out'] as const).map((kind) => (
          <Handle
            key={kind + side}
            id={`${kind}-${side}`}
            type="source"
            position={position}
            style={
              side === 'top' || side === 'bottom'
                ? { left: kind === 'in' ? '28%' : '72%' }
                : { top: kind === 'in' ? '28%' : '72%' }
            }
          />
        )),
      )}
    </div>
  );
}

const NODE_TYPES = { box: Box };

function Board(props: { nodes: Node[]; edges: Edge[] }) {
  const [nodes, setNodes] = useState(props.nodes);
  const [edges, setEdges] = useState(props.edges);
  return (
    <ReactFlow
      nodes={nodes}
      edges={edges}
      nodeTypes={NODE_TYPES}
      onNodesChange={(c: NodeChangeset<Node>) => setNodes((n) => c.applyTo(n))}
      onEdgesChange={(c: EdgeChangeset<Edge>) => setEdges((e) => c.applyTo(e))}
      connectionMode={ConnectionMode.Loose}
      fitView
      minZoom={0.1}
      maxZoom={2}
      proOptions={{ hideAttribution: true }}
    >
      <Background variant={BackgroundVariant.Dots} gap={16} size={1} />
      <MiniMap zoomable pannable nodeStrokeWidth={3} />
    </ReactFlow>
  );
}

type Stored = Record<string, unknown>;

(window as unknown as { startBare(n: Stored[], e: Stored[]): void }).startBare = (
  stored,
  edges,
) => {
  const nodes: Node[] = stored.map((s) => {
    const style = (s.style as Record<string, number> | undefined) ?? {};
    const type = String(s.type);
    const size =
      type === 'characterNode'
        ? { width: 220, height: 190 }
        : { width: style.width, height: style.height };
    return {
      id: String(s.id),
      position: s.position as { x: number; y: number },
      data: { label: String((s.data as Stored).label ?? (s.data as Stored).title ?? '') },
      type: type === 'group' ? 'group' : 'box',
      parentId: s.parentNode as string | undefined,
      // Frames lie under everything (as on the board); without this the
      // connections of framed cards are drawn over the loose ones.
      zIndex: typeof s.zIndex === 'number' ? s.zIndex : undefined,
      style: size,
    };
  });
  createRoot(document.getElementById('board')!).render(
    <Board nodes={nodes} edges={edges as unknown as Edge[]} />,
  );
};
