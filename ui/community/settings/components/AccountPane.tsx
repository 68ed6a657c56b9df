/**
 * The account pane: who is signed in, the picture, the writing dashboard,
 * the password change and sign-out.
 */
import { Suspense, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { syncProfile } from '../../../foundation/auth';
import { cloudConfig, cloudErrorText, type SupabaseClient } from '../../../foundation/cloud';
import { canSavePassword, changePassword, type PasswordOutcome } from '../account';
import { WritingDashboard } from '../../../manuscript/stats';
import { changeAvatar, type AvatarErrorKey } from '../avatar';

/** An avatar error stays long enough to be read, then clears itself. */
const AVATAR_ERROR_MS = 4800;

export interface AccountPaneProps {
  cloud: SupabaseClient;
  email: string | null;
  /** The signed-in writer; the writing dashboard shows this writer's tallies. */
  userId?: string | null;
  /** The open project, or null on the dashboard. */
  projectId?: string | null;
  /** The writer only reads the open project, so its statistics are not theirs to see. */
  isReader?: boolean;
  /** Told when the writing dashboard opens or closes over the panel (it takes Escape then). */
  onOverlayChange?(open: boolean): void;
  /** Signs out; resolves false when it failed and the panel should stay. */
  onSignOut(): Promise<boolean>;
}

export function displayName(username: unknown, email: string | null, fallback: string): string {
  if (typeof username === 'string' && username.trim()) return username.trim();
  const local = email?.split('@')[0];
  return local ? local : fallback;
}

/** The letter shown when there is no picture: from the name, else the e-mail, else "User". */
export function avatarInitial(username: unknown, email: string | null, fallback: string): string {
  const source = (typeof username === 'string' && username.trim()) || email?.trim() || fallback;
  return (source[0] ?? '').toUpperCase();
}

function CameraIcon() {
  return (
    <svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">
      <path
        d="M4 8h3l2-2.5h6L17 8h3v11H4z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.8"
        strokeLinejoin="round"
      />
      <circle cx="12" cy="13" r="3.2" fill="none" stroke="currentColor" strokeWidth="1.8" />
    </svg>
  );
}

function PersonIcon() {
  return (
    <svg viewBox="0 0 24 24" width="28" height="28" aria-hidden="true">
      <circle cx="12" cy="8.5" r="4" fill="none" stroke="currentColor" strokeWidth="1.8" />
      <path
        d="M4.5 20c1.2-4 4-6 7.5-6s6.3 2 7.5 6"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.8"
      />
    </svg>
  );
}

export function AccountPane({
  cloud,
  email: initialEmail,
  userId = null,
  projectId = null,
  isReader = false,
  onOverlayChange,
  onSignOut,
}: AccountPaneProps) {
  const { t } = useTranslation();
  const [statsOpen, setStatsOpen] = useState(false);
  const statsBlocked = projectId === null || isReader;
  const statsShown = statsOpen && !statsBlocked;

  useEffect(() => {
    onOverlayChange?.(statsShown);
  }, [statsShown, onOverlayChange]);
  // Leaving the tab with the dashboard open must not leave the panel deaf to Escape.
  useEffect(() => () => onOverlayChange?.(false), [onOverlayChange]);
  const [email, setEmail] = useState(initialEmail);
  const [username, setUsername] = useState<unknown>(null);
  const [avatarUrl, setAvatarUrl] = useState<string | null>(null);
  const [avatarBroken, setAvatarBroken] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [avatarError, setAvatarError] = useState<AvatarErrorKey | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  const [editing, setEditing] = useState(false);
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const [saving, setSaving] = useState(false);
  const [signingOut, setSigningOut] = useState(false);
  const [outcome, setOutcome] = useState<PasswordOutcome | null>(null);

  // The name and picture shown come from the account as it is now, not as it
  // was when the session began: another device may have changed them.
  useEffect(() => {
    let live = true;
    void cloud.auth
      .getUser()
      .then(({ data }) => {
        if (!live || !data.user) return;
        setEmail(data.user.email ?? null);
        setUsername(data.user.user_metadata?.username);
        const picture: unknown = data.user.user_metadata?.avatar_url;
        setAvatarUrl(typeof picture === 'string' && picture.trim() ? picture.trim() : null);
        setAvatarBroken(false);
        void syncProfile(cloud, data.user);
      })
      .catch((error: unknown) => console.warn('[settings] no se pudo leer la cuenta:', error));
    return () => {
      live = false;
    };
  }, [cloud]);

  useEffect(() => {
    if (!avatarError) return;
    const timer = setTimeout(() => setAvatarError(null), AVATAR_ERROR_MS);
    return () => clearTimeout(timer);
  }, [avatarError]);

  const pickAvatar = async (file: File | undefined) => {
    if (picker.current) picker.current.value = '';
    if (!file) return;
    setAvatarError(null);
    setUploading(true);
    const result = await changeAvatar(cloud, cloudConfig()?.url ?? '', file);
    setUploading(false);
    if (!result.ok) {
      setAvatarError(result.key);
      return;
    }
    setAvatarUrl(result.avatarUrl);
    setAvatarBroken(false);
  };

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

      <div className="settings-card">
        <div className="settings-identity">
          <button
            type="button"
            className={`settings-avatar ${uploading ? 'settings-avatar--busy' : ''}`}
            aria-label={t('settings.user.avatar_aria')}
            aria-busy={uploading}
            disabled={uploading || busy}
            onClick={() => picker.current?.click()}
          >
            {avatarUrl && !avatarBroken ? (
              <img
                className="settings-avatar-image"
                src={avatarUrl}
                alt=""
                onError={() => setAvatarBroken(true)}
              />
            ) : email || (typeof username === 'string' && username.trim()) ? (
              <span className="settings-avatar-initial">
                {avatarInitial(username, email, t('settings.user.username_fallback'))}
              </span>
            ) : (
              <PersonIcon />
            )}
            {uploading ? (
              <span className="settings-avatar-overlay settings-avatar-overlay--busy">
                <span className="settings-spinner" />
              </span>
            ) : (
              <span className="settings-avatar-overlay">
                <CameraIcon />
                <span>{t('settings.user.avatar_change')}</span>
              </span>
            )}
          </button>
          <input
            ref={picker}
            type="file"
            accept="image/*"
            hidden
            data-testid="settings-avatar-file"
            onChange={(e) => void pickAvatar(e.target.files?.[0])}
          />
          <div>
            <div className="settings-identity-name">{name}</div>
            <div className="settings-identity-email">
              {t('settings.user.email')}: {email ?? '—'}
            </div>
          </div>
        </div>
      </div>
      {avatarError ? (
        <p className="settings-error settings-avatar-error" role="alert">
          {t(avatarError)}
        </p>
      ) : null}

      <div className="settings-card settings-writing-card">
        <h4 className="settings-card-title">{t('settings.user.writing_panel_title')}</h4>
        <p className="settings-card-desc">{t('settings.user.writing_panel_desc')}</p>
        <button
          type="button"
          className="settings-writing-cta"
          disabled={statsBlocked}
          onClick={() => setStatsOpen(true)}
        >
          <span>{t('settings.user.writing_panel_cta')}</span>
          <small>{t('settings.user.writing_panel_cta_sub')}</small>
        </button>
        {projectId === null ? (
          <p className="settings-hint">{t('settings.user.writing_panel_hint_no_project')}</p>
        ) : isReader ? (
          <p className="settings-hint">{t('settings.user.writing_panel_hint_reader')}</p>
        ) : null}
      </div>
      {statsShown && projectId !== null ? (
        <Suspense fallback={null}>
          <WritingDashboard
            cloud={cloud}
            userId={userId}
            projectId={projectId}
            onClose={() => setStatsOpen(false)}
          />
        </Suspense>
      ) : null}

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
            {'key' in outcome ? t(outcome.key) : cloudErrorText(t, outcome)}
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
