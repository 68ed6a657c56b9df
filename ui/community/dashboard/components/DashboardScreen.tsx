/**
 * The dashboard's project lists. The carousel, project dialog and events view
 * replace this plain list when they arrive; the data and routes stay the same.
 */
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Link } from 'react-router-dom';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useProjectCatalogue } from '../store';
import type { ProjectSummary } from '../catalogue';
import './dashboard.css';

export function DashboardScreen({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  const { t, i18n } = useTranslation();
  const { ownedProjects, sharedProjects, loading, projectsCatalogReady, fetchProjects } =
    useProjectCatalogue();

  useEffect(() => {
    let live = true;
    void fetchProjects(cloud, userId).then(() => {
      const error = useProjectCatalogue.getState().fetchError;
      if (live && error) window.alert(t('dashboard.err_load_projects', { message: error }));
    });
    return () => {
      live = false;
    };
    // The catalogue is reloaded for a new writer and for a new language, as the
    // project cards carry language-dependent labels.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [cloud, userId, i18n.language]);

  const list = (projects: ProjectSummary[]) =>
    projects.length === 0 ? (
      <p className="dashboard-empty">{t('dashboard.no_projects')}</p>
    ) : (
      <ul className="dashboard-list">
        {projects.map((p) => (
          <li key={p.id}>
            <Link to={`/project/${encodeURIComponent(p.id)}`}>{p.title || p.id}</Link>
          </li>
        ))}
      </ul>
    );

  return (
    <div className="dashboard-screen" data-testid="dashboard">
      {!projectsCatalogReady && loading ? <p>{t('dashboard.loading_projects')}</p> : null}
      <section>
        <h2>{t('dashboard.owned_heading')}</h2>
        {list(ownedProjects)}
      </section>
      <section>
        <h2>{t('dashboard.shared_heading')}</h2>
        {list(sharedProjects)}
      </section>
    </div>
  );
}
