/** Shows a message for a while after it changes, then hides it. */
import { useEffect, useState } from 'react';

export const BANNER_MS = 4200;

export function useTimedMessage<T>(value: T | null, ms = BANNER_MS): T | null {
  const [shown, setShown] = useState<T | null>(value);
  useEffect(() => {
    setShown(value);
    if (value === null) return;
    const timer = setTimeout(() => setShown(null), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return shown;
}
