/**
 * Holds a workspace tab to the window's height below wherever the app's bar
 * leaves it: the tab's own background reaches the bottom edge, and a tab that
 * scrolls inside itself keeps its footer on screen.
 */
import { useEffect, useRef, useState } from 'react';

/** Below this a tab stops shrinking and the page scrolls instead. */
const MIN_HEIGHT = 360;

export function useFillWindow<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [height, setHeight] = useState<number | null>(null);
  useEffect(() => {
    const measure = () => {
      const top = ref.current?.getBoundingClientRect().top ?? 0;
      setHeight(Math.max(MIN_HEIGHT, window.innerHeight - Math.max(0, top)));
    };
    measure();
    window.addEventListener('resize', measure);
    const observer = new ResizeObserver(measure);
    observer.observe(document.body);
    return () => {
      window.removeEventListener('resize', measure);
      observer.disconnect();
    };
  }, []);
  return { ref, height, style: height === null ? undefined : { height } };
}
