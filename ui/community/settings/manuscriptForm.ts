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
  /** Records that the project's cache entry changed and must reach the cloud. */
  changed(projectId: string): void;
  /** Resolves once nothing is waiting or on its way. */
  idle(): Promise<void>;
}

export interface SaveQueueDeps {
  /** The project's entry as it is now (the last change merged in). */
  read: (projectId: string) => ManuscriptSettings;
  save: (projectId: string, settings: ManuscriptSettings) => Promise<RecordsResult<null>>;
  /** Called once the last queued change of a project was saved. */
  onSaved: (projectId: string) => void;
}

/**
 * One save at a time per project, always of the entry as it is when the save
 * starts. Changes made while a save is on its way are coalesced into one
 * more save, so answers can never come back out of order and the cloud ends
 * with exactly what the form shows. A failed save is logged; the next change
 * sends the whole entry again anyway.
 */
export function createSettingsSaveQueue(deps: SaveQueueDeps): SettingsSaveQueue {
  const running = new Map<string, Promise<void>>();
  const pending = new Set<string>();

  async function drain(projectId: string): Promise<void> {
    let lastOk = false;
    while (pending.has(projectId)) {
      pending.delete(projectId);
      try {
        const answer = await deps.save(projectId, deps.read(projectId));
        lastOk = answer.error === null;
        if (answer.error) {
          console.error('[manuscript-settings] no se pudieron guardar:', answer.error.message);
        }
      } catch (error) {
        lastOk = false;
        console.error('[manuscript-settings] error inesperado al guardar:', error);
      }
    }
    running.delete(projectId);
    if (lastOk) deps.onSaved(projectId);
  }

  return {
    changed(projectId) {
      pending.add(projectId);
      if (!running.has(projectId)) running.set(projectId, drain(projectId));
    },
    async idle() {
      while (running.size > 0) await Promise.all([...running.values()]);
    },
  };
}
