/** The window area the canvas panels may use, measured again on every resize. */
import { useEffect, useState } from 'react';
import { FALLBACK_WINDOW_WIDTH, type Viewport } from '../layout';

/** The app's bar (or side rail) on one side of the window, if it is there. */
function barRect(side: 'top' | 'bottom' | 'left' | 'right'): DOMRect | null {
  const bar = document.querySelector(`.app-topbar--${side}, .app-rail--${side}`);
  return bar ? bar.getBoundingClientRect() : null;
}

/**
 * The app's bar stays above everything on whichever side of the window the
 * writer put it; a panel slid under it could not be grabbed again, so the
 * usable area is the window less the bar.
 */
function measureViewport(): Viewport {
  if (typeof window === 'undefined') return { width: FALLBACK_WINDOW_WIDTH, height: 800, top: 0 };
  const top = barRect('top');
  const bottom = barRect('bottom');
  const left = barRect('left');
  const right = barRect('right');
  return {
    width: right ? Math.round(right.left) : window.innerWidth,
    height: bottom ? Math.round(bottom.top) : window.innerHeight,
    top: top ? Math.max(0, Math.round(top.bottom)) : 0,
    left: left ? Math.max(0, Math.round(left.right)) : 0,
  };
}

export function useViewport(): Viewport {
  const [viewport, setViewport] = useState<Viewport>(measureViewport);
  useEffect(() => {
    const onResize = () => setViewport(measureViewport());
    onResize();
    window.addEventListener('resize', onResize);
    // The writer may move, hide or show the bar while the canvas is open: the
    // shell says so through its attributes and its children.
    const shell = document.querySelector('.app-authenticated-shell');
    const watcher = shell ? new MutationObserver(onResize) : null;
    watcher?.observe(shell!, { attributes: true, childList: true });
    return () => {
      window.removeEventListener('resize', onResize);
      watcher?.disconnect();
    };
  }, []);
  return viewport;
}
