// Where the canvas's floating panels sit and how big they are. The layout is
// kept twice: on this machine, so the panels are where the writer left them
// before the project has even answered, and in the project, so it follows
// the book to another machine. Everything here is plain data and arithmetic;
// the screen only feeds it pointer positions and the window size.

import { isRecord } from '../../foundation/storage';

/** Window coordinates, in CSS pixels, of a panel's top-left corner. */
export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** The three panels the writer can move, resize, hide and show. */
export type PanelId = 'chapters' | 'notes' | 'chapterNotes';

export interface CanvasLayout {
  chaptersPosition: Point | null;
  notesPosition: Point | null;
  chapterNotesPosition: Point | null;
  /** Null while the formatting toolbar is docked above the page. */
  toolbarPosition: Point | null;
  /** Null keeps the island in the window's bottom-right corner. */
  controlIslandPosition: Point | null;
  chaptersVisible: boolean;
  notesVisible: boolean;
  chapterNotesVisible: boolean;
  chaptersFloatingSize: Size;
  notesFloatingSize: Size;
  chapterNotesFloatingSize: Size;
  toolbarFloatingSize: Size;
}

/**
 * The object as stored. Older builds had a settings panel on the canvas; its
 * fields are still written, fixed, so those builds read a layout they expect.
 */
export interface StoredLayout extends CanvasLayout {
  canvasConfigPosition: null;
  canvasConfigVisible: false;
  canvasConfigFloatingSize: Size;
}

export const LOCAL_LAYOUT_KEY = 'nerith-editor-layout';
/** Cloud writes wait for the writer to stop dragging for this long. */
export const LAYOUT_SAVE_DELAY_MS = 1000;
/** The window width assumed when there is no window to measure. */
export const FALLBACK_WINDOW_WIDTH = 1280;

const PANEL_TOP = 88;
const EDGE = 20;
const PANEL_GAP = 16;

export const DEFAULT_SIZES: Readonly<Record<PanelId | 'toolbar', Size>> = {
  chapters: { width: 300, height: 420 },
  notes: { width: 300, height: 280 },
  chapterNotes: { width: 300, height: 260 },
  toolbar: { width: 320, height: 44 },
};

/** Resizing stops at these. */
export const MIN_SIZES: Readonly<Record<PanelId, Size>> = {
  chapters: { width: 260, height: 300 },
  notes: { width: 260, height: 200 },
  chapterNotes: { width: 260, height: 200 },
};

/** A stored size is raised to at least this, whichever panel it belongs to. */
const STORED_MIN: Size = { width: 260, height: 200 };

const CANVAS_CONFIG_SIZE: Size = { width: 300, height: 420 };

const PANELS: readonly PanelId[] = ['chapters', 'notes', 'chapterNotes'];

const FIELDS = {
  chapters: {
    position: 'chaptersPosition',
    visible: 'chaptersVisible',
    size: 'chaptersFloatingSize',
  },
  notes: { position: 'notesPosition', visible: 'notesVisible', size: 'notesFloatingSize' },
  chapterNotes: {
    position: 'chapterNotesPosition',
    visible: 'chapterNotesVisible',
    size: 'chapterNotesFloatingSize',
  },
} as const satisfies Record<
  PanelId,
  { position: keyof CanvasLayout; visible: keyof CanvasLayout; size: keyof CanvasLayout }
>;

export function defaultLayout(): CanvasLayout {
  return {
    chaptersPosition: null,
    notesPosition: null,
    chapterNotesPosition: null,
    toolbarPosition: null,
    controlIslandPosition: null,
    chaptersVisible: true,
    notesVisible: true,
    chapterNotesVisible: true,
    chaptersFloatingSize: { ...DEFAULT_SIZES.chapters },
    notesFloatingSize: { ...DEFAULT_SIZES.notes },
    chapterNotesFloatingSize: { ...DEFAULT_SIZES.chapterNotes },
    toolbarFloatingSize: { ...DEFAULT_SIZES.toolbar },
  };
}

export function panelPosition(layout: CanvasLayout, panel: PanelId): Point | null {
  return layout[FIELDS[panel].position];
}

export function panelVisible(layout: CanvasLayout, panel: PanelId): boolean {
  return layout[FIELDS[panel].visible];
}

export function panelSize(layout: CanvasLayout, panel: PanelId): Size {
  return layout[FIELDS[panel].size];
}

function finite(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : null;
}

/**
 * A position counts when it has an `x` and a `y` that read as numbers. Text
 * that is no number is refused rather than carried: a NaN corner would put
 * the panel nowhere, beyond the writer's reach.
 */
export function readPoint(value: unknown): Point | null {
  if (!isRecord(value) || !('x' in value) || !('y' in value)) return null;
  const x = finite(value.x);
  const y = finite(value.y);
  return x === null || y === null ? null : { x, y };
}

/** A panel size: both sides present and numeric, raised to the stored minimum. */
export function readPanelSize(value: unknown): Size | null {
  if (!isRecord(value)) return null;
  const width = finite(value.width);
  const height = finite(value.height);
  if (width === null || height === null) return null;
  return { width: Math.max(STORED_MIN.width, width), height: Math.max(STORED_MIN.height, height) };
}

/** The toolbar's size is only carried; it needs no minimum, only to be a size. */
function readToolbarSize(value: unknown): Size | null {
  if (!isRecord(value)) return null;
  const width = finite(value.width);
  const height = finite(value.height);
  return width === null || height === null || width <= 0 || height <= 0 ? null : { width, height };
}

/** True and "true" show the panel; any other value that is there hides it. */
function readLocalFlag(source: Record<string, unknown>, field: string): boolean {
  if (!(field in source) || source[field] === undefined) return true;
  const value = source[field];
  return value === true || value === 'true';
}

/** The layout kept on this machine; anything unreadable falls back to the defaults. */
export function readLocalLayout(raw: unknown): CanvasLayout {
  const layout = defaultLayout();
  if (!isRecord(raw)) return layout;
  for (const panel of PANELS) {
    const fields = FIELDS[panel];
    layout[fields.position] = readPoint(raw[fields.position]);
    layout[fields.visible] = readLocalFlag(raw, fields.visible);
    layout[fields.size] = readPanelSize(raw[fields.size]) ?? { ...DEFAULT_SIZES[panel] };
  }
  layout.toolbarPosition = readPoint(raw.toolbarPosition);
  layout.controlIslandPosition = readPoint(raw.controlIslandPosition);
  layout.toolbarFloatingSize = readToolbarSize(raw.toolbarFloatingSize) ?? {
    ...DEFAULT_SIZES.toolbar,
  };
  return layout;
}

/**
 * The project's stored layout laid over the one shown. Positions come from
 * the project (absent ones go back to the default place), a flag only when
 * it is a real boolean, a size only when it is a usable size; anything else
 * keeps what the screen already had.
 */
export function mergeProjectLayout(current: CanvasLayout, stored: unknown): CanvasLayout {
  if (!isRecord(stored)) return current;
  const layout: CanvasLayout = { ...current };
  for (const panel of PANELS) {
    const fields = FIELDS[panel];
    layout[fields.position] = readPoint(stored[fields.position]);
    const flag = stored[fields.visible];
    if (typeof flag === 'boolean') layout[fields.visible] = flag;
    const size = readPanelSize(stored[fields.size]);
    if (size) layout[fields.size] = size;
  }
  layout.toolbarPosition = readPoint(stored.toolbarPosition);
  layout.controlIslandPosition = readPoint(stored.controlIslandPosition);
  const toolbarSize = readToolbarSize(stored.toolbarFloatingSize);
  if (toolbarSize) layout.toolbarFloatingSize = toolbarSize;
  return layout;
}

/** The whole object as it is written, locally and to the project. */
export function storedLayout(layout: CanvasLayout): StoredLayout {
  return {
    chaptersPosition: layout.chaptersPosition,
    notesPosition: layout.notesPosition,
    chapterNotesPosition: layout.chapterNotesPosition,
    toolbarPosition: layout.toolbarPosition,
    controlIslandPosition: layout.controlIslandPosition,
    chaptersVisible: layout.chaptersVisible,
    notesVisible: layout.notesVisible,
    chapterNotesVisible: layout.chapterNotesVisible,
    chaptersFloatingSize: layout.chaptersFloatingSize,
    notesFloatingSize: layout.notesFloatingSize,
    chapterNotesFloatingSize: layout.chapterNotesFloatingSize,
    toolbarFloatingSize: layout.toolbarFloatingSize,
    canvasConfigPosition: null,
    canvasConfigVisible: false,
    canvasConfigFloatingSize: { ...CANVAS_CONFIG_SIZE },
  };
}

/**
 * Where a panel goes when it has no place of its own: chapters at the left,
 * both notes panels stacked at the right edge of a window `windowWidth` wide.
 */
export function defaultPlace(layout: CanvasLayout, panel: PanelId, windowWidth: number): Point {
  if (panel === 'chapters') return { x: EDGE, y: PANEL_TOP };
  const rightAligned = (width: number) => Math.round(Math.max(EDGE, windowWidth - width - EDGE));
  if (panel === 'notes') return { x: rightAligned(layout.notesFloatingSize.width), y: PANEL_TOP };
  return {
    x: rightAligned(layout.chapterNotesFloatingSize.width),
    y: layout.notesVisible ? PANEL_TOP + layout.notesFloatingSize.height + PANEL_GAP : PANEL_TOP,
  };
}

/**
 * Gives every visible panel without a place its default one. Places are
 * fixed once given, so hiding the project notes later does not make the
 * chapter notes jump up under the writer's pointer.
 */
export function placeVisiblePanels(layout: CanvasLayout, windowWidth: number): CanvasLayout {
  let next = layout;
  for (const panel of PANELS) {
    const fields = FIELDS[panel];
    if (next[fields.visible] && next[fields.position] === null) {
      next = { ...next, [fields.position]: defaultPlace(next, panel, windowWidth) };
    }
  }
  return next;
}

/** Shows or hides a panel; a panel shown without a place gets its default one. */
export function togglePanel(
  layout: CanvasLayout,
  panel: PanelId,
  windowWidth: number,
): CanvasLayout {
  const fields = FIELDS[panel];
  const next = { ...layout, [fields.visible]: !layout[fields.visible] };
  return placeVisiblePanels(next, windowWidth);
}

export function movePanel(layout: CanvasLayout, panel: PanelId, to: Point): CanvasLayout {
  return { ...layout, [FIELDS[panel].position]: to };
}

export function resizePanelTo(layout: CanvasLayout, panel: PanelId, size: Size): CanvasLayout {
  return { ...layout, [FIELDS[panel].size]: size };
}

/**
 * Back to the first arrangement: default sizes, visible panels at their
 * default places, hidden ones without a place, the toolbar docked and the
 * island in its corner. Visibility is the writer's and stays as it is.
 */
export function resetLayout(layout: CanvasLayout, windowWidth: number): CanvasLayout {
  const next: CanvasLayout = {
    ...layout,
    chaptersPosition: null,
    notesPosition: null,
    chapterNotesPosition: null,
    toolbarPosition: null,
    controlIslandPosition: null,
    chaptersFloatingSize: { ...DEFAULT_SIZES.chapters },
    notesFloatingSize: { ...DEFAULT_SIZES.notes },
    chapterNotesFloatingSize: { ...DEFAULT_SIZES.chapterNotes },
    toolbarFloatingSize: { ...DEFAULT_SIZES.toolbar },
  };
  return placeVisiblePanels(next, windowWidth);
}

/** The size a resize handle gives: the size it started from plus the pointer's travel. */
export function resizedSize(start: Size, dx: number, dy: number, min: Size): Size {
  return {
    width: Math.max(min.width, Math.round(start.width + dx)),
    height: Math.max(min.height, Math.round(start.height + dy)),
  };
}

/** The part of the window a panel may occupy; `top` leaves room for the app's own bar. */
export interface Viewport {
  /** Where the usable area ends across (a rail on the right stops it short of the window). */
  width: number;
  /** Where it ends downwards (a bar at the bottom stops it short). */
  height: number;
  /** Where it starts downwards (below a bar at the top). */
  top: number;
  /** Where it starts across (right of a rail on the left); 0 when nothing is there. */
  left?: number;
}

/** How much of a panel's top must stay in view so its header can still be grabbed. */
export const REACHABLE_HEADER = 48;

/**
 * Where a panel is drawn so the writer can always get it back: wholly inside
 * the window across when it fits, and with its header below the app's bar
 * and above the bottom edge. The stored place is left alone, so a window
 * that grows again shows the panel where it was put.
 */
export function keepReachable(at: Point, size: Size, viewport: Viewport): Point {
  const left = viewport.left ?? 0;
  const maxX = Math.max(left, viewport.width - size.width);
  const maxY = Math.max(viewport.top, viewport.height - REACHABLE_HEADER);
  return {
    x: Math.min(Math.max(left, at.x), maxX),
    y: Math.min(Math.max(viewport.top, at.y), maxY),
  };
}

export interface LayoutSaverOptions {
  /** Writes the layout on this machine; failures are the store's to swallow. */
  writeLocal(layout: StoredLayout): void;
  /** The layout kept on this machine, as stored. */
  readLocal(): unknown;
  /** Sends the layout to the project; failures are the sender's to log. */
  send(layout: StoredLayout): void;
  isEditable(): boolean;
  delayMs?: number;
}

export interface LayoutSaver {
  /** The writer moved, resized, showed or hid something. */
  changed(layout: CanvasLayout): void;
  /**
   * The project answered. Its own layout, when it had one, was applied and is
   * given here to be kept on this machine too.
   */
  loaded(layout: CanvasLayout | null): void;
  /** The window is going away: a pending send leaves now instead of being lost. */
  flush(): void;
  /** The canvas goes away: the layout on this machine is sent in place of a pending send. */
  close(): void;
}

/**
 * Local writes happen at once; the project is written after a pause. On
 * close, the local layout is sent only once this visit has shown the
 * project's layout or changed it: closing before the project answered would
 * otherwise write whatever another project left on this machine over this
 * project's layout.
 */
export function createLayoutSaver(options: LayoutSaverOptions): LayoutSaver {
  const delay = options.delayMs ?? LAYOUT_SAVE_DELAY_MS;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let pending: StoredLayout | null = null;
  let settled = false;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pending = null;
  };
  const sendPending = () => {
    const due = pending;
    stop();
    if (due && options.isEditable()) options.send(due);
  };
  return {
    changed(layout) {
      settled = true;
      const stored = storedLayout(layout);
      options.writeLocal(stored);
      stop();
      if (!options.isEditable()) return;
      pending = stored;
      timer = setTimeout(sendPending, delay);
    },
    loaded(layout) {
      settled = true;
      if (layout) options.writeLocal(storedLayout(layout));
    },
    flush: sendPending,
    close() {
      stop();
      if (!settled || !options.isEditable()) return;
      const local = options.readLocal();
      if (isRecord(local)) options.send(storedLayout(readLocalLayout(local)));
    },
  };
}
