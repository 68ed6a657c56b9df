/**
 * What the library lists: the project's wiki summary and the writer's
 * playlists, each read again on the occasions the writer would expect a
 * fresh list (opening, another project, the project list reloading, a wiki
 * change in this project, the window coming back to the front).
 */
import { useEffect, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useProjectCatalogue } from '../../../community/dashboard';
import { listPlaylists, type Playlist } from '../../../focus/music';
import { loadWikiLibrarySummary, useWikiRevision, type WikiLibrarySection } from '../../wiki';
import { revisionConcerns } from './reloadTriggers';
import { useLibrarySummary } from './summaryStore';

function useWindowFocusCount(): number {
  const [count, setCount] = useState(0);
  useEffect(() => {
    const onFocus = () => setCount((c) => c + 1);
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);
  return count;
}

export function useLibraryData(cloud: SupabaseClient, projectId: string, userId: string) {
  const focusCount = useWindowFocusCount();
  const owned = useProjectCatalogue((s) => s.ownedProjects);
  const shared = useProjectCatalogue((s) => s.sharedProjects);
  const revision = useWikiRevision((s) =>
    revisionConcerns(s.lastProjectId, projectId) ? s.counter : -1,
  );
  const [sections, setSections] = useState<WikiLibrarySection[]>([]);
  const [loading, setLoading] = useState(false);
  const [playlists, setPlaylists] = useState<Playlist[]>([]);

  useEffect(() => {
    let live = true;
    if (!projectId) {
      setSections([]);
      useLibrarySummary.getState().publish(null, []);
      return;
    }
    setLoading(true);
    loadWikiLibrarySummary(cloud, projectId)
      .then((loaded) => {
        if (!live) return;
        setSections(loaded);
        useLibrarySummary.getState().publish(projectId, loaded);
      })
      .catch((error: unknown) => {
        console.warn('[blueprint] no se pudo cargar la biblioteca:', error);
        if (!live) return;
        setSections([]);
        useLibrarySummary.getState().publish(projectId, []);
      })
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // A move of the signal for another project gives -1 both times and reads nothing.
  }, [cloud, projectId, owned, shared, revision, focusCount]);

  useEffect(() => {
    let live = true;
    if (!userId) {
      setPlaylists([]);
      return;
    }
    listPlaylists(cloud, userId)
      .then((answer) => live && setPlaylists(answer.data ?? []))
      .catch(() => live && setPlaylists([]));
    return () => {
      live = false;
    };
  }, [cloud, userId, focusCount]);

  return { sections, loading, playlists };
}
