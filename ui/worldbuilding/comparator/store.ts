// The comparator's list for the open project, and the rules of its form.
// The list changes only with what the cloud answered, so a failed write or
// a failed reload leaves it exactly as it was; the form is the screen's and
// survives a failure so the writer can try again.
import { create } from 'zustand';
import type { SupabaseClient } from '@supabase/supabase-js';
import { mineOverCurrent, settleAfterSave } from '../../foundation/edits/fields';
import {
  DEFAULT_COLOR,
  deleteComparatorCharacter,
  insertComparatorCharacter,
  loadComparatorCharacters,
  updateLoadedComparatorCharacter,
  type ComparatorWrite,
} from './api';
import type { ComparatorCharacter, ComparatorError, ComparatorFields } from './types';

/** What the form holds while typing: the height stays text until it is submitted. */
export type ComparatorForm = {
  name: string;
  height: string;
  color: string;
  gender: 'male' | 'female';
};

export const EMPTY_FORM: ComparatorForm = {
  name: '',
  height: '170',
  color: DEFAULT_COLOR,
  gender: 'male',
};

/** A figure loaded into the form for editing. */
export function formOf(character: ComparatorCharacter): ComparatorForm {
  return {
    name: character.name,
    height: String(character.height || 170),
    color: character.color || DEFAULT_COLOR,
    gender: character.gender === 'female' ? 'female' : 'male',
  };
}

/** The form as fields to write, or null when there is nothing to submit (a blank name). */
export function fieldsOf(form: ComparatorForm): ComparatorFields | null {
  const name = form.name.trim();
  if (name === '') return null;
  // An empty height field counts as 0, which the clamp turns into 60.
  const height = form.height.trim() === '' ? 0 : Number(form.height);
  return { name, height, color: form.color, gender: form.gender };
}

const FORM_KEYS = ['name', 'height', 'color', 'gender'] as const;

/** How a submit of the form ended, for the writer. */
export type FormNotice =
  { kind: 'changed' } | { kind: 'gone' } | { kind: 'failed'; error: ComparatorError } | null;

/** The form after a submit, and the figure it now edits (null: a new figure). */
export interface FormSettled {
  form: ComparatorForm;
  editing: ComparatorCharacter | null;
  notice: FormNotice;
}

/**
 * The form after a submit of `sent` (a new figure when `editing` was null,
 * otherwise a change to that loaded version) ended with `result`. What the
 * writer typed after pressing the button stays in the form and unsaved.
 */
export function formAfterSave(
  sent: ComparatorForm,
  onScreen: ComparatorForm,
  editing: ComparatorCharacter | null,
  result: ComparatorWrite,
): FormSettled {
  switch (result.kind) {
    case 'saved': {
      const { values, dirty } = settleAfterSave(onScreen, sent, formOf(result.row), FORM_KEYS);
      // All of it stored: the form is free for the next figure. Otherwise
      // it goes on editing the stored figure with the later typing on top.
      return dirty.length === 0
        ? { form: EMPTY_FORM, editing: null, notice: null }
        : { form: values, editing: result.row, notice: null };
    }
    case 'changed':
      // The other side's version with the writer's own changes on top: a
      // second save keeps both, and the writer may also cancel to keep theirs.
      return {
        form: editing
          ? mineOverCurrent(formOf(editing), onScreen, formOf(result.current), FORM_KEYS)
          : onScreen,
        editing: result.current,
        notice: { kind: 'changed' },
      };
    case 'gone':
      // Never made again behind the writer's back: the values stay for a
      // new figure, should the writer choose to add it.
      return { form: onScreen, editing: null, notice: { kind: 'gone' } };
    case 'failed':
      return { form: onScreen, editing, notice: { kind: 'failed', error: result.error } };
  }
}

interface ComparatorState {
  projectId: string | null;
  characters: ComparatorCharacter[];
  loading: boolean;
  load(cloud: SupabaseClient, projectId: string): Promise<ComparatorError | null>;
  add(cloud: SupabaseClient, userId: string, fields: ComparatorFields): Promise<ComparatorWrite>;
  /** Writes over `base`, the version the form was loaded from. */
  update(
    cloud: SupabaseClient,
    base: ComparatorCharacter,
    fields: ComparatorFields,
  ): Promise<ComparatorWrite>;
  remove(cloud: SupabaseClient, id: string): Promise<ComparatorError | null>;
  reset(): void;
}

const NO_PROJECT: ComparatorError = { code: 'no_project', message: 'No project is open.' };

export const useComparator = create<ComparatorState>()((set, get) => ({
  projectId: null,
  characters: [],
  loading: false,

  async load(cloud, projectId) {
    // Another project's figures must not show meanwhile; this project's
    // stay until the cloud answers, and stay when it fails.
    if (get().projectId === projectId) set({ loading: true });
    else set({ projectId, characters: [], loading: true });
    const answer = await loadComparatorCharacters(cloud, projectId);
    // The writer may have moved to another project while this was on its way.
    if (get().projectId !== projectId) return null;
    if (answer.error) {
      console.error(
        '[height-comparator] no se pudieron cargar los personajes:',
        answer.error.message,
      );
      set({ loading: false });
      return answer.error;
    }
    set({ characters: answer.data, loading: false });
    return null;
  },

  async add(cloud, userId, fields) {
    const projectId = get().projectId;
    if (projectId === null) return { kind: 'failed', error: NO_PROJECT };
    const answer = await insertComparatorCharacter(cloud, projectId, userId, fields);
    if (answer.error) {
      console.error('[height-comparator] no se pudo crear el personaje:', answer.error.message);
      return { kind: 'failed', error: answer.error };
    }
    if (get().projectId === projectId) set({ characters: [...get().characters, answer.data] });
    return { kind: 'saved', row: answer.data };
  },

  async update(cloud, base, fields) {
    const result = await updateLoadedComparatorCharacter(cloud, base, fields);
    if (result.kind === 'failed') {
      console.error(
        '[height-comparator] no se pudo actualizar el personaje:',
        result.error.message,
      );
      return result;
    }
    if (result.kind === 'gone') {
      set({ characters: get().characters.filter((c) => c.id !== base.id) });
      return result;
    }
    const row = result.kind === 'saved' ? result.row : result.current;
    set({ characters: get().characters.map((c) => (c.id === row.id ? row : c)) });
    return result;
  },

  async remove(cloud, id) {
    const answer = await deleteComparatorCharacter(cloud, id);
    if (answer.error) {
      console.error('[height-comparator] no se pudo eliminar el personaje:', answer.error.message);
      return answer.error;
    }
    set({ characters: get().characters.filter((c) => c.id !== id) });
    return null;
  },

  reset: () => set({ projectId: null, characters: [], loading: false }),
}));
