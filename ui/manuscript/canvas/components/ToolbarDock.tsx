/**
 * The formatting toolbar's holder: docked in the strip above the page, or
 * floating wherever the writer pulled it. A press outside its buttons
 * detaches it at the place it was and drags it from there; only a layout
 * reset docks it again.
 */
import { useRef, type PointerEvent } from 'react';
import type { Editor } from '@tiptap/react';
import { Toolbar } from '../../editor';
import { keepReachable, type Point, type Size, type Viewport } from '../layout';
import { pressedOnControl, startPointerDrag } from './pointerDrag';

export interface ToolbarDockProps {
  editor: Editor;
  /** Null while docked. */
  position: Point | null;
  size: Size;
  viewport: Viewport;
  onFloat(to: Point, size: Size): void;
  onMove(to: Point): void;
}

export function ToolbarDock(props: ToolbarDockProps) {
  const ref = useRef<HTMLDivElement>(null);
  const floating = props.position !== null;
  const drawn = props.position && keepReachable(props.position, props.size, props.viewport);

  const onDown = (event: PointerEvent) => {
    if (pressedOnControl(event)) return;
    const rect = ref.current?.getBoundingClientRect();
    if (!rect) return;
    const offset = { x: event.clientX - rect.left, y: event.clientY - rect.top };
    if (!floating) {
      props.onFloat(
        { x: Math.round(rect.left), y: Math.round(rect.top) },
        { width: Math.round(rect.width), height: Math.round(rect.height) },
      );
    }
    startPointerDrag(event, {
      move: (e) => props.onMove({ x: e.clientX - offset.x, y: e.clientY - offset.y }),
      end: () => undefined,
    });
  };

  const holder = (
    <div
      ref={ref}
      className={`canvas-toolbar-holder${floating ? ' canvas-toolbar-holder--floating' : ''}`}
      data-testid="toolbar-holder"
      data-floating={floating}
      style={drawn ? { left: drawn.x, top: drawn.y } : undefined}
      onPointerDown={onDown}
    >
      <span className="canvas-toolbar-grip" aria-hidden="true" />
      <Toolbar editor={props.editor} />
    </div>
  );

  return (
    <div className="canvas-toolbar-strip" data-testid="toolbar-strip">
      {floating ? <div className="canvas-toolbar-space" /> : null}
      {holder}
    </div>
  );
}
