/**
 * The writer's logo variant for this page: "normal" until the profile says
 * otherwise, and back to "normal" whenever nobody is signed in. The picker's
 * busy and failure marks live here too, so a pane closed mid-save reopens in
 * the right state.
 */
import { create } from 'zustand';
import { DEFAULT_LOGO_VARIANT, normalizeLogoVariant, type LogoVariant } from './variants';

interface LogoVariantState {
  variant: LogoVariant;
  /** A choice is being saved; the picker is disabled meanwhile. */
  saving: boolean;
  /** The last choice could not be saved. */
  saveFailed: boolean;
  setVariant(value: unknown): void;
  reset(): void;
}

export const useLogoVariant = create<LogoVariantState>((set) => ({
  variant: DEFAULT_LOGO_VARIANT,
  saving: false,
  saveFailed: false,
  setVariant: (value) => set({ variant: normalizeLogoVariant(value) }),
  reset: () => set({ variant: DEFAULT_LOGO_VARIANT, saving: false, saveFailed: false }),
}));
