/** The pill at the bottom left that tells the writer what happened to their text. */
export interface ToastMessage {
  text: string;
  /** A second, smaller line (the time to the next save attempt). */
  detail?: string;
}

export function SaveToast({ message }: { message: ToastMessage | null }) {
  return (
    <div
      className={`canvas-toast${message ? ' canvas-toast--visible' : ''}`}
      role="status"
      aria-live="polite"
      data-testid="canvas-toast"
    >
      {message && (
        <>
          <span className="canvas-toast-text">{message.text}</span>
          {message.detail && <span className="canvas-toast-detail">{message.detail}</span>}
        </>
      )}
    </div>
  );
}
