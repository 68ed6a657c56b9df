/** The sign-in screen's state: its mode, its fields, the busy flag and the open notice. */
import { create } from 'zustand';
import { requireCloud } from '../cloud';
import { requestPasswordReset, signIn, signUp, updatePassword } from './api';
import {
  checkNewPassword,
  checkResetRequest,
  checkSignIn,
  checkSignUp,
  type Notice,
} from './rules';

export type AuthMode = 'signIn' | 'signUp' | 'resetRequest' | 'newPassword';

export interface AuthFields {
  identifier: string;
  email: string;
  username: string;
  password: string;
  confirmPassword: string;
  acceptedLegal: boolean;
}

const EMPTY_FIELDS: AuthFields = {
  identifier: '',
  email: '',
  username: '',
  password: '',
  confirmPassword: '',
  acceptedLegal: false,
};

interface AuthScreenState extends AuthFields {
  mode: AuthMode;
  busy: boolean;
  notice: Notice | null;
  /** Runs when the open notice is closed (the end of a password reset waits for it). */
  afterNotice: (() => void) | null;
  setField<K extends keyof AuthFields>(field: K, value: AuthFields[K]): void;
  setMode(mode: AuthMode): void;
  /** Switches between sign-in and sign-up, clearing what belongs to the other form. */
  toggleSignUp(): void;
  closeNotice(): void;
  submit(onPasswordUpdated: () => void): Promise<void>;
  reset(): void;
}

export const useAuthScreen = create<AuthScreenState>((set, get) => {
  /** Runs one form call with the busy flag; the notice it returns is shown. */
  async function busy(run: () => Promise<Notice | null>) {
    set({ busy: true });
    try {
      const notice = await run();
      if (notice) set({ notice });
    } finally {
      set({ busy: false });
    }
  }

  return {
    ...EMPTY_FIELDS,
    mode: 'signIn',
    busy: false,
    notice: null,
    afterNotice: null,
    setField: (field, value) => set({ [field]: value } as Partial<AuthFields>),
    setMode: (mode) => set({ mode }),
    toggleSignUp: () =>
      set((s) => ({
        mode: s.mode === 'signUp' ? 'signIn' : 'signUp',
        identifier: '',
        password: '',
        confirmPassword: '',
        acceptedLegal: false,
      })),
    closeNotice: () => {
      const after = get().afterNotice;
      set({ notice: null, afterNotice: null });
      after?.();
    },
    reset: () =>
      set({ ...EMPTY_FIELDS, mode: 'signIn', busy: false, notice: null, afterNotice: null }),

    async submit(onPasswordUpdated) {
      const s = get();
      if (s.busy) return;
      switch (s.mode) {
        case 'signIn': {
          const refused = checkSignIn(s.identifier, s.password);
          if (refused) return set({ notice: refused });
          return busy(() => signIn(requireCloud(), s.identifier, s.password));
        }
        case 'signUp': {
          const refused = checkSignUp(s);
          if (refused) return set({ notice: refused });
          return busy(async () => {
            const result = await signUp(requireCloud(), s);
            if (result.ok) set({ ...EMPTY_FIELDS });
            return result.notice;
          });
        }
        case 'resetRequest': {
          const refused = checkResetRequest(s.email);
          if (refused) return set({ notice: refused });
          return busy(() => requestPasswordReset(requireCloud(), s.email));
        }
        case 'newPassword': {
          const refused = checkNewPassword(s.password, s.confirmPassword);
          if (refused) return set({ notice: refused });
          return busy(async () => {
            const result = await updatePassword(requireCloud(), s.password);
            if (result.ok) {
              // The reset link already signed the writer in: once they have read
              // the confirmation, recovery ends and the application opens.
              set({
                mode: 'signIn',
                password: '',
                confirmPassword: '',
                afterNotice: onPasswordUpdated,
              });
            }
            return result.notice;
          });
        }
      }
    },
  };
});
