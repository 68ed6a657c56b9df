/** A card of a wiki entry (and the free idea card): picture, title and subtitle. */
import { memo } from 'react';
import { useTranslation } from 'react-i18next';
import type { NodeProps } from '@xyflow/react';
import { percentOf, safeImageUrl, textOf } from '../../model/data';
import type { BoardNode } from '../../model/types';
import { useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';
import { EntitySwapMenu } from './EntitySwapMenu';

interface KindLook {
  accent: string;
  icon: string;
  subtitleKey: string;
}

export const KIND_LOOK: Record<string, KindLook> = {
  character: { accent: '#2563eb', icon: '👤', subtitleKey: 'wiki.blueprint.node_sub_character' },
  location: { accent: '#059669', icon: '📍', subtitleKey: 'wiki.blueprint.node_sub_location' },
  power: { accent: '#7c3aed', icon: '✨', subtitleKey: 'wiki.blueprint.node_sub_power' },
  faction: { accent: '#c026d3', icon: '👥', subtitleKey: 'wiki.blueprint.node_sub_faction' },
  bestiary: { accent: '#b45309', icon: '🐞', subtitleKey: 'wiki.blueprint.node_sub_bestiary' },
  flora: { accent: '#15803d', icon: '🌿', subtitleKey: 'wiki.blueprint.node_sub_flora' },
  artifact: { accent: '#dc2626', icon: '🗡️', subtitleKey: 'wiki.blueprint.node_sub_artifact' },
  idea: { accent: '#64748b', icon: '💡', subtitleKey: 'wiki.blueprint.node_sub_idea' },
};

export const WikiCardNode = memo(function WikiCardNode({ id, data, type }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const readOnly = useReadOnly();
  const kind = type === 'default' ? 'idea' : textOf(data.kind);
  const look = KIND_LOOK[kind] ?? KIND_LOOK.idea!;
  const image = safeImageUrl(data.imageUrl);
  const focus = percentOf(data.imagePositionYPercent) ?? 50;
  const key = textOf(data.labelI18nKey);
  const title = key ? t(key) : textOf(data.label);
  const subtitle =
    type === 'default' ? t(look.subtitleKey) : textOf(data.subtitle) || t(look.subtitleKey);
  return (
    <div
      className="bp-card bp-wiki-card"
      data-kind={kind}
      style={{ ['--bp-accent' as string]: look.accent }}
    >
      <CardHandles hidden={readOnly} />
      <div className="bp-card-image" aria-hidden="true">
        {image ? (
          <img src={image} alt="" draggable={false} style={{ objectPosition: `50% ${focus}%` }} />
        ) : (
          <span className="bp-card-icon">{look.icon}</span>
        )}
      </div>
      <div className="bp-card-text">
        <div className="bp-card-title">{title}</div>
        <div className="bp-card-subtitle">{subtitle}</div>
      </div>
      {type !== 'default' && (
        <EntitySwapMenu nodeId={id} kind={kind} wikiId={textOf(data.wikiId)} />
      )}
    </div>
  );
});
