// The local copy of a chapter's unsaved text. It is written on every change
// and removed only once the cloud has confirmed a save of that very text, so
// a closed window, a lost connection or a sign-out in the middle of a save
// never costs the writer a word: the next opening of the chapter offers it.

/** What is kept for one chapter until the cloud has it. */
export interface RecoveryEntry {
  chapterId: string;
  html: string;
  /** When the text was typed, milliseconds since the epoch. */
  changedAt: number;
}

/** The part of the Web Storage interface the recovery copy needs. */
export type RecoveryStorage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

const PREFIX = 'nerith-recovery:';

/** Entries are per writer, so a second account on the machine never sees them. */
export function recoveryKey(userId: string, chapterId: string): string {
  return `${PREFIX}${userId}:${chapterId}`;
}

function writeEntry(storage: RecoveryStorage | null, key: string, entry: RecoveryEntry): void {
  if (!storage) return;
  try {
    storage.setItem(key, JSON.stringify(entry));
  } catch (error) {
    // A full or blocked storage must not stop the save itself.
    console.warn('[saving] no se pudo guardar la copia local del capítulo:', error);
  }
}

function readEntry(
  storage: RecoveryStorage | null,
  key: string,
  chapterId: string,
): RecoveryEntry | null {
  if (!storage) return null;
  let raw: string | null;
  try {
    raw = storage.getItem(key);
  } catch {
    return null;
  }
  if (!raw) return null;
  try {
    const value: unknown = JSON.parse(raw);
    if (typeof value !== 'object' || value === null) return null;
    const { html, changedAt } = value as Record<string, unknown>;
    if (typeof html !== 'string') return null;
    return {
      chapterId,
      html,
      changedAt: typeof changedAt === 'number' && Number.isFinite(changedAt) ? changedAt : 0,
    };
  } catch {
    return null;
  }
}

function removeEntry(storage: RecoveryStorage | null, key: string): void {
  if (!storage) return;
  try {
    storage.removeItem(key);
  } catch {
    /* nothing to clear in a blocked storage */
  }
}

export function writeRecovery(
  storage: RecoveryStorage | null,
  userId: string,
  entry: RecoveryEntry,
): void {
  writeEntry(storage, recoveryKey(userId, entry.chapterId), entry);
}

export function readRecovery(
  storage: RecoveryStorage | null,
  userId: string,
  chapterId: string,
): RecoveryEntry | null {
  return readEntry(storage, recoveryKey(userId, chapterId), chapterId);
}

export function clearRecovery(
  storage: RecoveryStorage | null,
  userId: string,
  chapterId: string,
): void {
  removeEntry(storage, recoveryKey(userId, chapterId));
}

/** The page's local storage, or none where it cannot be reached. */
export function browserStorage(): RecoveryStorage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

// A copy offered back is kept apart from the saver's running copy: typing in
// the chapter rewrites that one on every change, and the offer must outlive
// it until the writer restores or discards it.
const OFFER_PREFIX = 'nerith-recovery-offer:';

function offerKey(userId: string, chapterId: string): string {
  return `${OFFER_PREFIX}${userId}:${chapterId}`;
}

export function keepOffer(
  storage: RecoveryStorage | null,
  userId: string,
  entry: RecoveryEntry,
): void {
  writeEntry(storage, offerKey(userId, entry.chapterId), entry);
}

export function readOffer(
  storage: RecoveryStorage | null,
  userId: string,
  chapterId: string,
): RecoveryEntry | null {
  return readEntry(storage, offerKey(userId, chapterId), chapterId);
}

export function clearOffer(
  storage: RecoveryStorage | null,
  userId: string,
  chapterId: string,
): void {
  removeEntry(storage, offerKey(userId, chapterId));
}

/**
 * The chapter after restoring a copy once the writer has typed (or another
 * writer has): nothing of either is dropped. The copy's paragraphs that the
 * chapter does not already hold follow the current text, under a line that
 * says what they are; its own title heading is left out, the chapter has one.
 * A copy with nothing new leaves the chapter as it is.
 */
export function keepBoth(current: string, copy: string, marker: string): string {
  const page = new DOMParser();
  const blocks = (html: string) => [
    ...page.parseFromString(`<body>${html}</body>`, 'text/html').body.children,
  ];
  const have = new Set(blocks(current).map((block) => (block.textContent ?? '').trim()));
  const missing = blocks(copy).filter((block, index) => {
    if (index === 0 && block.tagName === 'H1') return false;
    const text = (block.textContent ?? '').trim();
    return text !== '' && !have.has(text);
  });
  if (missing.length === 0) return current;
  const line = marker.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return `${current}<p><em>${line}</em></p>${missing.map((block) => block.outerHTML).join('')}`;
}
