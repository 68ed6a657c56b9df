/** The account pane: who is signed in, the password change and sign-out. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import { canSavePassword, changePassword, type PasswordOutcome } from '../account';

export interface AccountPaneProps {
  cloud: SupabaseClient;
  email: string | null;
  /** Signs out; resolves false when it failed and the panel should stay. */
  onSignOut(): Promise<boolean>;
}

export function displayName(username: unknown, email: string | null, fallback: string): string {
  if (typeof username === 'string' && username.trim()) return username.trim();
  const local = email?.split('@')[0];
  return local ? local : fallback;
}

export function AccountPane({ cloud, email: initialEmail, onSignOut }: AccountPaneProps) {
  const { t } = useTranslation();
  const [email, setEmail] = useState(initialEmail);
  const [username, setUsername] = useState<unknown>(null);
  const [editing, setEditing] = useState(false);
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [saving, setSaving] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const [outcome, setOutcome] = useState<PasswordOutcome | null>(null);

  // The name shown comes from the account as it is now, not as it was when the
  // session began: another device may have renamed it.
  useEffect(() => {
    let live = true;
    void cloud.auth.getUser().then(({ data }) => {
      if (!live || !data.user) return;
      setEmail(data.user.email ?? null);
      setUsername(data.user.user_metadata?.username);
    });
    return () => {
      live = false;
    };
  }, [cloud]);

  const busy = saving || signingOut;
  const name = displayName(username, email, t('settings.user.username_fallback'));

  const save = async () => {
    setSaving(true);
    const result = await changePassword(cloud.auth, password, confirm);
    setSaving(false);
    setOutcome(result);
    if (result.ok) {
      setEditing(false);
      setPassword('');
      setConfirm('');
    }
  };

  const signOut = async () => {
    setSigningOut(true);
    const done = await onSignOut();
    if (!done) setSigningOut(false);
  };

  return (
    <section className="settings-pane" aria-labelledby="settings-user-title">
      <h3 id="settings-user-title" className="settings-pane-title">
        {t('settings.user.title')}
      </h3>
      <p className="settings-pane-desc">{t('settings.user.description')}</p>

      <div className="settings-card settings-identity">
        <span className="settings-avatar" aria-hidden="true">
          {(name[0] ?? '?').toUpperCase()}
        </span>
        <div>
          <div className="settings-identity-name">{name}</div>
          <div className="settings-identity-email">
            {t('settings.user.email')}: {email ?? '—'}
          </div>
        </div>
      </div>

      <div className="settings-card">
        <h4 className="settings-card-title">{t('settings.user.security_title')}</h4>
        {editing ? (
          <form
            className="settings-password-form"
            onSubmit={(e) => {
              e.preventDefault();
              if (canSavePassword(password, confirm)) void save();
            }}
          >
            <label>
              {t('settings.user.new_password')}
              <input
                type="password"
                autoComplete="new-password"
                value={password}
                disabled={busy}
                onChange={(e) => setPassword(e.target.value)}
              />
            </label>
            <label>
              {t('settings.user.confirm_password')}
              <input
                type="password"
                autoComplete="new-password"
                value={confirm}
                disabled={busy}
                onChange={(e) => setConfirm(e.target.value)}
              />
            </label>
            {password.length > 0 && confirm.length > 0 && password !== confirm ? (
              <p className="settings-error">{t('settings.user.pass_mismatch')}</p>
            ) : null}
            <div className="settings-actions">
              <button
                type="button"
                disabled={busy}
                onClick={() => {
                  setEditing(false);
                  setPassword('');
                  setConfirm('');
                }}
              >
                {t('settings.user.cancel')}
              </button>
              <button type="submit" disabled={busy || !canSavePassword(password, confirm)}>
                {t('settings.user.save')}
              </button>
            </div>
          </form>
        ) : (
          <button
            type="button"
            disabled={busy}
            onClick={() => {
              setOutcome(null);
              setEditing(true);
            }}
          >
            {t('settings.user.change_password')}
          </button>
        )}
        {outcome ? (
          <p className={outcome.ok ? 'settings-success' : 'settings-error'} role="status">
            {'key' in outcome ? t(outcome.key) : outcome.message}
          </p>
        ) : null}
      </div>

      <button
        type="button"
        className="settings-signout"
        disabled={busy}
        onClick={() => void signOut()}
      >
        {t('settings.user.logout')}
      </button>
    </section>
  );
}
