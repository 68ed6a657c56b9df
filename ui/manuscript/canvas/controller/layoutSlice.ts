// The canvas layout inside the controller: this machine's copy read at once,
// the project's own laid over it when the project answers, every change kept
// here at once and sent to the project after a pause.
import type { SupabaseClient } from '@supabase/supabase-js';
import { isRecord, readJson, writeJson } from '../../../foundation/storage';
import { saveProjectLayout } from '../../records';
import {
  createLayoutSaver,
  LOCAL_LAYOUT_KEY,
  mergeProjectLayout,
  placeVisiblePanels,
  readLocalLayout,
  resetLayout,
  togglePanel,
  type CanvasLayout,
  type PanelId,
} from '../layout';

export interface LayoutSliceOptions {
  cloud: SupabaseClient;
  projectId: string;
  isEditable(): boolean;
  windowWidth(): number;
  read(): CanvasLayout;
  write(layout: CanvasLayout): void;
}

export interface LayoutSlice {
  change(update: (layout: CanvasLayout) => CanvasLayout): void;
  toggle(panel: PanelId): void;
  reset(): void;
  /** The project answered with its stored layout (anything not an object means none). */
  applyProject(stored: unknown): void;
  /** The window is going away: a pending send leaves now. */
  flush(): void;
  /** The canvas goes away. */
  close(): void;
}

/** This machine's layout, placed for the window, before the project answers. */
export function initialLayout(width: number): CanvasLayout {
  return placeVisiblePanels(readLocalLayout(readJson(LOCAL_LAYOUT_KEY)), width);
}

export function createLayoutSlice(options: LayoutSliceOptions): LayoutSlice {
  const saver = createLayoutSaver({
    writeLocal: (stored) => writeJson(LOCAL_LAYOUT_KEY, stored),
    readLocal: () => readJson(LOCAL_LAYOUT_KEY),
    send: (stored) => {
      saveProjectLayout(options.cloud, options.projectId, { ...stored }).then(
        (answer) => {
          if (answer.error) {
            console.error('[canvas] no se pudo guardar la disposición:', answer.error.message);
          }
        },
        (error: unknown) => console.error('[canvas] no se pudo guardar la disposición:', error),
      );
    },
    isEditable: options.isEditable,
  });

  const slice: LayoutSlice = {
    change(update) {
      const current = options.read();
      const next = update(current);
      if (next === current) return;
      options.write(next);
      saver.changed(next);
    },
    toggle: (panel) => slice.change((l) => togglePanel(l, panel, options.windowWidth())),
    reset() {
      if (options.isEditable()) slice.change((l) => resetLayout(l, options.windowWidth()));
    },
    applyProject(stored) {
      if (!isRecord(stored)) {
        saver.loaded(null);
        return;
      }
      const next = placeVisiblePanels(
        mergeProjectLayout(options.read(), stored),
        options.windowWidth(),
      );
      options.write(next);
      saver.loaded(next);
    },
    flush: () => saver.flush(),
    close: () => saver.close(),
  };
  return slice;
}
