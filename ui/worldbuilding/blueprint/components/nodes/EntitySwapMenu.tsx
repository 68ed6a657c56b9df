/** The ⋮ menu of a card: swap the entry it shows for another of the same category. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { WikiLibraryEntry } from '../../../wiki';
import { useLibrarySummary } from '../../library/summaryStore';
import { useBoard, useBoardContext, useReadOnly } from '../boardContext';

/** One empty list for every card without choices, so the selector's answer stays the same. */
const NO_ENTRIES: readonly WikiLibraryEntry[] = [];

export function EntitySwapMenu(props: { nodeId: string; kind: string; wikiId: string }) {
  const { t } = useTranslation();
  const { store } = useBoardContext();
  const readOnly = useReadOnly();
  const projectId = useBoard((s) => s.projectId);
  const entries = useLibrarySummary((s) =>
    s.projectId === projectId
      ? (s.sections.find((sec) => sec.entries[0]?.kind === props.kind)?.entries ?? NO_ENTRIES)
      : NO_ENTRIES,
  );
  const others = entries.filter((e) => e.wikiId !== props.wikiId);
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: PointerEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPress);
    return () => document.removeEventListener('pointerdown', onPress);
  }, [open]);

  if (readOnly || others.length === 0) return null;
  return (
    <div className="bp-swap nodrag nopan" ref={ref}>
      <button
        type="button"
        className="bp-swap-button"
        aria-label={t('wiki.blueprint.entity_swap_menu_aria')}
        title={t('wiki.blueprint.entity_swap_menu_aria')}
        aria-expanded={open}
        onClick={() => setOpen((was) => !was)}
      >
        ⋮
      </button>
      {open && (
        <ul className="bp-swap-list nowheel" role="menu">
          {others.map((entry) => (
            <li key={entry.wikiId}>
              <button
                type="button"
                role="menuitem"
                onClick={() => {
                  setOpen(false);
                  const node = store.getState().nodes.find((n) => n.id === props.nodeId);
                  if (!node) return;
                  const data: Record<string, unknown> = {
                    ...node.data,
                    label: entry.title,
                    subtitle: entry.subtitle,
                    previewText: entry.previewText,
                    wikiId: entry.wikiId,
                    kind: entry.kind,
                    imageUrl: entry.imageUrl ?? null,
                  };
                  if (typeof entry.imagePositionYPercent === 'number') {
                    data.imagePositionYPercent = entry.imagePositionYPercent;
                  } else delete data.imagePositionYPercent;
                  delete data.labelI18nKey;
                  store.getState().replaceData(props.nodeId, data);
                }}
              >
                {entry.title || t('wiki.common.unnamed')}
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
