/**
 * A connection: the right-angled cable in the canvas's drawing layer, and its
 * label, when it has one, in the layer above the cards. Drawn with the cables,
 * a label would disappear under any card the connection passes beneath.
 */
import { memo } from 'react';
import { BaseEdge, EdgeLabelRenderer, getSmoothStepPath, type EdgeProps } from '@xyflow/react';
import { DEFAULT_CABLE, safeCssColor } from '../../model/colors';
import { isRecord } from '../../model/data';
import type { BoardEdge } from '../../model/types';

/** The label's border colour, as the connection dialog stored it. */
function borderOf(bgStyle: unknown): string {
  return (isRecord(bgStyle) && safeCssColor(bgStyle.stroke)) || DEFAULT_CABLE;
}

export const LabelledEdge = memo(function LabelledEdge({
  id,
  sourceX,
  sourceY,
  sourcePosition,
  targetX,
  targetY,
  targetPosition,
  style,
  markerStart,
  markerEnd,
  interactionWidth,
  label,
  labelBgStyle,
}: EdgeProps<BoardEdge>) {
  const [path, labelX, labelY] = getSmoothStepPath({
    sourceX,
    sourceY,
    sourcePosition,
    targetX,
    targetY,
    targetPosition,
  });
  const text = typeof label === 'string' ? label : '';
  return (
    <>
      <BaseEdge
        path={path}
        style={style}
        markerStart={markerStart}
        markerEnd={markerEnd}
        interactionWidth={interactionWidth}
      />
      {text && (
        <EdgeLabelRenderer>
          {/* A double-click here reaches the connection's own handler through
              the component tree, so it opens the same dialog as the cable. */}
          <div
            className="bp-edge-label nodrag nopan"
            data-edge-id={id}
            style={{
              transform: `translate(-50%, -50%) translate(${labelX}px, ${labelY}px)`,
              borderColor: borderOf(labelBgStyle),
            }}
          >
            {text}
          </div>
        </EdgeLabelRenderer>
      )}
    </>
  );
});
