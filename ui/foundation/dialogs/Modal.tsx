/** A centred dialog over a blurred, dimmed backdrop; a click on the backdrop dismisses it. */
import { useEffect, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import './dialogs.css';

export interface ModalProps {
  labelledBy: string;
  onDismiss(): void;
  /** Stacking level of the layer. */
  zIndex: number;
  maxWidth: number;
  className?: string;
  children: ReactNode;
}

export function Modal({
  labelledBy,
  onDismiss,
  zIndex,
  maxWidth,
  className,
  children,
}: ModalProps) {
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onDismiss();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onDismiss]);

  return createPortal(
    <div
      className="modal-backdrop"
      style={{ zIndex }}
      onMouseDown={(e) => e.target === e.currentTarget && onDismiss()}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy}
        className={`modal-panel ${className ?? ''}`}
        style={{ maxWidth }}
      >
        {children}
      </div>
    </div>,
    document.body,
  );
}
