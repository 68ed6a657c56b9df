/**
 * Moves away from a screen that may hold unsaved work (another tab, the
 * dashboard) first ask the screens that registered a guard. A guard that
 * holds the move asks the writer itself and calls `proceed` once they agree;
 * nobody else needs to know which screen asked.
 */

/** True when the guard took the move over (it will call `proceed` or not). */
export type LeaveGuard = (proceed: () => void) => boolean;

const guards = new Map<string, LeaveGuard>();

export function registerLeaveGuard(name: string, guard: LeaveGuard): () => void {
  guards.set(name, guard);
  return () => {
    if (guards.get(name) === guard) guards.delete(name);
  };
}

/** Runs `proceed` now, unless a registered guard holds it for the writer's answer. */
export function leaveWhenAllowed(proceed: () => void): void {
  for (const guard of guards.values()) {
    if (guard(proceed)) return;
  }
  proceed();
}
