/**
 * A button with a list that opens under it and closes on a choice, a click
 * outside or Escape. Escape is taken here first, so it closes only the list
 * and not the settings panel around it.
 */
import { useEffect, useRef, useState, type ReactNode } from 'react';

export function Dropdown(props: {
  label: ReactNode;
  ariaLabel?: string;
  disabled?: boolean;
  maxHeight: number;
  className?: string;
  /** Renders the options; `close` shuts the list. */
  children(close: () => void): ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement | null>(null);
  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (root.current && !root.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey, true);
    };
  }, [open]);
  const close = () => setOpen(false);
  return (
    <div className={`share-dropdown ${props.className ?? ''}`} ref={root}>
      <button
        type="button"
        className="share-dropdown-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={props.ariaLabel}
        disabled={props.disabled}
        onClick={() => setOpen((o) => !o)}
      >
        {props.label}
        <span className="share-caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {open ? (
        <ul className="share-dropdown-list" role="listbox" style={{ maxHeight: props.maxHeight }}>
          {props.children(close)}
        </ul>
      ) : null}
    </div>
  );
}
