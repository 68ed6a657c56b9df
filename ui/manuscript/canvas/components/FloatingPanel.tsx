/** A panel floating over the page: moved by its header, resized from its corner. */
import { useRef, type PointerEvent, type ReactNode } from 'react';
import { resizedSize, type Point, type Size } from '../layout';
import { pressedOnControl, startPointerDrag } from './pointerDrag';

export interface FloatingPanelProps {
  className: string;
  testId: string;
  /** Where the panel is drawn, already kept inside the window. */
  at: Point;
  size: Size;
  minSize: Size;
  header: ReactNode;
  resizeLabel: string;
  onMove(to: Point): void;
  onResize(size: Size): void;
  children: ReactNode;
}

export function FloatingPanel(props: FloatingPanelProps) {
  const ref = useRef<HTMLElement>(null);

  const onHeaderDown = (event: PointerEvent) => {
    if (pressedOnControl(event)) return;
    const rect = ref.current?.getBoundingClientRect();
    const from = rect ? { x: rect.left, y: rect.top } : props.at;
    const offset = { x: event.clientX - from.x, y: event.clientY - from.y };
    startPointerDrag(event, {
      move: (e) => props.onMove({ x: e.clientX - offset.x, y: e.clientY - offset.y }),
      end: () => undefined,
    });
  };

  const onResizeDown = (event: PointerEvent) => {
    const start = { x: event.clientX, y: event.clientY };
    const from = props.size;
    startPointerDrag(
      event,
      {
        move: (e) =>
          props.onResize(
            resizedSize(from, e.clientX - start.x, e.clientY - start.y, props.minSize),
          ),
        end: () => undefined,
      },
      'nwse-resize',
    );
  };

  return (
    <section
      ref={ref}
      className={`canvas-floating ${props.className}`}
      data-testid={props.testId}
      style={{
        left: props.at.x,
        top: props.at.y,
        width: props.size.width,
        height: props.size.height,
      }}
    >
      <header className="canvas-floating-header" onPointerDown={onHeaderDown}>
        {props.header}
      </header>
      <div className="canvas-floating-body">{props.children}</div>
      <div
        className="canvas-floating-resize"
        role="separator"
        aria-label={props.resizeLabel}
        title={props.resizeLabel}
        onPointerDown={onResizeDown}
      />
    </section>
  );
}
