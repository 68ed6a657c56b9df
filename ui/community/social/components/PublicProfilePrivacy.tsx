/** The Privacy tab's public-profile section: the public switch, what it shows, and its projects. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { requireCloud } from '../../../foundation/cloud';
import { openWithSystem } from '../../../foundation/host';
import { fetchProfiles } from '../api';
import { usePrivacy } from '../privacy';
import type { PrivacySetting } from '../privacyRules';
import { publicProfileUrl } from '../publicProfile';
import { useSocial } from '../store';
import './social.css';

const NESTED: readonly { setting: PrivacySetting; label: string; hint: string }[] = [
  {
    setting: 'showEmail',
    label: 'settings.privacy.show_email_label',
    hint: 'settings.privacy.show_email_hint',
  },
  {
    setting: 'showAvatar',
    label: 'settings.privacy.show_avatar_label',
    hint: 'settings.privacy.show_avatar_hint',
  },
  {
    setting: 'showFriends',
    label: 'settings.privacy.show_friends_label',
    hint: 'settings.privacy.show_friends_hint',
  },
  {
    setting: 'showProjects',
    label: 'settings.privacy.show_projects_label',
    hint: 'settings.privacy.show_projects_hint',
  },
];

/** The maker's website, where public profiles live; a build setting. */
const PROFILE_BASE = import.meta.env.NERITH_MAKER_WEB ?? '';

/** The writer's user name: the sign-in metadata first, else the stored profile. */
function useOwnUsername(userId: string | null): string | null {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    if (!userId) return;
    let live = true;
    const cloud = requireCloud();
    void (async () => {
      const { data } = await cloud.auth.getSession();
      const meta = data.session?.user.user_metadata?.username;
      let found = typeof meta === 'string' ? meta.trim() : '';
      if (!found) found = (await fetchProfiles(cloud, [userId])).data?.[0]?.username.trim() ?? '';
      if (live) setName(found);
    })();
    return () => {
      live = false;
    };
  }, [userId]);
  return name;
}

function openProfile(url: string): void {
  openWithSystem(url).catch(() => {
    window.open(url, '_blank', 'noopener');
  });
}

function ProjectList({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const projects = usePrivacy((s) => s.projects);
  const loading = usePrivacy((s) => s.projectsLoading);
  const selected = usePrivacy((s) => s.settings.publicProjectIds);
  const busy = usePrivacy((s) => s.savingProjects || s.saving.has('showProjects'));
  if (loading) return <p className="social-status">{t('settings.privacy.projects_loading')}</p>;
  if (projects.length === 0)
    return <p className="social-status">{t('settings.privacy.projects_empty')}</p>;
  const chosen = projects.filter((p) => selected.includes(p.id)).length;
  return (
    <div className="privacy-projects">
      <p className="social-status">
        {t('settings.privacy.projects_selected', { selected: chosen, total: projects.length })}
      </p>
      <ul className="privacy-project-list">
        {projects.map((project) => (
          <li key={project.id}>
            <label>
              <input
                type="checkbox"
                checked={selected.includes(project.id)}
                disabled={busy}
                onChange={(e) =>
                  void usePrivacy
                    .getState()
                    .toggleProject(requireCloud(), userId, project.id, e.target.checked)
                }
              />
              <span>{project.title}</span>
            </label>
          </li>
        ))}
      </ul>
      {chosen === 0 ? (
        <p className="settings-hint">{t('settings.privacy.projects_none_selected')}</p>
      ) : null}
    </div>
  );
}

export function PublicProfilePrivacy() {
  const { t } = useTranslation();
  const userId = useSocial((s) => s.userId);
  const settings = usePrivacy((s) => s.settings);
  const saving = usePrivacy((s) => s.saving);
  const savingProjects = usePrivacy((s) => s.savingProjects);
  const message = usePrivacy((s) => s.message);
  const username = useOwnUsername(userId);

  useEffect(() => {
    if (!userId) return;
    const cloud = requireCloud();
    void usePrivacy.getState().reload(cloud, userId);
    void usePrivacy.getState().loadProjects(cloud, userId);
  }, [userId]);

  if (!userId) return <p className="social-status">{t('settings.privacy.loading_session')}</p>;
  const hasName = username !== null && username !== '';
  const nestedOpen = settings.profilePublic && hasName;
  const change = (setting: PrivacySetting, on: boolean) =>
    void usePrivacy.getState().setSwitch(requireCloud(), userId, setting, on);

  return (
    <div className="privacy-public" data-testid="privacy-public-profile">
      {username !== null && !hasName ? (
        <p className="settings-hint">{t('settings.privacy.no_username')}</p>
      ) : null}
      <div className="settings-switch-row">
        <label className="settings-switch">
          <input
            type="checkbox"
            role="switch"
            checked={settings.profilePublic}
            aria-checked={settings.profilePublic}
            disabled={!hasName || saving.has('profilePublic')}
            onChange={(e) => change('profilePublic', e.target.checked)}
          />
          <span>{t('settings.privacy.profile_public_label')}</span>
        </label>
        <p className="settings-card-desc">{t('settings.privacy.profile_public_hint')}</p>
        {/* Without the website's address in this build there is no page to open. */}
        {settings.profilePublic && hasName && PROFILE_BASE.trim() !== '' ? (
          <button
            type="button"
            className="social-text-button"
            onClick={() => openProfile(publicProfileUrl(PROFILE_BASE, username))}
          >
            {t('settings.privacy.view_public_profile')}
          </button>
        ) : null}
      </div>
      {!settings.profilePublic && hasName ? (
        <p className="settings-hint">{t('settings.privacy.nested_disabled_hint')}</p>
      ) : null}
      <div className={`privacy-nested ${nestedOpen ? '' : 'is-disabled'}`}>
        {NESTED.map(({ setting, label, hint }) => (
          <div key={setting} className="settings-switch-row">
            <label className="settings-switch">
              <input
                type="checkbox"
                role="switch"
                checked={settings[setting]}
                aria-checked={settings[setting]}
                disabled={
                  !nestedOpen ||
                  saving.has(setting) ||
                  (setting === 'showProjects' && savingProjects)
                }
                onChange={(e) => change(setting, e.target.checked)}
              />
              <span>{t(label)}</span>
            </label>
            <p className="settings-card-desc">{t(hint)}</p>
          </div>
        ))}
        {settings.showProjects && nestedOpen ? <ProjectList userId={userId} /> : null}
      </div>
      {message ? (
        <p
          className={message.tone === 'ok' ? 'settings-success' : 'settings-error'}
          role={message.tone === 'error' ? 'alert' : 'status'}
        >
          {t(message.key)}
        </p>
      ) : null}
    </div>
  );
}
