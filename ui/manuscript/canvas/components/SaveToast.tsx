/** The pill at the bottom left that tells the writer what happened to their text. */
import type { ReactNode } from 'react';
import { LineIcon } from '../../../foundation/icons';
import './saveToast.css';

/**
 * What the message is about: a save under way, one that went through, or one
 * that failed. A failure must not read like "Saved" at a glance, so each tone
 * has its own colour and icon, and a failure is announced at once.
 */
export type ToastTone = 'progress' | 'success' | 'error';

export interface ToastMessage {
  text: string;
  /** A second, smaller line (the time to the next save attempt). */
  detail?: string;
  /** Without a tone the pill is a plain notice, with no icon. */
  tone?: ToastTone;
}

const ICONS: Record<ToastTone, ReactNode> = {
  // An open ring that turns while the request runs.
  progress: <path d="M21 12a9 9 0 1 1-6.22-8.56" />,
  success: <path d="M20 6 9 17l-5-5" />,
  error: (
    <>
      <path d="M10.29 3.86 1.82 18a2 2 0 0 0 1.71 3h16.94a2 2 0 0 0 1.71-3L13.71 3.86a2 2 0 0 0-3.42 0z" />
      <path d="M12 9v4" />
      <path d="M12 17h.01" />
    </>
  ),
};

export function SaveToast({ message }: { message: ToastMessage | null }) {
  const tone = message?.tone;
  const failed = tone === 'error';
  const classes = ['canvas-toast', 'save-toast', `save-toast--${tone ?? 'plain'}`];
  if (message) classes.push('canvas-toast--visible');
  return (
    <div
      className={classes.join(' ')}
      role={failed ? 'alert' : 'status'}
      aria-live={failed ? 'assertive' : 'polite'}
      data-testid="canvas-toast"
      data-tone={tone ?? 'plain'}
    >
      {message && (
        <>
          {tone && (
            <span className="save-toast-icon">
              <LineIcon size={16}>{ICONS[tone]}</LineIcon>
            </span>
          )}
          <span className="save-toast-body">
            <span className="canvas-toast-text">{message.text}</span>
            {message.detail && <span className="canvas-toast-detail">{message.detail}</span>}
          </span>
        </>
      )}
    </div>
  );
}
