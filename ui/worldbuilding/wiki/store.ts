/**
 * The wiki screen's state and rules: the category shown, its list, the
 * selected entry and the form being edited. It lives while the wiki tab is
 * shown; opening the tab starts it afresh on characters with nothing selected.
 *
 * A writer's unsaved form is never dropped without asking: picking another
 * entry or category, adding one, or leaving the tab or the project while the
 * form has changes waits for the writer to discard them or keep editing. The
 * form is also kept locally on every change (per writer), so a crash or a
 * closed window offers it back on return.
 *
 * A save lands only on the version of the entry the form was opened from.
 * What the writer types while it travels stays on screen and unsaved; when
 * another window or a co-writer saved or deleted the entry meanwhile, the
 * writer chooses what happens (`conflict`).
 */
import { create } from 'zustand';
import { clashingFields, mineOverCurrent, settleAfterSave } from '../../foundation/edits/fields';
import { draftId, wikiDrafts, type WikiDraft } from './drafts';
import { columnOfField, fieldKeys, fieldsOf, withFields } from './formFields';
import { WIKI_CATEGORIES, type WikiCategorySpec } from './records/categories';
import { emptyEntry } from './records/entry';
import { imageProblem, type ImageProblem } from './records/images';
import { listEntries } from './records/list';
import { deleteEntry } from './records/remove';
import { saveEntry, type ImageChange, type RecordsContext } from './records/save';
import type { ImageShape, WikiCategoryId, WikiEntry } from './records/types';

/** What waits for the writer's answer about unsaved changes. */
export type PendingMove =
  | { kind: 'select'; id: string }
  | { kind: 'category'; id: WikiCategoryId }
  | { kind: 'add' }
  /** Leaving the wiki (another tab, the dashboard): `proceed` goes on once the writer agrees. */
  | { kind: 'leave'; proceed: () => void };

/** A save that found the entry no longer as the form was opened from. */
export type WikiConflict =
  /** Saved elsewhere: `fields` are the columns both sides changed differently. */
  | { kind: 'changed'; current: WikiEntry; fields: string[] }
  /** Deleted elsewhere. */
  | { kind: 'gone' };

/** A local copy offered back: the entry's name and where it belongs. */
export interface DraftOffer {
  id: string;
  draft: WikiDraft;
}

export interface WikiScreenState {
  projectId: string;
  category: WikiCategoryId;
  query: string;
  entries: WikiEntry[];
  /** Whether a list answer arrived for this category (the empty text waits for it). */
  loaded: boolean;
  selectedId: string | null;
  editing: boolean;
  form: WikiEntry;
  /** The form as it was opened, to tell whether the writer changed anything. */
  opened: WikiEntry;
  image: ImageChange;
  /** Local address of the chosen file, shown before it is uploaded. */
  previewUrl: string | null;
  /** True while a save runs; the Save button reads "Saving..." where the category says so. */
  saving: boolean;
  confirmingDelete: boolean;
  pendingMove: PendingMove | null;
  /** The writer whose drafts are kept; null keeps none. */
  userId: string | null;
  conflict: WikiConflict | null;
  /** Unsaved entries found in the local copy when the wiki opened. */
  offers: DraftOffer[];

  open(projectId: string, userId?: string | null): void;
  load(cloud: RecordsContext['cloud']): Promise<void>;
  setQuery(query: string): void;
  chooseCategory(id: WikiCategoryId): void;
  select(id: string): void;
  add(): void;
  edit(): void;
  cancel(): void;
  /** The writer answered about unsaved changes: discard them and go on, or keep editing. */
  answerPendingMove(discard: boolean): void;
  setText(column: string, value: string): void;
  setCrop(crop: number): void;
  setShape(shape: ImageShape): void;
  chooseImage(file: File): ImageProblem | null;
  removeImage(): void;
  /** Saves the form; the message to show when it failed, else null. */
  save(ctx: RecordsContext): Promise<string | null>;
  askDelete(): void;
  dismissDelete(): void;
  /** Deletes the selected entry; false when it could not be deleted (nothing changed). */
  confirmDelete(ctx: Pick<RecordsContext, 'cloud' | 'cloudUrl'>): Promise<boolean>;
  /** The project became read-only: any edit closes at once, unsaved. */
  closeForReadOnly(): void;
  /**
   * The writer chose after a conflict: `mine` saves the form over the current
   * entry (only the fields they changed), `theirs` takes the current entry,
   * `new` saves a deleted entry again as a new one, `discard` drops the form.
   * Resolves like `save`.
   */
  resolveConflict(
    choice: 'mine' | 'theirs' | 'new' | 'discard',
    ctx: RecordsContext,
  ): Promise<string | null>;
  /** Opens a local copy for editing (it saves onto the version it started from). */
  restoreDraft(id: string): void;
  dropDraft(id: string): void;
  /**
   * Leaving the wiki: true when the form has changes and the writer is asked
   * first (`proceed` runs once they discard); false to go on at once.
   */
  holdLeave(proceed: () => void): boolean;
}

const specOf = (s: { category: WikiCategoryId }): WikiCategorySpec => WIKI_CATEGORIES[s.category];

const KEEP: ImageChange = { kind: 'keep' };

function freeFormState(projectId: string, category: WikiCategoryId) {
  const form = emptyEntry(WIKI_CATEGORIES[category], projectId);
  return {
    selectedId: null,
    editing: false,
    form,
    opened: form,
    image: KEEP,
    previewUrl: null,
    confirmingDelete: false,
    pendingMove: null,
    conflict: null,
  };
}

function sameTexts(a: Record<string, string>, b: Record<string, string>): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) if ((a[key] ?? '') !== (b[key] ?? '')) return false;
  return true;
}

/** Whether the open form holds anything the writer would lose. */
export function hasUnsavedChanges(s: WikiScreenState): boolean {
  if (!s.editing) return false;
  return (
    s.image.kind !== 'keep' ||
    s.form.crop !== s.opened.crop ||
    s.form.shape !== s.opened.shape ||
    !sameTexts(s.form.texts, s.opened.texts)
  );
}

/** Free notes newest first; everything else keeps the order it came in. */
export function placeSaved(
  entries: readonly WikiEntry[],
  saved: WikiEntry,
  spec: WikiCategorySpec,
): WikiEntry[] {
  const at = entries.findIndex((e) => e.id === saved.id);
  if (spec.kind !== 'note') {
    if (at < 0) return [...entries, saved];
    return entries.map((e, i) => (i === at ? saved : e));
  }
  const rest = entries.filter((e) => e.id !== saved.id);
  const next = at < 0 ? [saved, ...rest] : [...rest, saved];
  // A stable sort keeps a note without a creation time where it was placed.
  return next.sort((a, b) =>
    a.createdAt === '' || b.createdAt === '' ? 0 : b.createdAt.localeCompare(a.createdAt),
  );
}

let loadSerial = 0;
/** One save at a time: a second click while the first runs would make a second entry. */
let saveRunning = false;

export const useWikiScreen = create<WikiScreenState>()((set, get) => {
  const revokePreview = () => {
    const url = get().previewUrl;
    if (url) URL.revokeObjectURL(url);
  };

  const draftOf = (s: WikiScreenState): WikiDraft => ({
    projectId: s.projectId,
    category: s.category,
    opened: s.opened,
    form: s.form,
  });

  /** Keeps the open form locally while it holds changes, and drops the copy once it does not. */
  const keepDraft = () => {
    const s = get();
    if (s.userId === null || s.projectId === '') return;
    if (hasUnsavedChanges(s)) wikiDrafts.keep(s.userId, draftOf(s));
    else wikiDrafts.drop(s.userId, draftId(draftOf(s)));
  };

  const dropDraftOf = (s: WikiScreenState) => {
    if (s.userId !== null) wikiDrafts.drop(s.userId, draftId(draftOf(s)));
  };

  const replaceEntry = (entries: readonly WikiEntry[], entry: WikiEntry) =>
    entries.map((e) => (e.id === entry.id ? entry : e));

  /** Runs a move now, or holds it for the writer's answer when the form has changes. */
  const move = (pending: PendingMove, run: () => void) => {
    if (hasUnsavedChanges(get())) set({ pendingMove: pending });
    else run();
  };

  /** Discarding the open form: its local copy goes with it. */
  const discardForm = () => {
    if (hasUnsavedChanges(get())) dropDraftOf(get());
  };

  const doSelect = (id: string) => {
    const entry = get().entries.find((e) => e.id === id);
    if (!entry) return;
    revokePreview();
    set({
      ...freeFormState(get().projectId, get().category),
      selectedId: id,
      form: entry,
      opened: entry,
    });
  };

  const doCategory = (id: WikiCategoryId) => {
    revokePreview();
    loadSerial += 1;
    set({
      ...freeFormState(get().projectId, id),
      category: id,
      query: '',
      entries: [],
      loaded: false,
    });
  };

  const doAdd = () => {
    revokePreview();
    const s = get();
    const form = emptyEntry(specOf(s), s.projectId);
    set({ ...freeFormState(s.projectId, s.category), editing: true, form, opened: form });
  };

  return {
    projectId: '',
    category: 'personajes',
    query: '',
    entries: [],
    loaded: false,
    saving: false,
    userId: null,
    offers: [],
    ...freeFormState('', 'personajes'),

    open(projectId, userId = null) {
      revokePreview();
      loadSerial += 1;
      saveRunning = false;
      set({
        projectId,
        userId,
        category: 'personajes',
        query: '',
        entries: [],
        loaded: false,
        saving: false,
        offers:
          userId === null
            ? []
            : wikiDrafts
                .ofProject(userId, projectId)
                .map(({ id, value }) => ({ id, draft: value })),
        ...freeFormState(projectId, 'personajes'),
      });
    },

    async load(cloud) {
      const { projectId, category } = get();
      if (projectId === '') return;
      const serial = ++loadSerial;
      const outcome = await listEntries(cloud, WIKI_CATEGORIES[category], projectId);
      // An answer for a category or project no longer shown is dropped.
      if (serial !== loadSerial || get().projectId !== projectId || get().category !== category) {
        return;
      }
      if (!outcome.ok) {
        console.error(
          `[wiki] no se pudo cargar la lista de ${WIKI_CATEGORIES[category].table}:`,
          outcome.error,
        );
        set({ loaded: true });
        return;
      }
      const selectedId = get().selectedId;
      const stillThere = selectedId === null || outcome.entries.some((e) => e.id === selectedId);
      set({
        entries: outcome.entries,
        loaded: true,
        ...(stillThere || get().editing ? {} : { selectedId: null }),
      });
    },

    setQuery(query) {
      set({ query });
    },

    chooseCategory(id) {
      if (id === get().category) return;
      move({ kind: 'category', id }, () => doCategory(id));
    },

    select(id) {
      if (id === get().selectedId && !get().editing) return;
      move({ kind: 'select', id }, () => doSelect(id));
    },

    add() {
      move({ kind: 'add' }, doAdd);
    },

    edit() {
      const s = get();
      const entry = s.entries.find((e) => e.id === s.selectedId);
      if (!entry) return;
      set({ editing: true, form: entry, opened: entry, image: KEEP });
    },

    cancel() {
      revokePreview();
      discardForm();
      const s = get();
      const entry = s.entries.find((e) => e.id === s.selectedId);
      if (entry) set({ editing: false, form: entry, opened: entry, image: KEEP, previewUrl: null });
      else set(freeFormState(s.projectId, s.category));
    },

    answerPendingMove(discard) {
      const pending = get().pendingMove;
      set({ pendingMove: null });
      if (!discard || !pending) return;
      discardForm();
      if (pending.kind === 'leave') {
        // The screen goes; what it showed must not come back as unsaved.
        set(freeFormState(get().projectId, get().category));
        pending.proceed();
      } else if (pending.kind === 'select') doSelect(pending.id);
      else if (pending.kind === 'category') doCategory(pending.id);
      else doAdd();
    },

    setText(column, value) {
      const form = get().form;
      set({ form: { ...form, texts: { ...form.texts, [column]: value } } });
      keepDraft();
    },

    setCrop(crop) {
      set({ form: { ...get().form, crop: Math.min(100, Math.max(0, Math.round(crop))) } });
      keepDraft();
    },

    setShape(shape) {
      set({ form: { ...get().form, shape } });
      keepDraft();
    },

    chooseImage(file) {
      const problem = imageProblem(file);
      if (problem) return problem;
      revokePreview();
      set({ image: { kind: 'replace', file }, previewUrl: URL.createObjectURL(file) });
      return null;
    },

    removeImage() {
      revokePreview();
      set({ image: { kind: 'remove' }, previewUrl: null });
    },

    async save(ctx) {
      if (saveRunning) return null;
      const start = get();
      const spec = specOf(start);
      saveRunning = true;
      if (spec.marksSaving) set({ saving: true });
      try {
        const outcome = await saveEntry(ctx, {
          spec,
          projectId: start.projectId,
          form: start.form,
          image: start.image,
        });
        const now = get();
        const sameForm =
          now.projectId === start.projectId &&
          now.category === start.category &&
          now.editing &&
          now.form.id === start.form.id;
        if (outcome.ok && start.userId !== null) {
          // A new entry's copy moves to its id below, later typing included.
          if (sameForm && start.form.id === '')
            wikiDrafts.drop(start.userId, draftId(draftOf(start)));
          else wikiDrafts.saved(start.userId, draftOf(start));
        }
        // The writer left this project or category meanwhile: the row is
        // saved, but there is no longer a form to put it in.
        if (now.projectId !== start.projectId || now.category !== start.category) return null;
        if (!outcome.ok) {
          if (!sameForm || !outcome.conflict) return outcome.message;
          const conflict = outcome.conflict;
          if (conflict.kind === 'gone') {
            set({ conflict });
          } else {
            const keys = fieldKeys(spec);
            const fields = clashingFields(
              fieldsOf(now.opened),
              fieldsOf(now.form),
              fieldsOf(conflict.current),
              keys,
            ).map(columnOfField);
            set({ conflict: { kind: 'changed', current: conflict.current, fields } });
          }
          return null;
        }
        const saved = outcome.entry;
        const entries = placeSaved(now.entries, saved, spec);
        if (!sameForm) {
          set({ entries });
          return null;
        }
        // What was typed while the save travelled stays, unsaved.
        const keys = fieldKeys(spec);
        const settled = settleAfterSave(
          fieldsOf(now.form),
          fieldsOf(start.form),
          fieldsOf(saved),
          keys,
        );
        const newImage = now.image !== start.image;
        if (settled.dirty.length === 0 && !newImage) {
          revokePreview();
          set({
            ...freeFormState(now.projectId, now.category),
            entries,
            selectedId: saved.id,
            form: saved,
            opened: saved,
          });
          return null;
        }
        if (!newImage) revokePreview();
        set({
          entries,
          selectedId: saved.id,
          form: withFields(saved, settled.values),
          opened: saved,
          image: newImage ? now.image : KEEP,
          previewUrl: newImage ? now.previewUrl : null,
        });
        keepDraft();
        return null;
      } finally {
        saveRunning = false;
        set({ saving: false });
      }
    },

    async resolveConflict(choice, ctx) {
      const s = get();
      const conflict = s.conflict;
      if (!conflict) return null;
      set({ conflict: null });
      const spec = specOf(s);
      if (conflict.kind === 'changed') {
        const current = conflict.current;
        const entries = replaceEntry(s.entries, current);
        if (choice === 'theirs') {
          dropDraftOf(s);
          revokePreview();
          set({
            ...freeFormState(s.projectId, s.category),
            entries,
            selectedId: current.id,
            form: current,
            opened: current,
          });
          return null;
        }
        // Mine: only the fields this writer changed go over the current entry.
        const keys = fieldKeys(spec);
        const merged = mineOverCurrent(
          fieldsOf(s.opened),
          fieldsOf(s.form),
          fieldsOf(current),
          keys,
        );
        set({ entries, opened: current, form: withFields(current, merged) });
        keepDraft();
        return get().save(ctx);
      }
      const entries = s.entries.filter((e) => e.id !== s.form.id);
      dropDraftOf(s);
      if (choice === 'discard' || choice === 'theirs') {
        revokePreview();
        set({ ...freeFormState(s.projectId, s.category), entries });
        return null;
      }
      // Saved again as a new entry; the deleted entry's picture went with it.
      const fresh = emptyEntry(spec, s.projectId);
      const form = { ...s.form, id: '', updatedAt: '', createdAt: '', imageUrl: '', coverUrl: '' };
      set({ entries, selectedId: null, opened: fresh, form });
      keepDraft();
      return get().save(ctx);
    },

    restoreDraft(id) {
      const offer = get().offers.find((o) => o.id === id);
      if (!offer) return;
      const { draft } = offer;
      revokePreview();
      if (draft.category !== get().category) doCategory(draft.category);
      set({
        ...freeFormState(get().projectId, draft.category),
        offers: get().offers.filter((o) => o.id !== id),
        selectedId: draft.form.id === '' ? null : draft.form.id,
        editing: true,
        opened: draft.opened,
        form: draft.form,
      });
    },

    dropDraft(id) {
      const userId = get().userId;
      if (userId !== null) wikiDrafts.drop(userId, id);
      set({ offers: get().offers.filter((o) => o.id !== id) });
    },

    holdLeave(proceed) {
      if (!hasUnsavedChanges(get())) return false;
      set({ pendingMove: { kind: 'leave', proceed } });
      return true;
    },

    askDelete() {
      if (get().selectedId !== null) set({ confirmingDelete: true });
    },

    dismissDelete() {
      set({ confirmingDelete: false });
    },

    async confirmDelete(ctx) {
      const start = get();
      const entry = start.entries.find((e) => e.id === start.selectedId);
      set({ confirmingDelete: false });
      if (!entry) return true;
      const done = await deleteEntry(ctx, specOf(start), start.projectId, entry);
      const now = get();
      if (!done) return false;
      if (now.projectId !== start.projectId || now.category !== start.category) return true;
      revokePreview();
      set({
        ...freeFormState(now.projectId, now.category),
        entries: now.entries.filter((e) => e.id !== entry.id),
      });
      return true;
    },

    closeForReadOnly() {
      const s = get();
      if (!s.editing && !s.confirmingDelete && !s.pendingMove) return;
      revokePreview();
      const entry = s.entries.find((e) => e.id === s.selectedId);
      if (entry) {
        set({
          ...freeFormState(s.projectId, s.category),
          selectedId: entry.id,
          form: entry,
          opened: entry,
        });
      } else {
        set(freeFormState(s.projectId, s.category));
      }
    },
  };
});
