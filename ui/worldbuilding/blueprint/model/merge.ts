/**
 * Two saves of one board that crossed: this window's and the one another
 * window (or a co-writer) stored first. The board is a list of cards and a
 * list of connections, each with its own id, so the two are joined item by
 * item against the board both started from: what only one side changed is
 * taken from that side, and only an item both changed differently is a
 * clash the writer has to settle.
 */
import { idOf, isRecord } from './data';
import type { StoredBoard } from './stored';

export type Side = 'mine' | 'theirs';

export interface Clash {
  kind: 'node' | 'edge';
  id: string;
  /** Each side's item; undefined where that side removed it. */
  mine: unknown;
  theirs: unknown;
}

export interface Merged {
  board: StoredBoard;
  clashes: Clash[];
}

type Items = Map<string, { item: unknown; text: string }>;

/** JSON with object keys in one order: the database hands objects back with its own. */
export function stableText(value: unknown): string {
  return JSON.stringify(value, (_key, v: unknown) =>
    isRecord(v)
      ? Object.fromEntries(
          Object.keys(v)
            .sort()
            .map((k) => [k, v[k]]),
        )
      : v,
  );
}

function index(items: readonly unknown[]): Items {
  const out: Items = new Map();
  for (const item of items) {
    const id = isRecord(item) ? idOf(item.id) : '';
    if (id !== '') out.set(id, { item, text: stableText(item) });
  }
  return out;
}

function mergeList(
  kind: Clash['kind'],
  base: readonly unknown[] | null,
  mine: readonly unknown[],
  theirs: readonly unknown[],
  prefer: Side,
  clashes: Clash[],
): unknown[] {
  const b = base ? index(base) : null;
  const m = index(mine);
  const t = index(theirs);
  const pick = new Map<string, unknown>();
  for (const id of new Set([...m.keys(), ...t.keys(), ...(b ? b.keys() : [])])) {
    const mi = m.get(id);
    const ti = t.get(id);
    if (mi?.text === ti?.text) {
      if (mi) pick.set(id, mi.item);
      continue;
    }
    // Without the common start, every difference is a clash.
    const bi = b ? b.get(id) : null;
    const mineUnchanged = b !== null && mi?.text === bi?.text;
    const theirsUnchanged = b !== null && ti?.text === bi?.text;
    let chosen: { item: unknown } | undefined;
    if (mineUnchanged) chosen = ti;
    else if (theirsUnchanged) chosen = mi;
    else {
      clashes.push({ kind, id, mine: mi?.item, theirs: ti?.item });
      chosen = prefer === 'mine' ? mi : ti;
    }
    if (chosen) pick.set(id, chosen.item);
  }
  // Their order first (it is what the row holds now), then what only this window added.
  const order = [...t.keys(), ...[...m.keys()].filter((id) => !t.has(id))];
  const out = order.filter((id) => pick.has(id)).map((id) => pick.get(id));
  // Items without an id cannot be matched; each side's are kept as they are.
  const loose = (list: readonly unknown[]) =>
    list.filter((item) => !isRecord(item) || idOf(item.id) === '');
  const seen = new Set(loose(theirs).map(stableText));
  return [...out, ...loose(theirs), ...loose(mine).filter((i) => !seen.has(stableText(i)))];
}

/**
 * The board with both sides' changes; `prefer` settles the clashes. A
 * connection left without one of its cards goes, as it would on screen.
 */
export function mergeBoards(
  base: StoredBoard | null,
  mine: StoredBoard,
  theirs: StoredBoard,
  prefer: Side,
): Merged {
  const clashes: Clash[] = [];
  const nodes = mergeList('node', base?.nodes ?? null, mine.nodes, theirs.nodes, prefer, clashes);
  const ids = new Set(nodes.map((n) => (isRecord(n) ? idOf(n.id) : '')));
  const edges = mergeList(
    'edge',
    base?.edges ?? null,
    mine.edges,
    theirs.edges,
    prefer,
    clashes,
  ).filter((e) => !isRecord(e) || (ids.has(idOf(e.source)) && ids.has(idOf(e.target))));
  return { board: { nodes, edges }, clashes };
}

/** A short name for a clashing item, for the writer to recognise it. */
export function clashName(clash: Clash): string {
  const item = isRecord(clash.mine) ? clash.mine : isRecord(clash.theirs) ? clash.theirs : null;
  if (!item) return clash.id;
  if (clash.kind === 'edge') return typeof item.label === 'string' ? item.label.trim() : '';
  const data = isRecord(item.data) ? item.data : {};
  for (const field of ['label', 'title', 'name', 'text']) {
    const value = data[field];
    if (typeof value === 'string' && value.trim() !== '') {
      const text = value.trim();
      return text.length > 40 ? `${text.slice(0, 39)}…` : text;
    }
  }
  return '';
}
