/**
 * The eight connection points of a card, two per side: "in" a little before
 * the middle and "out" a little after. In the board's loose connection mode
 * any point may start or end a connection.
 */
import { Handle, Position } from '@xyflow/react';
import { memo } from 'react';

const SIDES = [
  ['top', Position.Top],
  ['bottom', Position.Bottom],
  ['left', Position.Left],
  ['right', Position.Right],
] as const;

export const CardHandles = memo(function CardHandles(props: {
  near?: number;
  far?: number;
  hidden?: boolean;
}) {
  const near = props.near ?? 28;
  const far = props.far ?? 72;
  return (
    <>
      {SIDES.flatMap(([side, position]) =>
        (
          [
            ['in', near],
            ['out', far],
          ] as const
        ).map(([kind, at]) => (
          <Handle
            key={`${kind}-${side}`}
            id={`${kind}-${side}`}
            type="source"
            position={position}
            isConnectable={!props.hidden}
            className="bp-handle"
            style={side === 'top' || side === 'bottom' ? { left: `${at}%` } : { top: `${at}%` }}
          />
        )),
      )}
    </>
  );
});
