/**
 * The canvas layout as screen state: read from this machine when the canvas
 * first shows, laid under the project's own layout when the project loads,
 * and saved after every move, resize, show or hide.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { isRecord, readJson, writeJson } from '../../../foundation/storage';
import { saveProjectLayout } from '../../records';
import {
  createLayoutSaver,
  FALLBACK_WINDOW_WIDTH,
  LOCAL_LAYOUT_KEY,
  mergeProjectLayout,
  placeVisiblePanels,
  readLocalLayout,
  type CanvasLayout,
  type LayoutSaver,
  type Viewport,
} from '../layout';

export function windowWidth(): number {
  return typeof window === 'undefined' ? FALLBACK_WINDOW_WIDTH : window.innerWidth;
}

/**
 * The window area panels may use. The app's bar stays on top of everything
 * at the top of the window; a panel header slid under it could not be
 * grabbed again, so the usable area starts below it.
 */
function measureViewport(): Viewport {
  if (typeof window === 'undefined') return { width: FALLBACK_WINDOW_WIDTH, height: 800, top: 0 };
  const bar = document.querySelector('.app-topbar--top');
  const top = bar ? Math.max(0, Math.round(bar.getBoundingClientRect().bottom)) : 0;
  return { width: window.innerWidth, height: window.innerHeight, top };
}

export interface CanvasLayoutState {
  layout: CanvasLayout;
  viewport: Viewport;
  /** A change by the writer; saved locally at once and to the project after a pause. */
  change(update: (layout: CanvasLayout) => CanvasLayout): void;
  /** The project answered with its stored layout (null when it has none). */
  applyProject(stored: unknown): void;
}

export function useCanvasLayout(
  cloud: SupabaseClient,
  projectId: string,
  editable: boolean,
): CanvasLayoutState {
  const editableRef = useRef(editable);
  editableRef.current = editable;
  const [viewport, setViewport] = useState<Viewport>(measureViewport);
  const [layout, setLayout] = useState<CanvasLayout>(() =>
    placeVisiblePanels(readLocalLayout(readJson(LOCAL_LAYOUT_KEY)), windowWidth()),
  );
  const layoutRef = useRef(layout);
  const saverRef = useRef<LayoutSaver | null>(null);

  useEffect(() => {
    const onResize = () => setViewport(measureViewport());
    onResize();
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  useEffect(() => {
    const saver = createLayoutSaver({
      writeLocal: (stored) => writeJson(LOCAL_LAYOUT_KEY, stored),
      readLocal: () => readJson(LOCAL_LAYOUT_KEY),
      send: (stored) => {
        saveProjectLayout(cloud, projectId, { ...stored }).then(
          (answer) => {
            if (answer.error) {
              console.error('[canvas] no se pudo guardar la disposición:', answer.error.message);
            }
          },
          (error: unknown) => console.error('[canvas] no se pudo guardar la disposición:', error),
        );
      },
      isEditable: () => editableRef.current,
    });
    saverRef.current = saver;
    // Closing the window unmounts nothing; without this a move made in the
    // last second would be lost, and the project's older layout would win
    // on the next start.
    const flush = () => saver.flush();
    const onHidden = () => {
      if (document.visibilityState === 'hidden') flush();
    };
    window.addEventListener('pagehide', flush);
    window.addEventListener('beforeunload', flush);
    document.addEventListener('visibilitychange', onHidden);
    return () => {
      window.removeEventListener('pagehide', flush);
      window.removeEventListener('beforeunload', flush);
      document.removeEventListener('visibilitychange', onHidden);
      saver.close();
      saverRef.current = null;
    };
  }, [cloud, projectId]);

  const change = useCallback((update: (layout: CanvasLayout) => CanvasLayout) => {
    const next = update(layoutRef.current);
    if (next === layoutRef.current) return;
    layoutRef.current = next;
    setLayout(next);
    saverRef.current?.changed(next);
  }, []);

  const applyProject = useCallback((stored: unknown) => {
    if (!isRecord(stored)) {
      saverRef.current?.loaded(null);
      return;
    }
    const next = placeVisiblePanels(mergeProjectLayout(layoutRef.current, stored), windowWidth());
    layoutRef.current = next;
    setLayout(next);
    saverRef.current?.loaded(next);
  }, []);

  return { layout, viewport, change, applyProject };
}
