/** Lets the writer move the settings panel by its header for as long as it is open. */
import { useCallback, useEffect, useRef, useState, type PointerEvent } from 'react';
import { dragOffset, startsDrag, type Point } from '../drag';

export function usePanelDrag(): {
  offset: Point;
  dragging: boolean;
  onPointerDown(event: PointerEvent<HTMLElement>): void;
} {
  const [offset, setOffset] = useState<Point>({ x: 0, y: 0 });
  const [dragging, setDragging] = useState(false);
  const grab = useRef<Point>({ x: 0, y: 0 });
  const current = useRef(offset);
  current.current = offset;

  const onPointerDown = useCallback((event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0 || !startsDrag(event.target)) return;
    event.preventDefault();
    grab.current = {
      x: event.clientX - current.current.x,
      y: event.clientY - current.current.y,
    };
    setDragging(true);
  }, []);

  useEffect(() => {
    if (!dragging) return;
    // Followed on the window: a quick move leaves the header behind the pointer.
    const move = (event: globalThis.PointerEvent) =>
      setOffset(
        dragOffset({ x: event.clientX, y: event.clientY }, grab.current, {
          width: window.innerWidth,
          height: window.innerHeight,
        }),
      );
    const stop = () => setDragging(false);
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', stop);
    window.addEventListener('pointercancel', stop);
    return () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', stop);
      window.removeEventListener('pointercancel', stop);
    };
  }, [dragging]);

  return { offset, dragging, onPointerDown };
}
