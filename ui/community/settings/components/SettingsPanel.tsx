/**
 * The settings panel: a column of tabs on the left, the chosen pane on the
 * right. Only the panes this build carries get a tab; which of them show
 * follows the tab rules for the open project and the writer's role in it.
 */
import { useCallback, useEffect, useId, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';
import { syncProfile } from '../../../foundation/auth';
import type { SupabaseClient } from '../../../foundation/cloud';
import { useSocialMenuPreferences } from '../../dashboard/preferences';
import { CollaboratorsPane } from '../../sharing';
import { SocialPane, useSocial } from '../../social';
import { publishProjectSettings } from '../projectSettings';
import { subSectionAnchorId, subSectionsOf } from '../subsections';
import { TAB_LABEL_KEYS, resolveActiveTab, visibleTabs, type SettingsTabId } from '../tabs';
import { AccountPane } from './AccountPane';
import { AppearancePane } from './AppearancePane';
import { ContactPane } from './ContactPane';
import { GeneralPane } from './GeneralPane';
import { ManuscriptPane, type SettingsLoad } from './ManuscriptPane';
import { PersonalizationPane } from './PersonalizationPane';
import { PrivacyPane } from './PrivacyPane';
import { RoadmapPane } from './RoadmapPane';
import { usePanelDrag } from './usePanelDrag';
import { useScrollSpy } from './useScrollSpy';
import '../../../foundation/dialogs/dialogs.css';
import '../settings.css';

/** Panes carried by this build; the others are hosted once they exist. */
export const AVAILABLE_PANES: readonly SettingsTabId[] = [
  'exportar',
  'preferencias',
  'personalizacion',
  'apariencia',
  'roadmap',
  'colaboradores',
  'usuario',
  'social',
  'privacidad',
  'contacto',
];

/** Above the shell and its floating island, below the notice dialog. */
const PANEL_LAYER = 30000;

export interface SettingsPanelProps {
  cloud: SupabaseClient;
  userId: string;
  email: string | null;
  projectId: string | null;
  /** The writer only reads the open project. */
  isReader: boolean;
  /** The open project is known to belong to the writer. */
  ownsProject: boolean;
  onClose(): void;
  /** Signs out; resolves false when it failed (the panel then stays open). */
  onSignOut(): Promise<boolean>;
}

export function SettingsPanel(props: SettingsPanelProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const social = useSocialMenuPreferences((s) => s.visibility);
  const ctx = {
    projectOpen: props.projectId !== null,
    isReader: props.projectId !== null && props.isReader,
    ownsProject: props.ownsProject,
    socialTab: social.settingsSocialTab,
    collaboratorsTab: social.settingsCollaboratorsTab,
  };
  const tabs = visibleTabs(ctx, AVAILABLE_PANES);
  const [chosen, setChosen] = useState<SettingsTabId | null>(null);
  // Resolved on every render so a tab that disappears while open (a role
  // change, a preference switched off) sends the panel to the first tab.
  const active = resolveActiveTab(chosen, ctx, AVAILABLE_PANES);
  const subSections = subSectionsOf(active);
  const [subSection, setSubSection] = useState<string | null>(null);
  const [content, setContent] = useState<HTMLDivElement | null>(null);
  // The release notes sit above the panel and take Escape for themselves.
  const [overlayOpen, setOverlayOpen] = useState(false);
  const drag = usePanelDrag();
  const { cloud, onClose, onSignOut } = props;
  const socialBadge = useSocial((s) => s.socialIncomingBadge);

  // Looking at the Social tab answers the badge.
  useEffect(() => {
    if (active === 'social' && socialBadge) useSocial.getState().clearBadge();
  }, [active, socialBadge]);

  useScrollSpy(
    content,
    subSections.map((s) => s.id),
    setSubSection,
  );

  // The public profile follows the account each time the panel opens, so a
  // name or picture changed on another device shows here and to friends.
  useEffect(() => {
    let live = true;
    void cloud.auth
      .getUser()
      .then(({ data }) => {
        if (live && data.user) void syncProfile(cloud, data.user);
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [cloud]);

  // Inside a project the panel reads its manuscript settings afresh; the
  // Manuscript tab and the page behind both read them from the shared cache.
  // A reload (after a format save or an import) bumps the counter; an answer
  // for a project the panel no longer shows is dropped.
  const { projectId } = props;
  const [settingsLoad, setSettingsLoad] = useState<SettingsLoad>('loading');
  const [settingsReads, setSettingsReads] = useState(0);
  useEffect(() => {
    if (projectId === null) return;
    let live = true;
    void publishProjectSettings(cloud, projectId, { isCurrent: () => live }).then((published) => {
      if (!live) return;
      // A read that was not published because the form changed meanwhile
      // still leaves the form usable: the cache holds the newer entry.
      setSettingsLoad((was) => (published || was === 'ready' ? 'ready' : 'failed'));
    });
    return () => {
      live = false;
    };
  }, [cloud, projectId, settingsReads]);
  const reloadSettings = useCallback(() => setSettingsReads((n) => n + 1), []);

  useEffect(() => {
    if (overlayOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, overlayOpen]);

  const chooseTab = useCallback(
    (tab: SettingsTabId) => {
      const first = subSectionsOf(tab)[0]?.id ?? null;
      setChosen(tab);
      setSubSection(first);
      // On the next frame the new pane is in the page and can be scrolled to.
      requestAnimationFrame(() => {
        const anchor = first ? document.getElementById(subSectionAnchorId(first)) : null;
        if (anchor) anchor.scrollIntoView?.({ block: 'start' });
        else content?.scrollTo?.(0, 0);
      });
    },
    [content],
  );

  const chooseSubSection = useCallback((id: string) => {
    setSubSection(id);
    document.getElementById(subSectionAnchorId(id))?.scrollIntoView?.({
      behavior: 'smooth',
      block: 'start',
    });
  }, []);

  const signOut = useCallback(async () => {
    const ok = await onSignOut();
    if (ok) onClose();
    return ok;
  }, [onClose, onSignOut]);

  return createPortal(
    <div
      className="modal-backdrop settings-backdrop"
      style={{ zIndex: PANEL_LAYER }}
      onMouseDown={(e) => e.target === e.currentTarget && onClose()}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className="modal-panel settings-panel"
        style={{ transform: `translate(${drag.offset.x}px, ${drag.offset.y}px)` }}
      >
        <header
          className={`settings-header ${drag.dragging ? 'settings-header--dragging' : ''}`}
          onPointerDown={drag.onPointerDown}
        >
          <h2 id={titleId} className="settings-title">
            {t('settings.title')}
          </h2>
          <button
            type="button"
            className="settings-close"
            aria-label={t('settings.close_aria')}
            onClick={onClose}
          >
            ×
          </button>
        </header>
        <div className="settings-body">
          <nav className="settings-sidebar" aria-label={t('settings.tabs_aria')}>
            <ul role="tablist" aria-orientation="vertical">
              {tabs.map((tab) => (
                <li key={tab}>
                  <button
                    type="button"
                    role="tab"
                    id={`settings-tab-${tab}`}
                    aria-selected={tab === active}
                    className={`settings-tab ${tab === active ? 'settings-tab--active' : ''}`}
                    onClick={() => chooseTab(tab)}
                  >
                    {t(TAB_LABEL_KEYS[tab])}
                    {tab === 'social' && socialBadge ? (
                      <span
                        className="settings-tab-badge"
                        title={t('settings.social.badge_tooltip')}
                        aria-label={t('settings.social.badge_tooltip')}
                      >
                        !
                      </span>
                    ) : null}
                  </button>
                  {tab === active && subSections.length > 0 ? (
                    <ul className="settings-subnav" aria-label={t('settings.subnav_aria')}>
                      {subSections.map((s) => (
                        <li key={s.id}>
                          <button
                            type="button"
                            className={`settings-subnav-item ${s.id === subSection ? 'settings-subnav-item--active' : ''}`}
                            aria-current={s.id === subSection ? 'location' : undefined}
                            onClick={() => chooseSubSection(s.id)}
                          >
                            {t(s.labelKey)}
                          </button>
                        </li>
                      ))}
                    </ul>
                  ) : null}
                </li>
              ))}
            </ul>
          </nav>
          <div
            ref={setContent}
            className="settings-content"
            role="tabpanel"
            aria-labelledby={active ? `settings-tab-${active}` : undefined}
          >
            {active === 'exportar' ? (
              <ManuscriptPane
                cloud={cloud}
                projectId={props.projectId}
                userId={props.userId}
                settingsLoad={settingsLoad}
                reloadSettings={reloadSettings}
              />
            ) : null}
            {active === 'preferencias' ? <GeneralPane userId={props.userId} /> : null}
            {active === 'personalizacion' ? (
              <PersonalizationPane cloud={cloud} userId={props.userId} />
            ) : null}
            {active === 'apariencia' ? (
              <AppearancePane cloud={cloud} userId={props.userId} />
            ) : null}
            {active === 'roadmap' ? <RoadmapPane onOverlayChange={setOverlayOpen} /> : null}
            {active === 'usuario' ? (
              <AccountPane
                cloud={cloud}
                email={props.email}
                userId={props.userId}
                projectId={props.projectId}
                isReader={props.isReader}
                onOverlayChange={setOverlayOpen}
                onSignOut={signOut}
              />
            ) : null}
            {active === 'colaboradores' && props.projectId !== null ? (
              <CollaboratorsPane cloud={cloud} projectId={props.projectId} />
            ) : null}
            {active === 'social' ? <SocialPane cloud={cloud} /> : null}
            {active === 'privacidad' ? <PrivacyPane /> : null}
            {active === 'contacto' ? <ContactPane cloud={cloud} /> : null}
          </div>
        </div>
      </div>
    </div>,
    document.body,
  );
}
