/** Moving the settings panel by its header. */

export interface Point {
  x: number;
  y: number;
}

/**
 * Only the header's bare surface picks the panel up: its buttons and fields
 * keep their own clicks.
 */
export function startsDrag(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  return target.closest('button, a, input, select, textarea, [role="button"]') === null;
}

/**
 * The panel's offset from its centred place while the pointer is at
 * `pointer`, `grab` being the pointer's position minus the offset when the
 * drag began. The pointer is held inside the window so the point that was
 * grabbed, and with it the header, can always be reached again.
 */
export function dragOffset(
  pointer: Point,
  grab: Point,
  viewport: { width: number; height: number },
): Point {
  const x = Math.min(Math.max(pointer.x, 0), viewport.width);
  const y = Math.min(Math.max(pointer.y, 0), viewport.height);
  return { x: x - grab.x, y: y - grab.y };
}
