// The comparator's list for the open project, and the rules of its form.
// The list changes only with what the cloud answered, so a failed write
// leaves it exactly as it was; the form is the screen's and survives a
// failure so the writer can try again.
import { create } from 'zustand';
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  DEFAULT_COLOR,
  deleteComparatorCharacter,
  insertComparatorCharacter,
  loadComparatorCharacters,
  updateComparatorCharacter,
} from './api';
import type { ComparatorCharacter, ComparatorError, ComparatorFields } from './types';

/** What the form holds while typing: the height stays text until it is submitted. */
export interface ComparatorForm {
  name: string;
  height: string;
  color: string;
  gender: 'male' | 'female';
}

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

interface ComparatorState {
  projectId: string | null;
  characters: ComparatorCharacter[];
  loading: boolean;
  load(cloud: SupabaseClient, projectId: string): Promise<ComparatorError | null>;
  add(
    cloud: SupabaseClient,
    userId: string,
    fields: ComparatorFields,
  ): Promise<ComparatorError | null>;
  update(
    cloud: SupabaseClient,
    id: string,
    fields: ComparatorFields,
  ): Promise<ComparatorError | null>;
  remove(cloud: SupabaseClient, id: string): Promise<ComparatorError | null>;
  reset(): void;
}

const NO_PROJECT: ComparatorError = { code: 'no_project', message: 'No project is open.' };

export const useComparator = create<ComparatorState>()((set, get) => ({
  projectId: null,
  characters: [],
  loading: false,

  async load(cloud, projectId) {
    set({ projectId, characters: [], loading: true });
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
    if (projectId === null) return NO_PROJECT;
    const answer = await insertComparatorCharacter(cloud, projectId, userId, fields);
    if (answer.error) {
      console.error('[height-comparator] no se pudo crear el personaje:', answer.error.message);
      return answer.error;
    }
    if (get().projectId === projectId) set({ characters: [...get().characters, answer.data] });
    return null;
  },

  async update(cloud, id, fields) {
    const answer = await updateComparatorCharacter(cloud, id, fields);
    if (answer.error) {
      console.error(
        '[height-comparator] no se pudo actualizar el personaje:',
        answer.error.message,
      );
      return answer.error;
    }
    set({ characters: get().characters.map((c) => (c.id === id ? answer.data : c)) });
    return null;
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
