/** A post-it: a title, a note and one of four colours; typing changes the board at once. */
import { memo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { DEFAULT_POSTIT, POSTIT_COLORS, safeCssColor } from '../../model/colors';
import { textOf } from '../../model/data';
import { MIN_SIZE } from '../../model/kinds';
import type { BoardNode } from '../../model/types';
import { useBoardContext, useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';

export const PostItNode = memo(function PostItNode({ id, data, selected }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const { store } = useBoardContext();
  const readOnly = useReadOnly();
  const [picking, setPicking] = useState(false);
  const colour = safeCssColor(data.backgroundColor) ?? DEFAULT_POSTIT;
  const min = MIN_SIZE.postItNode!;
  const update = (patch: Record<string, unknown>) => store.getState().updateData(id, patch);
  return (
    <div className="bp-postit nerith-postit-root" style={{ background: colour }}>
      <NodeResizer isVisible={!readOnly && selected} minWidth={min.width} minHeight={min.height} />
      <CardHandles near={30} far={70} hidden={readOnly} />
      <div className="bp-postit-head">
        <input
          className="bp-postit-title nodrag"
          value={textOf(data.title)}
          placeholder={t('wiki.blueprint.postit_title_ph')}
          readOnly={readOnly}
          onChange={(e) => update({ title: e.target.value })}
        />
        {!readOnly && (
          <button
            type="button"
            className="bp-postit-colour nodrag"
            aria-label={t('wiki.blueprint.postit_aria_change_color')}
            title={t('wiki.blueprint.postit_title_color_picker')}
            aria-expanded={picking}
            onClick={() => setPicking((was) => !was)}
          >
            🎨
          </button>
        )}
      </div>
      {picking && !readOnly && (
        <div
          className="bp-postit-swatches nodrag"
          role="group"
          aria-label={t('wiki.blueprint.postit_title_color_picker')}
        >
          {POSTIT_COLORS.map((c) => (
            <button
              key={c.key}
              type="button"
              className="bp-swatch"
              style={{ background: c.value }}
              title={t(`wiki.blueprint.postit_${c.key}`)}
              aria-label={t(`wiki.blueprint.postit_${c.key}`)}
              aria-pressed={colour === c.value}
              onClick={() => {
                update({ backgroundColor: c.value });
                setPicking(false);
              }}
            />
          ))}
        </div>
      )}
      <textarea
        className="bp-postit-body nodrag nowheel"
        value={textOf(data.text)}
        placeholder={t('wiki.blueprint.postit_body_ph')}
        readOnly={readOnly}
        onChange={(e) => update({ text: e.target.value })}
      />
    </div>
  );
});
