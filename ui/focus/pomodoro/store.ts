/**
 * The writer's timer: one store for the signed-in session, whatever screen is
 * shown. Time is kept by the wall clock: while running, the time left is
 * always the distance to `endTimestamp`, so a page that was throttled in the
 * background, asleep, or closed finishes its interval on time. The cloud row
 * is written on start, pause, reset, switch, completion, deletion and
 * restore, never on ordinary ticks.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { create } from 'zustand';
import {
  type CloudFailure,
  deleteModeRow,
  insertMode,
  readModes,
  readState,
  reorderModeRows,
  saveState,
  seedModes,
  updateModeRow,
} from './api';
import { announceCompletion } from './completion';
import {
  DEFAULT_MODE_COLOR,
  FALLBACK_SECONDS,
  MAX_MODES,
  UNNAMED_MODE,
  MODE_EDIT_FIELDS,
  modeAfter,
  modeChanges,
  modeDuration,
  normaliseDuration,
  secondsUntil,
  storedSeconds,
  type PomodoroMode,
} from './rules';

export interface SessionEndToast {
  name: string;
  at: number;
}

export interface ModeChanges {
  name?: string;
  duration_minutes?: unknown;
  duration_seconds?: unknown;
  color?: string;
}

/**
 * How saving a mode card ended. `changed`: another screen saved the mode
 * first; the store now holds that version and nothing of the card was
 * written. `gone`: the mode was deleted elsewhere and has left the list.
 */
export type ModeSaveResult =
  | { kind: 'saved' }
  | { kind: 'changed'; current: PomodoroMode }
  | { kind: 'gone' }
  | { kind: 'failed'; error: CloudFailure };

export interface NewMode {
  name: string;
  duration_minutes: unknown;
  duration_seconds: unknown;
  color?: string;
}

interface PomodoroState {
  modes: PomodoroMode[];
  currentModeId: string | null;
  timeLeft: number;
  isRunning: boolean;
  endTimestamp: number | null;
  sessionsCompleted: number;
  modesLoading: boolean;
  stateLoading: boolean;
  currentUserId: string | null;
  modesError: string | null;
  sessionEndToast: SessionEndToast | null;
  cloud: SupabaseClient | null;

  fetchModes(cloud: SupabaseClient, userId: string): Promise<void>;
  fetchInitialState(cloud: SupabaseClient, userId: string): Promise<void>;
  addMode(fields: NewMode): Promise<boolean>;
  /**
   * Saves a card's fields over `base`, the version of the mode the card was
   * filled from (the stored one when not given). Only fields that differ
   * from it are sent.
   */
  updateMode(id: string, changes: ModeChanges, base?: PomodoroMode): Promise<ModeSaveResult>;
  deleteMode(id: string): Promise<boolean>;
  reorderModes(ids: readonly string[]): Promise<boolean>;
  startTimer(): void;
  pauseTimer(): void;
  resetTimer(): void;
  switchMode(id: string): void;
  tick(): void;
  syncWithSupabase(): Promise<void>;
  dismissSessionEndToast(): void;
  resetStore(): void;
}

const INITIAL = {
  modes: [] as PomodoroMode[],
  currentModeId: null as string | null,
  timeLeft: FALLBACK_SECONDS,
  isRunning: false,
  endTimestamp: null as number | null,
  sessionsCompleted: 0,
  modesLoading: false,
  stateLoading: false,
  currentUserId: null as string | null,
  modesError: null as string | null,
  sessionEndToast: null as SessionEndToast | null,
  cloud: null as SupabaseClient | null,
};

export function currentMode(
  s: Pick<PomodoroState, 'modes' | 'currentModeId'>,
): PomodoroMode | null {
  return s.modes.find((m) => m.id === s.currentModeId) ?? null;
}

/** The derived full length of the current mode; 0 when there is none. */
export function currentDuration(s: Pick<PomodoroState, 'modes' | 'currentModeId'>): number {
  return modeDuration(currentMode(s));
}

export const usePomodoro = create<PomodoroState>((set, get) => {
  /** Ends the interval that just ran out: count it, load the next mode stopped, mark it. */
  function complete(): void {
    const s = get();
    if (s.modes.length === 0) return;
    const finished = currentMode(s) ?? s.modes[0]!;
    const next = modeAfter(s.modes, finished.id) ?? finished;
    set({
      sessionsCompleted: s.sessionsCompleted + 1,
      currentModeId: next.id,
      timeLeft: modeDuration(next),
      isRunning: false,
      endTimestamp: null,
      sessionEndToast: { name: finished.name, at: Date.now() },
    });
    if (finished.name) announceCompletion(finished.name);
  }

  /**
   * Brings a running timer up to the wall clock. True when the interval ran
   * out (and was completed); the caller then saves the state.
   */
  function catchUp(): boolean {
    const s = get();
    if (!s.isRunning) return false;
    const left =
      s.endTimestamp !== null ? secondsUntil(s.endTimestamp, Date.now()) : s.timeLeft - 1;
    if (left > 0) {
      if (left !== s.timeLeft) set({ timeLeft: left });
      return false;
    }
    set({ timeLeft: 0, isRunning: false, endTimestamp: null });
    complete();
    return true;
  }

  function stopAt(timeLeft: number): void {
    set({ isRunning: false, endTimestamp: null, timeLeft });
  }

  /** Takes a mode off the list; the timer stops on the next current mode if it was that one. */
  function dropMode(id: string): void {
    const rest = get().modes.filter((m) => m.id !== id);
    const wasCurrent = get().currentModeId === id;
    const currentId = wasCurrent ? (rest[0]?.id ?? null) : get().currentModeId;
    set({ modes: rest, currentModeId: currentId });
    if (wasCurrent) stopAt(modeDuration(rest.find((m) => m.id === currentId)));
  }

  return {
    ...INITIAL,

    async fetchModes(cloud, userId) {
      if (!userId) {
        console.warn('[pomodoro] fetchModes sin usuario');
        return;
      }
      set({ cloud, currentUserId: userId, modesLoading: true });
      let answer = await readModes(cloud, userId);
      if (answer.data && answer.data.length === 0) answer = await seedModes(cloud);
      if (get().currentUserId !== userId) return;
      if (answer.error) {
        set({ modesLoading: false, modesError: answer.error.message || answer.error.code });
        return;
      }
      const modes = answer.data;
      const s = get();
      const current = modes.find((m) => m.id === s.currentModeId) ?? modes[0] ?? null;
      const duration = modeDuration(current);
      let timeLeft = s.timeLeft;
      if (current) {
        timeLeft = s.isRunning
          ? Math.max(1, Math.min(s.timeLeft, duration))
          : Math.min(s.timeLeft || duration, duration);
      }
      set({
        modes,
        currentModeId: current?.id ?? null,
        timeLeft,
        modesLoading: false,
        modesError: null,
      });
    },

    async fetchInitialState(cloud, userId) {
      if (!userId) return;
      set({ cloud, currentUserId: userId, stateLoading: true });
      const answer = await readState(cloud, userId);
      if (get().currentUserId !== userId) return;
      if (answer.error) {
        set({ stateLoading: false, modesError: answer.error.message || answer.error.code });
        return;
      }
      const row = answer.data;
      const { modes } = get();
      const storedId = row && typeof row.current_mode_id === 'string' ? row.current_mode_id : null;
      const current = modes.find((m) => m.id === storedId) ?? modes[0] ?? null;
      const fallback = current ? modeDuration(current) : FALLBACK_SECONDS;
      let timeLeft = storedSeconds(row?.time_left) ?? fallback;
      let isRunning = row?.is_running === true;
      const endMs = typeof row?.end_timestamp === 'string' ? Date.parse(row.end_timestamp) : NaN;
      let endTimestamp: number | null = Number.isFinite(endMs) && endMs > 0 ? endMs : null;
      if (isRunning) {
        // A running row without an end instant (written by an older client)
        // counts on from its stored time.
        endTimestamp ??= Date.now() + timeLeft * 1000;
        timeLeft = secondsUntil(endTimestamp, Date.now());
        if (timeLeft <= 0) {
          isRunning = false;
          endTimestamp = null;
        }
      } else {
        endTimestamp = null;
        timeLeft = Math.min(timeLeft || fallback, fallback);
      }
      set({
        currentModeId: current?.id ?? null,
        timeLeft,
        isRunning,
        endTimestamp,
        sessionsCompleted: storedSeconds(row?.sessions_completed) ?? 0,
        stateLoading: false,
      });
      if (timeLeft === 0 && modes.length > 0) {
        complete();
        await get().syncWithSupabase();
      } else if (row === null) {
        await get().syncWithSupabase();
      }
    },

    async addMode(fields) {
      const { cloud, modes } = get();
      if (!cloud || modes.length >= MAX_MODES) return false;
      const { data: auth } = await cloud.auth.getUser();
      const userId = auth.user?.id;
      if (!userId) return false;
      const { minutes, seconds } = normaliseDuration(
        fields.duration_minutes,
        fields.duration_seconds,
      );
      const answer = await insertMode(cloud, userId, {
        name: fields.name.trim() || UNNAMED_MODE,
        duration_minutes: minutes,
        duration_seconds: seconds,
        color: fields.color || DEFAULT_MODE_COLOR,
        sort_order: modes.reduce((top, m) => Math.max(top, m.sort_order + 1), 0),
      });
      if (answer.error) {
        console.warn('[pomodoro] no se pudo añadir el modo:', answer.error.message);
        return false;
      }
      if (get().currentUserId !== userId) return false;
      const next = [...get().modes, answer.data].sort((a, b) => a.sort_order - b.sort_order);
      set({ modes: next, currentModeId: get().currentModeId ?? answer.data.id });
      return true;
    },

    async updateMode(id, changes, base) {
      const { cloud } = get();
      const loaded = base ?? get().modes.find((m) => m.id === id);
      if (!cloud || !loaded || loaded.id !== id)
        return { kind: 'failed', error: { message: 'unknown mode', code: '' } };
      const row = modeChanges(loaded, changes);
      if (Object.keys(row).length === 0) return { kind: 'saved' };
      let answer = await updateModeRow(cloud, loaded, row);
      // Moving modes up or down stores a new version of each of them; a
      // card filled before the move has changed nothing anyone else touched,
      // so it is written over the moved version.
      if (answer.kind === 'changed') {
        const current = answer.current;
        if (MODE_EDIT_FIELDS.every((field) => current[field] === loaded[field]))
          answer = await updateModeRow(cloud, current, row);
      }
      if (answer.kind === 'failed') {
        console.warn('[pomodoro] no se pudo guardar el modo:', answer.error.message);
        return answer;
      }
      if (answer.kind === 'gone') {
        dropMode(id);
        await get().syncWithSupabase();
        return answer;
      }
      const stored = answer.kind === 'saved' ? answer.mode : answer.current;
      const before = get().modes.find((m) => m.id === id);
      // The list keeps its own order; the next read brings any order stored elsewhere.
      set({
        modes: get().modes.map((m) => (m.id === id ? { ...stored, sort_order: m.sort_order } : m)),
      });
      if (answer.kind === 'changed') return { kind: 'changed', current: stored };
      // Only a new length moves the clock: a paused interval keeps its
      // progress through a rename or a new colour.
      const lengthChanged = before !== undefined && modeDuration(before) !== modeDuration(stored);
      const s = get();
      if (lengthChanged && s.currentModeId === id) {
        const full = modeDuration(stored);
        if (!s.isRunning) {
          set({ timeLeft: full });
        } else {
          catchUp();
          const after = get();
          if (after.isRunning && after.timeLeft > full) {
            // The end moves with the shorter mode, and the saved row follows,
            // so every screen and the next start agree on when it finishes.
            set({ timeLeft: full, endTimestamp: Date.now() + full * 1000 });
          }
          await get().syncWithSupabase();
        }
      }
      return { kind: 'saved' };
    },

    async deleteMode(id) {
      const { cloud, modes } = get();
      if (!cloud || modes.length <= 1 || !modes.some((m) => m.id === id)) return false;
      const answer = await deleteModeRow(cloud, id);
      if (answer.error) {
        console.warn('[pomodoro] no se pudo borrar el modo:', answer.error.message);
        return false;
      }
      const rest = get().modes.filter((m) => m.id !== id);
      const currentId = get().currentModeId === id ? (rest[0]?.id ?? null) : get().currentModeId;
      const current = rest.find((m) => m.id === currentId) ?? null;
      set({ modes: rest, currentModeId: currentId });
      stopAt(modeDuration(current));
      await get().syncWithSupabase();
      return true;
    },

    async reorderModes(ids) {
      const { cloud, modes } = get();
      if (!cloud) return false;
      const known = new Set(modes.map((m) => m.id));
      if (
        ids.length === 0 ||
        ids.length !== modes.length ||
        new Set(ids).size !== ids.length ||
        ids.some((id) => !known.has(id))
      )
        return false;
      const answer = await reorderModeRows(cloud, ids);
      if (answer.error) {
        // The server applies all of the order or none of it, so the list on
        // screen stays as it was and still matches the stored one.
        console.warn('[pomodoro] no se pudo reordenar los modos:', answer.error.message);
        return false;
      }
      const byId = new Map(get().modes.map((m) => [m.id, m]));
      set({
        modes: ids
          .map((id, index) => {
            const mode = byId.get(id);
            return mode ? { ...mode, sort_order: index } : null;
          })
          .filter((m): m is PomodoroMode => m !== null),
      });
      return true;
    },

    startTimer() {
      const s = get();
      const mode = currentMode(s);
      if (!mode || s.isRunning) return;
      const timeLeft = s.timeLeft > 0 ? s.timeLeft : modeDuration(mode);
      set({ timeLeft, isRunning: true, endTimestamp: Date.now() + timeLeft * 1000 });
      void get().syncWithSupabase();
    },

    pauseTimer() {
      if (!get().isRunning) return;
      // An interval whose end passed while ticks were held back is finished,
      // not paused at zero.
      if (!catchUp()) stopAt(get().timeLeft);
      void get().syncWithSupabase();
    },

    resetTimer() {
      stopAt(currentDuration(get()));
      void get().syncWithSupabase();
    },

    switchMode(id) {
      const mode = get().modes.find((m) => m.id === id);
      if (!mode) return;
      set({ currentModeId: id });
      stopAt(modeDuration(mode));
      void get().syncWithSupabase();
    },

    tick() {
      const s = get();
      if (!s.isRunning || s.timeLeft <= 0) return;
      if (catchUp()) void get().syncWithSupabase();
    },

    async syncWithSupabase() {
      const s = get();
      if (!s.currentUserId || !s.cloud) return;
      if (s.modes.length > 0 && !currentMode(s)) {
        const first = s.modes[0]!;
        set({ currentModeId: first.id });
        stopAt(modeDuration(first));
      }
      const now = get();
      const known = currentMode(now) !== null;
      const answer = await saveState(now.cloud!, {
        user_id: now.currentUserId!,
        current_mode_id: known ? now.currentModeId : null,
        time_left: Math.max(0, Math.floor(now.timeLeft)),
        is_running: now.isRunning,
        sessions_completed: Math.max(0, Math.floor(now.sessionsCompleted)),
        end_timestamp:
          now.endTimestamp !== null && now.endTimestamp > 0
            ? new Date(now.endTimestamp).toISOString()
            : null,
      });
      if (answer.error)
        console.warn('[pomodoro] no se pudo guardar el estado:', answer.error.message);
    },

    dismissSessionEndToast() {
      if (get().sessionEndToast !== null) set({ sessionEndToast: null });
    },

    resetStore() {
      set({ ...INITIAL });
    },
  };
});
