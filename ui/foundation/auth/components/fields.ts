/** Each sign-in mode as data: its title, its fields and its submit button. */
import type { AuthFields, AuthMode } from '../store';

export interface FieldDescription {
  field: Exclude<keyof AuthFields, 'acceptedLegal'>;
  labelKey: string;
  placeholderKey?: string;
  type: 'text' | 'email' | 'password';
  autoComplete: string;
}

export interface ModeDescription {
  titleKey: string;
  descriptionKey?: string;
  fields: FieldDescription[];
  submitKey: string;
}

const password = (
  labelKey: string,
  field: 'password' | 'confirmPassword',
  autoComplete: string,
): FieldDescription => ({
  field,
  labelKey,
  type: 'password',
  autoComplete,
});

export const MODES: Record<AuthMode, ModeDescription> = {
  signIn: {
    titleKey: 'auth.login_title',
    fields: [
      {
        field: 'identifier',
        labelKey: 'auth.label_identifier',
        placeholderKey: 'auth.ph_email_login',
        type: 'text',
        autoComplete: 'username',
      },
      password('auth.label_password', 'password', 'current-password'),
    ],
    submitKey: 'auth.btn_login',
  },
  signUp: {
    titleKey: 'auth.signup_title',
    fields: [
      {
        field: 'username',
        labelKey: 'auth.label_username',
        placeholderKey: 'auth.ph_username',
        type: 'text',
        autoComplete: 'username',
      },
      {
        field: 'email',
        labelKey: 'auth.label_email',
        placeholderKey: 'auth.ph_email',
        type: 'email',
        autoComplete: 'email',
      },
      password('auth.label_password', 'password', 'new-password'),
      password('auth.label_confirm_password', 'confirmPassword', 'new-password'),
    ],
    submitKey: 'auth.btn_signup',
  },
  resetRequest: {
    titleKey: 'auth.recover_title',
    descriptionKey: 'auth.recover_desc',
    fields: [
      {
        field: 'email',
        labelKey: 'auth.label_email',
        placeholderKey: 'auth.ph_email',
        type: 'email',
        autoComplete: 'email',
      },
    ],
    submitKey: 'auth.btn_send_recovery',
  },
  newPassword: {
    titleKey: 'auth.new_password_title',
    descriptionKey: 'auth.new_password_desc',
    fields: [
      password('auth.label_new_password', 'password', 'new-password'),
      password('auth.label_confirm_new_password', 'confirmPassword', 'new-password'),
    ],
    submitKey: 'auth.btn_update_password',
  },
};
