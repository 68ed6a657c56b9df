// What a writing event's limits do on the canvas: a word cap that stops new
// text once the project reaches it, and a chapter limit that stops new
// chapters. The guard decides key by key and paste by paste; the editor only
// asks it and, when told no, drops the input.

import type { EventSettings } from '../../community/access';
import { countWords } from '../words';

/** A limit counts when it is a finite number above zero; 0 and absent mean none. */
function positiveLimit(value: number | undefined): number | null {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : null;
}

export function eventWordCap(settings: EventSettings | null | undefined): number | null {
  return positiveLimit(settings?.max_words);
}

export function eventChapterLimit(settings: EventSettings | null | undefined): number | null {
  return positiveLimit(settings?.chapter_limit);
}

export function chapterLimitReached(chapterCount: number, limit: number | null): boolean {
  return limit !== null && chapterCount >= limit;
}

export function wordCapReached(total: number, cap: number | null): boolean {
  return cap !== null && total >= cap;
}

/** Keys that move, delete or leave, and so never add a word. */
const PASSING_KEYS = new Set([
  'Backspace',
  'Delete',
  'ArrowLeft',
  'ArrowRight',
  'ArrowUp',
  'ArrowDown',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Escape',
  'Tab',
]);

/** The parts of a key press the guard looks at; a DOM KeyboardEvent has them all. */
export interface GuardedKey {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  isComposing?: boolean;
}

export interface LimitFacts {
  editable: boolean;
  cap: number | null;
  /** The project's words now, the open chapter counted from the editor. */
  total: number;
}

/** A key that types something: one character (an emoji is one too) or a new paragraph. */
function addsText(key: string): boolean {
  return key === 'Enter' || [...key].length === 1;
}

/**
 * Whether a key press may reach the text. Everything passes below the cap;
 * at the cap only keys that would add text are stopped. Shortcuts pass so
 * the writer can still copy, undo and save; input-method composition passes
 * so a half-typed character is never cut in two.
 */
export function keyAllowed(event: GuardedKey, facts: LimitFacts): boolean {
  if (!facts.editable || facts.cap === null) return true;
  if (event.isComposing === true || event.key === 'Process') return true;
  if (facts.total < facts.cap) return true;
  if (PASSING_KEYS.has(event.key)) return true;
  if (event.ctrlKey || event.metaKey || event.altKey) return true;
  return !addsText(event.key);
}

/**
 * Words in pasted plain text, counted as the chapter will store them: a
 * pasted "<" is text, kept as "&lt;", and must not hide the words after it.
 */
export function pastedWords(text: string): number {
  return countWords(text.replace(/</g, '&lt;'));
}

/**
 * Whether a paste may go in. Text without words passes; otherwise it must
 * fit under the cap. A canvas that may not be changed takes no paste.
 */
export function pasteAllowed(text: string, facts: LimitFacts): boolean {
  if (!facts.editable) return false;
  const words = pastedWords(text);
  if (words === 0 || facts.cap === null) return true;
  return facts.total < facts.cap && facts.total + words <= facts.cap;
}

export interface InputGuard {
  allowKey(event: GuardedKey): boolean;
  allowPaste(text: string): boolean;
}

export interface InputGuardOptions {
  isEditable(): boolean;
  cap(): number | null;
  /** Recounted at every check: the cap is about the words there are now. */
  total(): number;
  /** Tells the writer why their input went nowhere. */
  onRefused(): void;
}

/** The guard the editor consults before a key press or a paste lands. */
export function createInputGuard(options: InputGuardOptions): InputGuard {
  // The total is only worth counting when a cap exists.
  const facts = (): LimitFacts => {
    const cap = options.cap();
    return { editable: options.isEditable(), cap, total: cap === null ? 0 : options.total() };
  };
  return {
    allowKey(event) {
      const now = facts();
      const allowed = keyAllowed(event, now);
      if (!allowed) options.onRefused();
      return allowed;
    },
    allowPaste(text) {
      const now = facts();
      const allowed = pasteAllowed(text, now);
      // Only the cap is worth a word to the writer; a read-only canvas says so itself.
      if (!allowed && now.editable) options.onRefused();
      return allowed;
    },
  };
}
