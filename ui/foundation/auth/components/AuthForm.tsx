/** The form on the book's right page, drawn from the active mode's description. */
import { useTranslation } from 'react-i18next';
import { useAuthScreen } from '../store';
import { MODES } from './fields';
import { LegalLinks } from './LegalLinks';

/** Password fields show eight dots as their placeholder. */
const PASSWORD_PLACEHOLDER = '••••••••';

export function AuthForm({ onPasswordUpdated }: { onPasswordUpdated(): void }) {
  const { t } = useTranslation();
  const state = useAuthScreen();
  const form = MODES[state.mode];
  const submitDisabled = state.busy || (state.mode === 'signUp' && !state.acceptedLegal);

  return (
    <form
      className="auth-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void state.submit(onPasswordUpdated);
      }}
    >
      <h2 className="auth-title">{t(form.titleKey)}</h2>
      {form.descriptionKey ? <p className="auth-desc">{t(form.descriptionKey)}</p> : null}
      {form.fields.map((f) => (
        <label key={f.field} className="auth-field">
          <span>{t(f.labelKey)}</span>
          <input
            name={f.field}
            type={f.type}
            autoComplete={f.autoComplete}
            value={state[f.field]}
            placeholder={
              f.type === 'password'
                ? PASSWORD_PLACEHOLDER
                : f.placeholderKey
                  ? t(f.placeholderKey)
                  : undefined
            }
            disabled={state.busy}
            onChange={(e) => state.setField(f.field, e.target.value)}
          />
        </label>
      ))}
      {state.mode === 'signIn' ? (
        <button
          type="button"
          className="auth-link auth-forgot"
          disabled={state.busy}
          onClick={() => state.setMode('resetRequest')}
        >
          {t('auth.forgot_password')}
        </button>
      ) : null}
      {state.mode === 'signUp' ? (
        <label className="auth-legal">
          <input
            type="checkbox"
            name="acceptedLegal"
            checked={state.acceptedLegal}
            disabled={state.busy}
            onChange={(e) => state.setField('acceptedLegal', e.target.checked)}
          />
          <span>
            <LegalLinks />
          </span>
        </label>
      ) : null}
      <button type="submit" className="auth-submit" disabled={submitDisabled}>
        {t(state.busy ? `${form.submitKey}_loading` : form.submitKey)}
      </button>
      {state.mode === 'resetRequest' ? (
        <p className="auth-toggle">
          {t('auth.back_to_login_prefix')}{' '}
          <button
            type="button"
            className="auth-link"
            disabled={state.busy}
            onClick={() => state.setMode('signIn')}
          >
            {t('auth.back_to_login_link')}
          </button>
        </p>
      ) : null}
      {state.mode === 'signIn' || state.mode === 'signUp' ? (
        <p className="auth-toggle">
          {t(
            state.mode === 'signIn'
              ? 'auth.toggle_no_account_prefix'
              : 'auth.toggle_have_account_prefix',
          )}{' '}
          <button
            type="button"
            className="auth-link"
            disabled={state.busy}
            onClick={state.toggleSignUp}
          >
            {t(
              state.mode === 'signIn'
                ? 'auth.toggle_no_account_link'
                : 'auth.toggle_have_account_link',
            )}
          </button>
        </p>
      ) : null}
    </form>
  );
}
