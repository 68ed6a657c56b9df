/**
 * Which carousel card a click meant. Side cards of the coverflow are turned
 * and overlap their neighbours, so the element under the pointer is not a
 * reliable answer; the cards' on-screen boxes are.
 */

export interface CardBox {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** Boxes smaller than this are cards turned edge-on or not laid out yet. */
const MIN_SIDE = 8;

/**
 * The index of the card meant by a click at (x, y): of the cards spanning x,
 * the one whose centre is horizontally nearest; failing that, the card whose
 * centre is nearest. Null when no card is big enough to be seen.
 */
export function pickCard(boxes: readonly CardBox[], x: number, y: number): number | null {
  let best: number | null = null;
  let bestDistance = Infinity;
  let bestSpans = false;
  boxes.forEach((box, index) => {
    if (box.width < MIN_SIDE || box.height < MIN_SIDE) return;
    const cx = box.left + box.width / 2;
    const cy = box.top + box.height / 2;
    const spans = x >= box.left && x <= box.left + box.width;
    if (bestSpans && !spans) return;
    const distance = spans ? Math.abs(cx - x) : Math.hypot(cx - x, cy - y);
    if ((spans && !bestSpans) || distance < bestDistance) {
      best = index;
      bestDistance = distance;
      bestSpans = spans;
    }
  });
  return best;
}
