/**
 * The local copy of a wiki entry being written: kept on every change, per
 * writer, until the cloud has that very text, and offered back when the
 * writer returns to the project's wiki after a crash, a closed window or a
 * move away.
 */
import { draftStore, type Draft } from '../../foundation/edits/drafts';
import { isObject } from './records/normalise';
import { WIKI_CATEGORY_IDS, type WikiCategoryId, type WikiEntry } from './records/types';

export interface WikiDraft {
  projectId: string;
  category: WikiCategoryId;
  /** The entry as the writer opened it: the version the save must land on. */
  opened: WikiEntry;
  form: WikiEntry;
}

const isEntry = (value: unknown): value is WikiEntry =>
  isObject(value) &&
  typeof value.id === 'string' &&
  typeof value.projectId === 'string' &&
  typeof value.updatedAt === 'string' &&
  typeof value.imageUrl === 'string' &&
  typeof value.crop === 'number' &&
  (value.shape === 'square' || value.shape === 'round') &&
  isObject(value.texts) &&
  Object.values(value.texts).every((text) => typeof text === 'string');

const isDraft = (value: unknown): value is WikiDraft =>
  isObject(value) &&
  typeof value.projectId === 'string' &&
  (WIKI_CATEGORY_IDS as readonly unknown[]).includes(value.category) &&
  isEntry(value.opened) &&
  isEntry(value.form);

const store = draftStore<WikiDraft>('wiki', isDraft);

/** One draft per entry (a new one has the slot "new" of its category). */
export function draftId(draft: Pick<WikiDraft, 'projectId' | 'category' | 'form'>): string {
  return `${draft.projectId}:${draft.category}:${draft.form.id || 'new'}`;
}

export const wikiDrafts = {
  keep(userId: string, draft: WikiDraft, now = Date.now()): void {
    store.write(userId, draftId(draft), {
      value: draft,
      baseUpdatedAt: draft.opened.updatedAt || null,
      changedAt: now,
    });
  },
  /** Drops the draft once what it holds was saved (a later edit keeps it). */
  saved(userId: string, draft: WikiDraft): void {
    store.clearIf(userId, draftId(draft), draft);
  },
  drop(userId: string, id: string): void {
    store.clear(userId, id);
  },
  /** The writer's drafts for one project, newest first. */
  ofProject(userId: string, projectId: string): Array<Draft<WikiDraft> & { id: string }> {
    return store
      .list(userId)
      .filter((id) => id.startsWith(`${projectId}:`))
      .map((id) => ({ id, draft: store.read(userId, id) }))
      .flatMap(({ id, draft }) => (draft ? [{ ...draft, id }] : []))
      .sort((a, b) => b.changedAt - a.changedAt);
  },
};
