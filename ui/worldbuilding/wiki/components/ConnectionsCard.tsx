/**
 * The entry's links on the project's board. It reads the stored board again
 * after each board save, when the project list changes and when the window
 * comes back into focus, and stays hidden while reading and when there is
 * nothing to list.
 */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useProjectCatalogue } from '../../../community/dashboard';
import { useBoardSaves } from '../../blueprint';
import { connectionLines, loadBoardLinks, type BoardLinks } from '../connections';
import type { WikiLibraryKind } from '../records/types';
import { BranchIcon } from './icons';

export function ConnectionsCard(props: {
  cloud: SupabaseClient;
  projectId: string;
  kind: WikiLibraryKind;
  wikiId: string;
}) {
  const { t } = useTranslation();
  const { cloud, projectId } = props;
  const savedVersion = useBoardSaves((s) => s.savedVersion);
  const owned = useProjectCatalogue((s) => s.ownedProjects);
  const shared = useProjectCatalogue((s) => s.sharedProjects);
  const [focusTick, setFocusTick] = useState(0);
  const [board, setBoard] = useState<BoardLinks | null>(null);

  useEffect(() => {
    const onFocus = () => setFocusTick((n) => n + 1);
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);

  useEffect(() => {
    let current = true;
    void loadBoardLinks(cloud, projectId).then((links) => {
      if (current) setBoard(links);
    });
    return () => {
      current = false;
    };
  }, [cloud, projectId, savedVersion, owned, shared, focusTick]);

  if (!board) return null;
  const lines = connectionLines(board, props.kind, props.wikiId, t);
  if (lines.length === 0) return null;
  return (
    <section className="wiki-card wiki-blueprint-links-card">
      <h3 className="wiki-card-heading">
        <BranchIcon />
        {t('wiki.blueprint.detail_links_title')}
      </h3>
      <p className="wiki-links-hint">{t('wiki.blueprint.detail_links_hint')}</p>
      <ul className="wiki-links">
        {lines.map((line) => (
          <li key={line.key}>
            <span className="wiki-links-category">{line.categoryLabel}</span>{' '}
            <strong>{line.name}</strong>
            {line.labels.length > 0 ? ` — ${line.labels.join(', ')}` : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
