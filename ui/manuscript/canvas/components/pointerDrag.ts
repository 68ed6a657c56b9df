// Following the pointer after a press, for moving and resizing panels and
// for dragging chapter rows. Listening on the window, not on the element,
// keeps the drag alive when the pointer outruns the element it started on.

import type { PointerEvent as ReactPointerEvent } from 'react';

export interface DragHandlers {
  move(event: PointerEvent): void;
  end(event: PointerEvent | null): void;
}

/** Controls inside a panel's header keep their own clicks and never start a drag. */
const INTERACTIVE = 'button, input, textarea, select, a, [contenteditable="true"], [data-no-drag]';

export function pressedOnControl(event: ReactPointerEvent): boolean {
  return event.target instanceof Element && event.target.closest(INTERACTIVE) !== null;
}

/**
 * Starts following the pointer from a primary-button press. While it lasts
 * the window shows `cursor` and no text gets selected by the sweep.
 */
export function startPointerDrag(
  event: ReactPointerEvent,
  handlers: DragHandlers,
  cursor = 'grabbing',
): void {
  if (event.button !== 0) return;
  event.preventDefault();
  const body = document.body;
  const previous = { cursor: body.style.cursor, userSelect: body.style.userSelect };
  body.style.cursor = cursor;
  body.style.userSelect = 'none';
  const pointerId = event.pointerId;

  const onMove = (e: PointerEvent) => {
    if (e.pointerId === pointerId) handlers.move(e);
  };
  const finish = (e: PointerEvent | null) => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', onCancel);
    body.style.cursor = previous.cursor;
    body.style.userSelect = previous.userSelect;
    handlers.end(e);
  };
  const onUp = (e: PointerEvent) => {
    if (e.pointerId === pointerId) finish(e);
  };
  // A cancelled pointer (the system took it) drops the drag without a drop.
  const onCancel = (e: PointerEvent) => {
    if (e.pointerId === pointerId) finish(null);
  };
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', onCancel);
}
