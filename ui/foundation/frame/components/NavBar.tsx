/**
 * The navigation bar: the workspace tabs, then settings and the way home; on
 * the dashboard, settings and sign-out. The same bar sits in the top bar, the
 * side rail or the floating island.
 */
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { cloudErrorText } from '../../cloud';
import { clearWorkspaceRouteRecovery } from '../../route-memory';
import { leaveWhenAllowed } from '../leaveGuards';
import { runLeaveSteps } from '../leaveSteps';
import type { TabDefinition, TabId } from '../tabs';
import { NavIcon } from './icons';
import { PomodoroTabMark } from '../../../focus/pomodoro';

export type NavPlacement = 'bar' | 'rail' | 'island';

export interface NavBarProps {
  placement: NavPlacement;
  /** Labels always shown (a fixed top or bottom bar set to icon and name). */
  labelsAlways: boolean;
  inWorkspace: boolean;
  tabs: readonly TabDefinition[];
  activeTab: TabId;
  onSelectTab(tab: TabId): void;
  onOpenSettings(): void;
  onGoHome(): void;
  cloud: SupabaseClient;
  /** Incoming friend requests wait in the social panel. */
  socialBadge: boolean;
}

export async function signOut(
  cloud: SupabaseClient,
  t: (key: string, values?: Record<string, string>) => string,
) {
  try {
    // The last edits go out while the session that owns the rows is still valid;
    // whatever the cloud does not confirm in time stays in its recovery copy.
    // Everything is stored under this writer's session, never the next one's.
    const userId = (await cloud.auth.getSession()).data.session?.user.id;
    await runLeaveSteps(userId);
    const { error } = await cloud.auth.signOut();
    if (error) window.alert(t('nav.err_sign_out', { message: cloudErrorText(t, error) }));
  } catch {
    window.alert(t('nav.err_sign_out_unexpected'));
  }
}

export function NavBar(props: NavBarProps) {
  const { t } = useTranslation();
  const tooltips = props.placement !== 'bar';
  const labelClass = `nav-label ${props.labelsAlways && !tooltips ? 'nav-label--always' : ''}`;
  const badgeTooltip = t('settings.social.badge_tooltip');
  const settingsTitle = tooltips
    ? props.socialBadge
      ? `${t('nav.settings')} — ${badgeTooltip}`
      : t('nav.settings')
    : props.socialBadge
      ? badgeTooltip
      : undefined;

  return (
    <nav className={`nav-bar nav-bar--${props.placement}`} aria-label={t('nav.main_aria')}>
      {props.inWorkspace ? (
        <>
          <div className="nav-group" role="tablist" aria-label={t('nav.workspace_tabs_aria')}>
            {props.tabs.map((tab) => {
              const active = tab.id === props.activeTab;
              return (
                <button
                  key={tab.id}
                  type="button"
                  role="tab"
                  aria-selected={active}
                  data-tab={tab.id}
                  className={`nav-item ${active ? 'nav-item-active' : ''}`}
                  title={tooltips ? t(tab.labelKey) : undefined}
                  onClick={() => {
                    if (!active) leaveWhenAllowed(() => props.onSelectTab(tab.id));
                  }}
                >
                  <NavIcon name={tab.id} />
                  {tab.id === 'pomodoro' ? <PomodoroTabMark /> : null}
                  <span className={labelClass}>{t(tab.labelKey)}</span>
                </button>
              );
            })}
          </div>
          <span className="nav-separator" aria-hidden="true" />
        </>
      ) : null}
      <div className="nav-group">
        <button
          type="button"
          className="nav-item nav-item--settings"
          title={settingsTitle}
          onClick={props.onOpenSettings}
        >
          <NavIcon name="settings" />
          <span className={labelClass}>{t('nav.settings')}</span>
          {props.socialBadge ? <span className="nav-badge">!</span> : null}
        </button>
        {props.inWorkspace ? (
          <button
            type="button"
            className="nav-item"
            title={tooltips ? t('nav.home') : undefined}
            onClick={() =>
              leaveWhenAllowed(() => {
                // The writer chose the dashboard: nothing should bring them back in.
                clearWorkspaceRouteRecovery();
                props.onGoHome();
              })
            }
          >
            <NavIcon name="home" />
            <span className={labelClass}>{t('nav.home')}</span>
          </button>
        ) : (
          <button
            type="button"
            className="nav-item"
            title={tooltips ? t('nav.sign_out_full') : t('nav.sign_out_title')}
            onClick={() => void signOut(props.cloud, t)}
          >
            <NavIcon name="signOut" />
            <span className={labelClass}>{t('nav.sign_out_full')}</span>
          </button>
        )}
      </div>
    </nav>
  );
}
