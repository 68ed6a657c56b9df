/**
 * The settings panel: a column of tabs on the left, the chosen pane on the
 * right. Only the panes this build carries get a tab; which of them show
 * follows the tab rules for the open project and the writer's role in it.
 */
import { useCallback, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import { Modal } from '../../../foundation/dialogs';
import { useSocialMenuPreferences } from '../../dashboard/preferences';
import { TAB_LABEL_KEYS, resolveActiveTab, visibleTabs, type SettingsTabId } from '../tabs';
import { AccountPane } from './AccountPane';
import { ContactPane } from './ContactPane';
import { GeneralPane } from './GeneralPane';
import '../settings.css';

/** Panes carried by this build; the others are hosted once they exist. */
export const AVAILABLE_PANES: readonly SettingsTabId[] = ['preferencias', 'usuario', 'contacto'];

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

  const choose = useCallback((tab: SettingsTabId) => {
    setChosen(tab);
    requestAnimationFrame(() => document.querySelector('.settings-content')?.scrollTo?.(0, 0));
  }, []);

  const { onClose, onSignOut } = props;
  const signOut = useCallback(async () => {
    const ok = await onSignOut();
    if (ok) onClose();
    return ok;
  }, [onClose, onSignOut]);

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={onClose}
      zIndex={30000}
      maxWidth={1120}
      className="settings-panel"
    >
      <header className="settings-header">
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
                  onClick={() => choose(tab)}
                >
                  {t(TAB_LABEL_KEYS[tab])}
                </button>
              </li>
            ))}
          </ul>
        </nav>
        <div
          className="settings-content"
          role="tabpanel"
          aria-labelledby={active ? `settings-tab-${active}` : undefined}
        >
          {active === 'preferencias' ? <GeneralPane userId={props.userId} /> : null}
          {active === 'usuario' ? (
            <AccountPane cloud={props.cloud} email={props.email} onSignOut={signOut} />
          ) : null}
          {active === 'contacto' ? <ContactPane cloud={props.cloud} /> : null}
        </div>
      </div>
    </Modal>
  );
}
