// Touching the project's `updated_at` after chapter edits. Every successful
// edit restarts one short wait, so a burst of typing, renaming or dragging
// costs a single write; the write goes to whichever project is open when the
// wait ends.

import type { SupabaseClient } from '@supabase/supabase-js';
import { markProjectEdited } from './projects';

/** How long the canvas waits after the last edit before marking the project. */
export const MARK_EDITED_DELAY_MS = 800;

export interface ProjectEditedMarker {
  /** (Re)starts the wait; call after each successful edit. */
  schedule(): void;
  /** Drops a pending mark; call when the open project changes or the canvas closes. */
  cancel(): void;
}

export function createProjectEditedMarker(
  client: SupabaseClient,
  openProjectId: () => string | null,
  delayMs: number = MARK_EDITED_DELAY_MS,
): ProjectEditedMarker {
  let timer: ReturnType<typeof setTimeout> | null = null;

  const fire = async (): Promise<void> => {
    timer = null;
    const projectId = openProjectId();
    if (!projectId) return;
    try {
      const answer = await markProjectEdited(client, projectId);
      if (answer.error) {
        console.error('[canvas] no se pudo marcar el proyecto como editado:', answer.error.message);
      }
    } catch (error) {
      console.error('[canvas] no se pudo marcar el proyecto como editado:', error);
    }
  };

  return {
    schedule() {
      if (timer !== null) clearTimeout(timer);
      timer = setTimeout(() => void fire(), delayMs);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
