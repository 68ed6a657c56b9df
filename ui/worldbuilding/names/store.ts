// The generator's choices. They start fresh each time the tab opens, so they
// live with the screen; the rules of changing them live here.
import { SUBCATEGORIES, type Category, type Gender, type Subcategory } from './generator';

export interface NameChoices {
  category: Category;
  subcategory: Subcategory;
  /** Kept when it does not apply, so it is there again when people are chosen. */
  gender: Gender;
}

export const INITIAL_CHOICES: NameChoices = {
  category: 'fantasy',
  subcategory: 'people',
  gender: 'neutral',
};

/** A new category starts at its first subcategory. */
export function withCategory(choices: NameChoices, category: Category): NameChoices {
  if (choices.category === category) return choices;
  return { ...choices, category, subcategory: SUBCATEGORIES[category][0] };
}

export type CopyFeedback = 'idle' | 'ok' | 'failed';
export const COPY_FEEDBACK_MS = 2000;
