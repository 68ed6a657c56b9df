// Which daily goal holds, and saving a new one everywhere it is kept.
import type { SupabaseClient } from '@supabase/supabase-js';
import { readDailyGoal, storeDailyGoal } from './preferences';
import {
  saveProjectGoal,
  saveUserGoal,
  storedGoal,
  type ProjectGoalRow,
  type UserGoalRow,
} from './api';
import { bumpStatsVersion } from './statsVersion';

/** A goal value read from a row: a finite number floored and at least 1, else none. */
function goalOf(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? storedGoal(value) : null;
}

/** The project's goal, else the writer's, else the one kept on this machine. */
export function resolveGoal(
  project: Pick<ProjectGoalRow, 'daily_word_goal'> | null,
  user: Pick<UserGoalRow, 'daily_word_goal'> | null,
  local: number = readDailyGoal(),
): number {
  return goalOf(project?.daily_word_goal) ?? goalOf(user?.daily_word_goal) ?? local;
}

/**
 * Saves a new daily goal on this machine, for the writer and for the project
 * (when there are ones). True only when every write that was sent succeeded.
 */
export async function saveGoal(
  cloud: SupabaseClient,
  value: number,
  userId: string | null,
  projectId: string | null,
): Promise<boolean> {
  if (!Number.isFinite(value)) return false;
  const goal = storedGoal(value);
  try {
    storeDailyGoal(goal);
  } catch {
    /* this machine's copy is a convenience; the cloud holds the goal */
  }
  const writes: Promise<{ error: { message: string } | null }>[] = [];
  if (userId) writes.push(saveUserGoal(cloud, userId, goal));
  if (projectId) writes.push(saveProjectGoal(cloud, projectId, { daily_word_goal: goal }));
  const answers = await Promise.all(
    writes.map((w) => w.catch((error: unknown) => ({ error: { message: String(error) } }))),
  );
  const failures = answers.filter((a) => a.error);
  for (const failure of failures) {
    console.error('[sessions] no se pudo guardar el objetivo diario:', failure.error?.message);
  }
  if (failures.length > 0) return false;
  bumpStatsVersion();
  return true;
}
