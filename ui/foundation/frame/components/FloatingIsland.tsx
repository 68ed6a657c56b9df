/**
 * The floating island: the navigation in a pill above everything, dragged by
 * any part that is not a control. Its corner is stored when a drag ends and
 * always drawn inside the window (see clampIslandPosition).
 */
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type ReactNode } from 'react';
import {
  clampIslandPosition,
  defaultIslandPosition,
  useChromeLayout,
  type IslandPosition,
  type Size,
} from '../../appearance';

/** Above every screen and panel of the workspace, below the dialogs. */
const ISLAND_LAYER = 20002;
const NOT_A_HANDLE = 'input, select, textarea, button';

function viewport(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

export function FloatingIsland({ children }: { children: ReactNode }) {
  const stored = useChromeLayout((s) => s.floatingIslandPosition);
  const ref = useRef<HTMLDivElement>(null);
  const [size, setSize] = useState<Size | null>(null);
  const [view, setView] = useState<Size>(viewport);
  const [dragAt, setDragAt] = useState<IslandPosition | null>(null);

  // The island's own size decides how far it may go; it changes with the
  // tabs shown and the language.
  useLayoutEffect(() => {
    const node = ref.current;
    if (!node) return;
    const measure = () => {
      const rect = node.getBoundingClientRect();
      setSize((was) =>
        was && was.width === rect.width && was.height === rect.height
          ? was
          : { width: rect.width, height: rect.height },
      );
    };
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(node);
    return () => observer?.disconnect();
  }, []);

  useEffect(() => {
    const onResize = () => setView(viewport());
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);

  const onMouseDown = useCallback((event: React.MouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    const target = event.target as Element | null;
    if (target?.closest(NOT_A_HANDLE)) return;
    const node = ref.current;
    if (!node) return;
    event.preventDefault();
    const rect = node.getBoundingClientRect();
    const offset = { x: event.clientX - rect.left, y: event.clientY - rect.top };
    const island = { width: rect.width, height: rect.height };
    let last: IslandPosition = { x: rect.left, y: rect.top };
    setDragAt(last);
    const onMove = (move: MouseEvent) => {
      last = clampIslandPosition(
        { x: move.clientX - offset.x, y: move.clientY - offset.y },
        island,
        viewport(),
      );
      setDragAt(last);
    };
    const onUp = () => {
      window.removeEventListener('mousemove', onMove);
      window.removeEventListener('mouseup', onUp);
      useChromeLayout.getState().setFloatingIslandPosition(last);
      setDragAt(null);
    };
    window.addEventListener('mousemove', onMove);
    window.addEventListener('mouseup', onUp);
  }, []);

  const island = size ?? { width: 0, height: 0 };
  const wanted = dragAt ?? stored ?? defaultIslandPosition(island, view);
  // Until the island has been measured it sits at the default corner, which
  // is inside the window whatever its size.
  const at = size ? clampIslandPosition(wanted, island, view) : null;
  return (
    <div
      ref={ref}
      className={`floating-island ${dragAt ? 'floating-island--dragging' : ''}`}
      data-testid="floating-island"
      style={{
        zIndex: ISLAND_LAYER,
        ...(at ? { left: at.x, top: at.y } : { right: 24, bottom: 28 }),
      }}
      onMouseDown={onMouseDown}
    >
      {children}
    </div>
  );
}
