/** A frame: a named, coloured area that holds cards and moves with them. */
import { memo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import {
  DEFAULT_FRAME_FILL,
  DEFAULT_FRAME_PICKER,
  FRAME_SWATCHES,
  safeCssColor,
  toHex6,
} from '../../model/colors';
import { textOf } from '../../model/data';
import { MIN_SIZE } from '../../model/kinds';
import type { BoardNode } from '../../model/types';
import { useBoard, useBoardContext, useReadOnly } from '../boardContext';

export const GroupNode = memo(function GroupNode({ id, data }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const { store } = useBoardContext();
  const readOnly = useReadOnly();
  const children = useBoard((s) => {
    let count = 0;
    for (const n of s.nodes) if (n.parentId === id) count += 1;
    return count;
  });
  const [hovered, setHovered] = useState(false);
  const [resizing, setResizing] = useState(false);
  const [editing, setEditing] = useState<{ name: string; label: string; fill: unknown } | null>(
    null,
  );
  const fill = safeCssColor(data.fillColor) ?? DEFAULT_FRAME_FILL;
  const name = textOf(data.label) || t('wiki.blueprint.group_default_name');
  const min = MIN_SIZE.group!;

  const setFill = (colour: string) =>
    store
      .getState()
      .updateData(id, { fillColor: colour === DEFAULT_FRAME_FILL ? undefined : colour });

  const startEditing = () => {
    if (readOnly) return;
    setEditing({ name: textOf(data.label), label: textOf(data.label), fill: data.fillColor });
  };
  const save = () => {
    if (!editing) return;
    store
      .getState()
      .updateData(id, { label: editing.name.trim() || t('wiki.blueprint.group_default_name') });
    setEditing(null);
  };
  const cancel = () => {
    if (!editing) return;
    store.getState().updateData(id, { label: editing.label, fillColor: editing.fill });
    setEditing(null);
  };

  return (
    <div
      className={`bp-group blueprint-group-node-root${children > 0 && hovered ? ' bp-group--filled' : ''}`}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <NodeResizer
        isVisible={!readOnly && (hovered || resizing)}
        minWidth={min.width}
        minHeight={min.height}
        onResizeStart={() => setResizing(true)}
        onResizeEnd={() => setResizing(false)}
      />
      <div className="bp-group-header group-drag-handle" onDoubleClick={startEditing}>
        {editing ? (
          <input
            className="bp-group-name-input nodrag"
            aria-label={t('wiki.blueprint.group_title_aria')}
            value={editing.name}
            autoFocus
            onChange={(e) => setEditing({ ...editing, name: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === 'Enter') save();
              if (e.key === 'Escape') cancel();
              e.stopPropagation();
            }}
          />
        ) : (
          <span className="bp-group-name" aria-label={t('wiki.blueprint.group_title_aria')}>
            {name}
          </span>
        )}
        {children > 0 && !editing && (
          <span className="bp-group-badge">
            {t('wiki.blueprint.group_has_contents', { count: children })}
          </span>
        )}
        {!readOnly &&
          (editing ? (
            <span className="bp-group-actions nodrag">
              <button type="button" className="bp-small-button" onClick={save}>
                {t('wiki.common.save')}
              </button>
              <button type="button" className="bp-small-button" onClick={cancel}>
                {t('wiki.common.cancel')}
              </button>
            </span>
          ) : (
            <button
              type="button"
              className="bp-group-edit nodrag"
              title={t('wiki.blueprint.group_edit_title')}
              aria-label={t('wiki.blueprint.group_edit_title')}
              onClick={startEditing}
            >
              ✎
            </button>
          ))}
      </div>
      {editing && (
        <div className="bp-group-colours nodrag">
          <span>{t('wiki.blueprint.group_body_color')}</span>
          {FRAME_SWATCHES.map((c) => (
            <button
              key={c}
              type="button"
              className="bp-swatch"
              style={{ background: c }}
              aria-label={c}
              aria-pressed={fill === c}
              onClick={() => setFill(c)}
            />
          ))}
          <input
            type="color"
            aria-label={t('wiki.blueprint.group_custom_color')}
            value={toHex6(data.fillColor, DEFAULT_FRAME_PICKER)}
            onChange={(e) => setFill(e.target.value)}
          />
        </div>
      )}
      <div className="bp-group-body group-drag-handle" style={{ background: fill }} />
    </div>
  );
});
