import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createLayoutSaver,
  defaultLayout,
  defaultPlace,
  keepReachable,
  MIN_SIZES,
  mergeProjectLayout,
  placeVisiblePanels,
  readLocalLayout,
  resetLayout,
  resizedSize,
  storedLayout,
  togglePanel,
  type CanvasLayout,
  type StoredLayout,
} from './layout';

describe('reading the layout kept on this machine', () => {
  it.each([
    ['nothing stored', null],
    ['a list', [1, 2]],
    ['a text', 'layout'],
  ])('%s gives the defaults', (_name, raw) => {
    expect(readLocalLayout(raw)).toEqual(defaultLayout());
  });

  it.each([
    ['numbers', { x: 40, y: 120 }, { x: 40, y: 120 }],
    ['numeric texts', { x: '40', y: '120.5' }, { x: 40, y: 120.5 }],
    ['a missing y', { x: 40 }, null],
    ['text that is no number', { x: 'left', y: 10 }, null],
    ['not an object', 'top', null],
    ['null', null, null],
  ])('a position given as %s reads as %j', (_name, stored, expected) => {
    expect(readLocalLayout({ chaptersPosition: stored }).chaptersPosition).toEqual(expected);
  });

  it.each([
    ['a usable size', { width: 420, height: 500 }, { width: 420, height: 500 }],
    ['too small a size', { width: 100, height: 50 }, { width: 260, height: 200 }],
    ['a size without height', { width: 420 }, { width: 300, height: 280 }],
    ['a size that is a number', 400, { width: 300, height: 280 }],
    ['a size with text sides', { width: 'wide', height: 300 }, { width: 300, height: 280 }],
  ])('%s for the notes panel reads as %j', (_name, stored, expected) => {
    expect(readLocalLayout({ notesFloatingSize: stored }).notesFloatingSize).toEqual(expected);
  });

  it.each([
    [true, true],
    ['true', true],
    [false, false],
    ['false', false],
    ['yes', false],
    [1, false],
    [null, false],
  ])('a stored visibility of %j reads as %s', (stored, expected) => {
    expect(readLocalLayout({ notesVisible: stored }).notesVisible).toBe(expected);
  });

  it('a missing visibility keeps the panel shown', () => {
    expect(readLocalLayout({ chaptersPosition: { x: 1, y: 2 } }).chaptersVisible).toBe(true);
  });
});

describe('merging the project layout when the project loads', () => {
  const shown: CanvasLayout = {
    ...defaultLayout(),
    chaptersPosition: { x: 5, y: 5 },
    notesPosition: { x: 900, y: 88 },
    notesVisible: false,
    chaptersFloatingSize: { width: 350, height: 500 },
  };

  it('takes positions from the project and drops the ones it lacks', () => {
    const merged = mergeProjectLayout(shown, { chaptersPosition: { x: 70, y: 140 } });
    expect(merged.chaptersPosition).toEqual({ x: 70, y: 140 });
    expect(merged.notesPosition).toBeNull();
  });

  it('takes a visibility only when it is a boolean', () => {
    expect(mergeProjectLayout(shown, { notesVisible: true }).notesVisible).toBe(true);
    expect(mergeProjectLayout(shown, { notesVisible: 'true' }).notesVisible).toBe(false);
    expect(mergeProjectLayout(shown, { chaptersVisible: false }).chaptersVisible).toBe(false);
  });

  it('takes a size when there is one and keeps the shown size otherwise', () => {
    expect(
      mergeProjectLayout(shown, { chaptersFloatingSize: { width: 280, height: 320 } })
        .chaptersFloatingSize,
    ).toEqual({ width: 280, height: 320 });
    expect(mergeProjectLayout(shown, { chaptersFloatingSize: 'big' }).chaptersFloatingSize).toEqual(
      { width: 350, height: 500 },
    );
  });

  it('leaves the layout alone when the project holds no object', () => {
    expect(mergeProjectLayout(shown, null)).toBe(shown);
  });
});

describe('default places', () => {
  it.each([
    ['chapters', 1280, true, { x: 20, y: 88 }],
    ['notes', 1280, true, { x: 960, y: 88 }],
    ['chapterNotes', 1280, true, { x: 960, y: 88 + 280 + 16 }],
    ['chapterNotes', 1280, false, { x: 960, y: 88 }],
    // A window narrower than a panel keeps it 20 px from the left edge.
    ['notes', 200, true, { x: 20, y: 88 }],
    ['notes', 1000.6, true, { x: 681, y: 88 }],
  ] as const)('%s in a window %d wide (notes shown: %s) sits at %j', (panel, w, notes, at) => {
    expect(defaultPlace({ ...defaultLayout(), notesVisible: notes }, panel, w)).toEqual(at);
  });

  it('follows the panel sizes', () => {
    const layout = {
      ...defaultLayout(),
      notesFloatingSize: { width: 400, height: 300 },
      chapterNotesFloatingSize: { width: 280, height: 260 },
    };
    expect(defaultPlace(layout, 'notes', 1280)).toEqual({ x: 860, y: 88 });
    expect(defaultPlace(layout, 'chapterNotes', 1280)).toEqual({ x: 980, y: 404 });
  });

  it('are given to visible panels only, and kept once given', () => {
    const placed = placeVisiblePanels({ ...defaultLayout(), chaptersVisible: false }, 1280);
    expect(placed.chaptersPosition).toBeNull();
    expect(placed.notesPosition).toEqual({ x: 960, y: 88 });
    // Hiding the notes later must not move the chapter notes already placed.
    const hidden = togglePanel(placed, 'notes', 1280);
    expect(hidden.chapterNotesPosition).toEqual({ x: 960, y: 384 });
  });
});

describe('showing, hiding and resetting', () => {
  it('a panel shown again without a place goes to its default place', () => {
    const hidden = { ...defaultLayout(), notesVisible: false };
    const shown = togglePanel(hidden, 'notes', 1280);
    expect(shown.notesVisible).toBe(true);
    expect(shown.notesPosition).toEqual({ x: 960, y: 88 });
  });

  it('a panel shown again keeps the place it had', () => {
    const hidden = { ...defaultLayout(), notesVisible: false, notesPosition: { x: 300, y: 300 } };
    expect(togglePanel(hidden, 'notes', 1280).notesPosition).toEqual({ x: 300, y: 300 });
  });

  it('reset puts visible panels back, leaves hidden ones without a place, docks the toolbar', () => {
    const moved: CanvasLayout = {
      ...defaultLayout(),
      chaptersPosition: { x: 500, y: 500 },
      notesPosition: { x: 10, y: 10 },
      notesVisible: false,
      chapterNotesPosition: { x: 40, y: 600 },
      toolbarPosition: { x: 200, y: 200 },
      controlIslandPosition: { x: 10, y: 700 },
      chaptersFloatingSize: { width: 600, height: 700 },
      notesFloatingSize: { width: 500, height: 500 },
      toolbarFloatingSize: { width: 500, height: 60 },
    };
    const reset = resetLayout(moved, 1280);
    expect(reset).toEqual({
      ...defaultLayout(),
      notesVisible: false,
      chaptersPosition: { x: 20, y: 88 },
      // The project notes are hidden, so the chapter notes take the top.
      chapterNotesPosition: { x: 960, y: 88 },
    });
    // Shown later, the project notes go to the top right.
    expect(togglePanel(reset, 'notes', 1280).notesPosition).toEqual({ x: 960, y: 88 });
  });
});

describe('resizing and keeping panels reachable', () => {
  it.each([
    ['grows with the pointer', 40, 60, { width: 340, height: 480 }],
    ['cannot go below the chapters minimum', -200, -300, { width: 260, height: 300 }],
    ['stops at the minimum on one side only', -100, 10, { width: 260, height: 430 }],
  ])('the chapters panel %s', (_name, dx, dy, expected) => {
    expect(resizedSize({ width: 300, height: 420 }, dx, dy, MIN_SIZES.chapters)).toEqual(expected);
  });

  it('notes panels stop at 260 × 200', () => {
    expect(resizedSize({ width: 300, height: 280 }, -500, -500, MIN_SIZES.notes)).toEqual({
      width: 260,
      height: 200,
    });
  });

  const viewport = { width: 1280, height: 800, top: 84 };
  const size = { width: 300, height: 420 };
  it.each([
    ['inside the window', { x: 400, y: 300 }, { x: 400, y: 300 }],
    ['off the left edge', { x: -120, y: 300 }, { x: 0, y: 300 }],
    ['past the right edge', { x: 1200, y: 300 }, { x: 980, y: 300 }],
    ['under the app bar', { x: 400, y: 10 }, { x: 400, y: 84 }],
    ['below the window, header kept in view', { x: 400, y: 2000 }, { x: 400, y: 752 }],
  ])('a panel placed %s is drawn at %j', (_name, at, expected) => {
    expect(keepReachable(at, size, viewport)).toEqual(expected);
  });

  it.each([
    ['at the default place, under a rail on the left', { x: 20, y: 88 }, { x: 84, y: 88 }],
    ['under a rail on the right', { x: 1100, y: 88 }, { x: 916, y: 88 }],
  ])('a panel %s is drawn beside the rail at %j', (_name, at, expected) => {
    // A 84 px rail on the left, or one from x 1216 on the right.
    const left = { width: 1280, height: 800, top: 0, left: 84 };
    const right = { width: 1216, height: 800, top: 0, left: 0 };
    expect(keepReachable(at, size, at.x < 640 ? left : right)).toEqual(expected);
  });

  it('a window narrower than the panel pins it to the left edge', () => {
    expect(keepReachable({ x: 50, y: 100 }, size, { width: 200, height: 400, top: 0 })).toEqual({
      x: 0,
      y: 100,
    });
  });
});

describe('the stored object', () => {
  it('always carries the fixed fields of the old settings panel', () => {
    const stored = storedLayout(defaultLayout());
    expect(stored.canvasConfigPosition).toBeNull();
    expect(stored.canvasConfigVisible).toBe(false);
    expect(stored.canvasConfigFloatingSize).toEqual({ width: 300, height: 420 });
    expect(readLocalLayout(JSON.parse(JSON.stringify(stored)))).toEqual(defaultLayout());
  });
});

describe('saving the layout', () => {
  afterEach(() => vi.useRealTimers());

  function saver(editable = true, local: unknown = null) {
    const writes: StoredLayout[] = [];
    const sends: StoredLayout[] = [];
    let isEditable = editable;
    let stored = local;
    const instance = createLayoutSaver({
      writeLocal: (layout) => {
        writes.push(layout);
        stored = JSON.parse(JSON.stringify(layout));
      },
      readLocal: () => stored,
      send: (layout) => sends.push(layout),
      isEditable: () => isEditable,
    });
    return { instance, writes, sends, setEditable: (v: boolean) => (isEditable = v) };
  }
  const at = (x: number): CanvasLayout => ({ ...defaultLayout(), chaptersPosition: { x, y: 88 } });

  it('writes locally at once and sends one request a second after the last change', () => {
    vi.useFakeTimers();
    const { instance, writes, sends } = saver();
    instance.changed(at(10));
    vi.advanceTimersByTime(600);
    instance.changed(at(20));
    expect(writes.map((w) => w.chaptersPosition?.x)).toEqual([10, 20]);
    vi.advanceTimersByTime(999);
    expect(sends).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sends.map((s) => s.chaptersPosition?.x)).toEqual([20]);
  });

  it('a read-only canvas keeps the layout on this machine only', () => {
    vi.useFakeTimers();
    const { instance, writes, sends } = saver(false);
    instance.changed(at(10));
    instance.close();
    vi.advanceTimersByTime(5000);
    expect(writes).toHaveLength(1);
    expect(sends).toEqual([]);
  });

  it('a canvas that stops being editable before the pause ends sends nothing', () => {
    vi.useFakeTimers();
    const { instance, sends, setEditable } = saver();
    instance.changed(at(10));
    setEditable(false);
    vi.advanceTimersByTime(1000);
    expect(sends).toEqual([]);
  });

  it('closing drops the pending send and sends the local layout once', () => {
    vi.useFakeTimers();
    const { instance, sends } = saver();
    instance.changed(at(30));
    instance.close();
    vi.advanceTimersByTime(5000);
    expect(sends).toHaveLength(1);
    expect(sends[0]?.chaptersPosition).toEqual({ x: 30, y: 88 });
    expect(sends[0]?.canvasConfigVisible).toBe(false);
  });

  it('a window going away sends the pending layout at once, and nothing when none waits', () => {
    vi.useFakeTimers();
    const { instance, sends } = saver();
    instance.flush();
    expect(sends).toEqual([]);
    instance.changed(at(55));
    instance.flush();
    vi.advanceTimersByTime(5000);
    expect(sends.map((s) => s.chaptersPosition?.x)).toEqual([55]);
  });

  it('closing after the project layout arrived sends what this machine holds', () => {
    const { instance, sends } = saver();
    instance.loaded(at(44));
    instance.close();
    expect(sends.map((s) => s.chaptersPosition?.x)).toEqual([44]);
  });

  it('a project without a layout of its own gets the one on this machine when the canvas closes', () => {
    const { instance, writes, sends } = saver(true, storedLayout(at(66)));
    instance.loaded(null);
    expect(writes).toEqual([]);
    instance.close();
    expect(sends.map((s) => s.chaptersPosition?.x)).toEqual([66]);
  });

  it('closing before the project answered leaves its stored layout alone', () => {
    // What this machine holds was left by another project.
    const { instance, sends } = saver(true, storedLayout(at(777)));
    instance.close();
    expect(sends).toEqual([]);
  });
});
