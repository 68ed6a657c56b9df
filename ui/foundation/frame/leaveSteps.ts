/**
 * Steps run before the writer leaves: sign-out, and any other way out that
 * must first get the last edits to the cloud while the session that owns the
 * rows is still the client's. Features register their own step (the chapter
 * savers, the word tallies, the board, the wiki form); the frame names none
 * of them.
 *
 * Each step gets the same bound: a step that cannot confirm in time keeps
 * its work in its own local recovery copy, and leaving goes on. A step that
 * throws never stops the others.
 */

export interface LeaveStep {
  name: string;
  /**
   * Sends what is pending. `userId` is the writer who is leaving, so work
   * is stored under their session and never under the next writer's.
   * Resolves true when everything pending was confirmed.
   */
  flush(userId: string | undefined, timeoutMs: number): Promise<boolean>;
}

const steps = new Map<string, LeaveStep>();

/** Adds (or replaces, by name) a step; returns its removal. */
export function registerLeaveStep(step: LeaveStep): () => void {
  steps.set(step.name, step);
  return () => {
    if (steps.get(step.name) === step) steps.delete(step.name);
  };
}

export const LEAVE_TIMEOUT_MS = 3000;

export interface LeaveOutcome {
  /** Names of the steps that did not confirm within the bound, or failed. */
  unconfirmed: string[];
}

function bounded(work: Promise<boolean>, timeoutMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), timeoutMs);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      () => {
        clearTimeout(timer);
        resolve(false);
      },
    );
  });
}

/** Runs every registered step side by side, each within `timeoutMs`. */
export async function runLeaveSteps(
  userId: string | undefined,
  timeoutMs: number = LEAVE_TIMEOUT_MS,
): Promise<LeaveOutcome> {
  const current = [...steps.values()];
  const results = await Promise.all(
    current.map((step) => {
      let work: Promise<boolean>;
      try {
        work = step.flush(userId, timeoutMs);
      } catch (error) {
        work = Promise.reject(error instanceof Error ? error : new Error(String(error)));
      }
      return bounded(work, timeoutMs);
    }),
  );
  return { unconfirmed: current.filter((_, i) => !results[i]).map((step) => step.name) };
}
