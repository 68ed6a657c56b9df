/** The window area the canvas panels may use, measured again on every resize. */
import { useEffect, useState } from 'react';
import { FALLBACK_WINDOW_WIDTH, type Viewport } from '../layout';

/**
 * The app's bar stays on top of everything at the top of the window; a panel
 * header slid under it could not be grabbed again, so the usable area starts
 * below it.
 */
function measureViewport(): Viewport {
  if (typeof window === 'undefined') return { width: FALLBACK_WINDOW_WIDTH, height: 800, top: 0 };
  const bar = document.querySelector('.app-topbar--top');
  const top = bar ? Math.max(0, Math.round(bar.getBoundingClientRect().bottom)) : 0;
  return { width: window.innerWidth, height: window.innerHeight, top };
}

export function useViewport(): Viewport {
  const [viewport, setViewport] = useState<Viewport>(measureViewport);
  useEffect(() => {
    const onResize = () => setViewport(measureViewport());
    onResize();
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return viewport;
}
