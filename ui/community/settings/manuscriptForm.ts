/**
 * The rules of the manuscript format form: which typed numbers it takes, and
 * the order in which changes reach the cloud.
 */
import type { ManuscriptSettings, RecordsResult } from '../../manuscript/records';

export type NumberFieldName =
  | 'fontSize'
  | 'lineHeight'
  | 'espaciadoParrafos'
  | 'indentValue'
  | 'innerMargin'
  | 'outerMargin'
  | 'dropCapSize';

export interface FieldBounds {
  min: number;
  max: number;
  step: number;
}

/**
 * The range each number field offers. A value outside it never reaches the
 * page or the cloud: an emptied size would otherwise be saved as 0, and a
 * negative margin lays out nothing.
 */
export const FIELD_BOUNDS: Readonly<Record<NumberFieldName, FieldBounds>> = {
  fontSize: { min: 12, max: 32, step: 1 },
  lineHeight: { min: 1, max: 3, step: 0.05 },
  espaciadoParrafos: { min: 0, max: 5, step: 0.1 },
  indentValue: { min: 0, max: 5, step: 0.25 },
  innerMargin: { min: 0, max: 6, step: 0.1 },
  outerMargin: { min: 0, max: 6, step: 0.1 },
  dropCapSize: { min: 2, max: 8, step: 0.1 },
};

/** The number a field's text gives, or null when it is empty, not a number or out of range. */
export function acceptFieldValue(field: NumberFieldName, text: string): number | null {
  if (text.trim() === '') return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  const { min, max } = FIELD_BOUNDS[field];
  return value >= min && value <= max ? value : null;
}

export interface SettingsSaveQueue {
  /**
   * Records that the project's cache entry changed and must reach the cloud.
   * `before` is the entry just before this change: the first one tells the
   * queue what the cloud holds, so only what the writer changed is sent.
   */
  changed(projectId: string, before?: ManuscriptSettings): void;
  /** Resolves once nothing is on its way (a retry still waiting for its time counts as nothing). */
  idle(): Promise<void>;
}

export interface SaveQueueDeps {
  /** The project's entry as it is now (the last change merged in). */
  read: (projectId: string) => ManuscriptSettings;
  /** Stores what differs between `settings` and `base`. */
  save: (
    projectId: string,
    settings: ManuscriptSettings,
    base: ManuscriptSettings,
  ) => Promise<RecordsResult<null>>;
  /** Called once the last queued change of a project was saved. */
  onSaved: (projectId: string) => void;
  /** Whether some change could not be saved and is being retried. */
  onFailing?: (failing: boolean) => void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

/** Waits before each new try of a failed save; the last one repeats. */
export const SETTINGS_RETRY_MS = [2000, 5000, 15000] as const;

/**
 * One save at a time per project, always of the entry as it is when the save
 * starts, against the entry last stored. Changes made while a save is on its
 * way are coalesced into one more save, so answers can never come back out
 * of order. A failed save is said on screen and tried again.
 */
export function createSettingsSaveQueue(deps: SaveQueueDeps): SettingsSaveQueue {
  const setTimer = deps.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer =
    deps.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const running = new Map<string, Promise<void>>();
  const pending = new Set<string>();
  const bases = new Map<string, ManuscriptSettings>();
  const failures = new Map<string, number>();
  const retries = new Map<string, unknown>();

  const report = () => deps.onFailing?.(failures.size > 0);

  function start(projectId: string) {
    if (!running.has(projectId) && !retries.has(projectId)) {
      running.set(projectId, drain(projectId));
    }
  }

  async function drain(projectId: string): Promise<void> {
    let lastOk = false;
    while (pending.has(projectId)) {
      pending.delete(projectId);
      const settings = deps.read(projectId);
      const base = bases.get(projectId) ?? settings;
      try {
        const answer = await deps.save(projectId, settings, base);
        lastOk = answer.error === null;
        if (answer.error) {
          console.error('[manuscript-settings] no se pudieron guardar:', answer.error.message);
        }
      } catch (error) {
        lastOk = false;
        console.error('[manuscript-settings] error inesperado al guardar:', error);
      }
      if (lastOk) {
        bases.set(projectId, settings);
        failures.delete(projectId);
      } else {
        // The change stays owed; a newer change sent meanwhile carries it too.
        pending.add(projectId);
        const tries = (failures.get(projectId) ?? 0) + 1;
        failures.set(projectId, tries);
        break;
      }
    }
    running.delete(projectId);
    report();
    if (lastOk) {
      deps.onSaved(projectId);
    } else if (pending.has(projectId)) {
      const tries = failures.get(projectId) ?? 1;
      const delay = SETTINGS_RETRY_MS[Math.min(tries, SETTINGS_RETRY_MS.length) - 1] ?? 15000;
      retries.set(
        projectId,
        setTimer(() => {
          retries.delete(projectId);
          start(projectId);
        }, delay),
      );
    }
  }

  return {
    changed(projectId, before) {
      if (before && !bases.has(projectId)) bases.set(projectId, before);
      pending.add(projectId);
      const waiting = retries.get(projectId);
      if (waiting !== undefined) {
        // A new change goes now, carrying the failed one with it.
        clearTimer(waiting);
        retries.delete(projectId);
      }
      start(projectId);
    },
    async idle() {
      while (running.size > 0) await Promise.all([...running.values()]);
    },
  };
}
