// The goal field: whole numbers of at least 1, nothing else.

/** The longest goal a writer can type; a day of ten million words is already beyond reach. */
const MAX_DIGITS = 7;

/** What the field shows after a keystroke: digits only, no leading zeros. */
export function goalDraft(typed: string): string {
  return typed.replace(/\D/g, '').replace(/^0+/, '').slice(0, MAX_DIGITS);
}

/** The goal a draft stands for, or null while it is empty (Save waits for a number). */
export function goalFromDraft(draft: string): number | null {
  const goal = Number(goalDraft(draft));
  return Number.isSafeInteger(goal) && goal >= 1 ? goal : null;
}

/** Per cent of the goal reached, 0 to 100; 0 when there is no goal above 0. */
export function goalPercent(words: number, goal: number): number {
  if (!(goal > 0) || !Number.isFinite(words) || words <= 0) return 0;
  return Math.min(100, (words / goal) * 100);
}
