/** A chapter or free-note card: a header and as many whole lines of the text as fit. */
import { memo, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { textOf } from '../../model/data';
import { MIN_SIZE } from '../../model/kinds';
import type { BoardNode } from '../../model/types';
import { useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';
import { EntitySwapMenu } from './EntitySwapMenu';

const PLACEHOLDERS = {
  chapterNode: [
    'wiki.blueprint.chapter_preview_line_1',
    'wiki.blueprint.chapter_preview_line_2',
    'wiki.blueprint.chapter_preview_line_3',
  ],
  noteNode: ['wiki.blueprint.free_note_preview_line_1', 'wiki.blueprint.free_note_preview_line_2'],
} as const;

/** Whole lines that fit in a box: at least one. */
export function linesThatFit(boxHeight: number, lineHeight: number): number {
  if (!(lineHeight > 0) || !Number.isFinite(boxHeight)) return 1;
  return Math.max(1, Math.floor(boxHeight / lineHeight));
}

function lineHeightOf(element: HTMLElement): number {
  const style = getComputedStyle(element);
  const line = parseFloat(style.lineHeight);
  if (Number.isFinite(line) && line > 0) return line;
  const font = parseFloat(style.fontSize);
  return Number.isFinite(font) && font > 0 ? font * 1.55 : 16;
}

export const PreviewCardNode = memo(function PreviewCardNode({
  id,
  data,
  type,
  selected,
}: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const readOnly = useReadOnly();
  const [hovered, setHovered] = useState(false);
  const body = useRef<HTMLDivElement>(null);
  const [lines, setLines] = useState(3);
  const preview = textOf(data.previewText);
  const min = MIN_SIZE.chapterNode!;

  useLayoutEffect(() => {
    const element = body.current;
    if (!element) return;
    const measure = () => setLines(linesThatFit(element.clientHeight, lineHeightOf(element)));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const placeholders = PLACEHOLDERS[type === 'noteNode' ? 'noteNode' : 'chapterNode'];
  return (
    <div
      className="bp-card bp-preview-card"
      data-kind={type === 'noteNode' ? 'note' : 'chapter'}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <NodeResizer
        isVisible={!readOnly && (selected || hovered)}
        minWidth={min.width}
        minHeight={min.height}
      />
      <CardHandles hidden={readOnly} />
      <div className="bp-preview-header">
        <span className="bp-preview-number">{textOf(data.subtitle)}</span>
        <span className="bp-preview-title">{textOf(data.label)}</span>
      </div>
      <div className="bp-preview-body" ref={body}>
        {preview ? (
          <p className="bp-preview-text" style={{ WebkitLineClamp: lines }}>
            {preview}
          </p>
        ) : (
          <div className="bp-preview-placeholder">
            {placeholders.map((key) => (
              <p key={key}>{t(key)}</p>
            ))}
          </div>
        )}
      </div>
      <EntitySwapMenu
        nodeId={id}
        kind={type === 'noteNode' ? 'note' : 'chapter'}
        wikiId={textOf(data.wikiId)}
      />
    </div>
  );
});
