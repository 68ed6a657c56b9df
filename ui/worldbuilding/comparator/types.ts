/** Shapes of the height comparator. */

export type ComparatorGender = 'male' | 'female';

/** One figure of the comparator as the interface keeps it. */
export interface ComparatorCharacter {
  id: string;
  project_id: string;
  user_id: string | null;
  name: string;
  /** Centimetres; 0 when the stored value was not a number. */
  height: number;
  color: string;
  /** As stored: anything but "female" is shown and drawn as male. */
  gender: string;
  created_at: string;
  updated_at: string;
}

/** The fields a writer sets in the form. */
export interface ComparatorFields {
  name: string;
  height: number;
  color: string;
  gender: ComparatorGender;
}

/** One outline drawing of a standing figure. */
export interface Silhouette {
  referenceCm: number;
  viewBox: string;
  width: number;
  height: number;
  path: string;
}

export interface ComparatorError {
  message: string;
  code: string;
}

export type ComparatorResult<T> = { data: T; error: null } | { data: null; error: ComparatorError };
