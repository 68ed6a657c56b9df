/** Follows the content area's scrolling and reports the sub-section in view. */
import { useEffect, useRef } from 'react';
import {
  SPY_ROOT_MARGIN,
  SPY_THRESHOLDS,
  mostVisibleSubSection,
  subSectionAnchorId,
} from '../subsections';

export function useScrollSpy(
  root: HTMLElement | null,
  ids: readonly string[],
  onInView: (id: string) => void,
): void {
  const report = useRef(onInView);
  report.current = onInView;
  const key = ids.join('|');

  useEffect(() => {
    if (!root || ids.length === 0 || typeof IntersectionObserver === 'undefined') return;
    const order = key.split('|');
    // Shares of each anchor inside the band; an anchor that left it counts as -1.
    const visibility = new Map<string, number>();
    const byElement = new Map<Element, string>();
    const observer = new IntersectionObserver(
      (entries) => {
        for (const entry of entries) {
          const id = byElement.get(entry.target);
          if (id !== undefined)
            visibility.set(id, entry.isIntersecting ? entry.intersectionRatio : -1);
        }
        const chosen = mostVisibleSubSection(visibility, order);
        if (chosen !== null) report.current(chosen);
      },
      { root, rootMargin: SPY_ROOT_MARGIN, threshold: SPY_THRESHOLDS },
    );
    for (const id of order) {
      const anchor = root.ownerDocument.getElementById(subSectionAnchorId(id));
      if (!anchor || !root.contains(anchor)) continue;
      byElement.set(anchor, id);
      observer.observe(anchor);
    }
    return () => observer.disconnect();
    // `ids` is followed through its joined key so a new array of the same ids
    // does not restart the observer on every render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [root, key]);
}
