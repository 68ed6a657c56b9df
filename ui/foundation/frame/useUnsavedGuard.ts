/**
 * A screen or dialog holding a form the writer has changed and not saved:
 * moves away from it (another tab, the dashboard, its own close button) wait
 * for the writer to discard the changes or keep editing.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { registerLeaveGuard } from './leaveGuards';

export interface UnsavedGuard {
  /** Runs `proceed` now, or once the writer agrees to drop the changes. */
  leave(proceed: () => void): void;
  /** Set while the writer is being asked. */
  asking: { discard(): void; keep(): void } | null;
}

export function useUnsavedGuard(name: string, dirty: boolean): UnsavedGuard {
  const [pending, setPending] = useState<{ proceed: () => void } | null>(null);
  const dirtyNow = useRef(dirty);
  dirtyNow.current = dirty;

  useEffect(
    () =>
      registerLeaveGuard(name, (proceed) => {
        if (!dirtyNow.current) return false;
        setPending({ proceed });
        return true;
      }),
    [name],
  );

  const leave = useCallback((proceed: () => void) => {
    if (dirtyNow.current) setPending({ proceed });
    else proceed();
  }, []);

  const asking = pending
    ? {
        discard: () => {
          setPending(null);
          pending.proceed();
        },
        keep: () => setPending(null),
      }
    : null;
  return { leave, asking };
}
