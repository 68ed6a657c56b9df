/**
 * The signed-in shell: the chrome in its chosen position around the routes.
 * The fixed top bar is the complete form; the other positions share the same
 * parts and differ in the layout classes the themes stylesheet builds on.
 */
import { useCallback, useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, Route, Routes, useLocation, useNavigate } from 'react-router-dom';
import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { DashboardScreen } from '../../../community/dashboard';
import { EventsSection } from '../../../community/events';
import { useChromeLayout } from '../../appearance';
import { BrandLogo } from '../../auth/components/BrandLogo';
import { projectIdFromPath } from '../../route-memory';
import { WorkspaceScreen } from '../../workspace/components/WorkspaceScreen';
import { PomodoroBarIndicators } from '../../../focus/pomodoro';
import { SocialSession, useSocial } from '../../../community/social';
import { useFrame } from '../store';
import { useWorkspaceChrome } from '../useWorkspaceChrome';
import { FloatingIsland } from './FloatingIsland';
import { NavBar, type NavPlacement } from './NavBar';
import { RoleBadge } from './RoleBadge';
import { SettingsSlot } from './SettingsSlot';
import './shell.css';

export function Shell({ cloud, session }: { cloud: SupabaseClient; session: Session }) {
  const { t } = useTranslation();
  const userId = session.user.id;
  const location = useLocation();
  const navigate = useNavigate();
  const projectId = projectIdFromPath(location.pathname);
  const inWorkspace = projectId !== null;
  const chrome = useWorkspaceChrome(cloud, userId, projectId);
  const layout = useChromeLayout();
  const barVisible = useFrame((s) => s.barVisible);
  const setBarVisible = useFrame((s) => s.setBarVisible);
  const settingsOpen = useFrame((s) => s.settingsOpen);
  const setActiveTab = useFrame((s) => s.setActiveTab);
  const socialBadge = useSocial((s) => s.socialIncomingBadge);

  const floating = layout.chromeAppearance === 'floating';
  // A floating island has no edge; the shell reports the top position for it.
  const position = floating ? 'top' : layout.chromePosition;
  const isRail = !floating && (position === 'left' || position === 'right');
  const labelMode = !floating && !isRail ? layout.navLabelMode : 'icons_hover';
  const goHome = useCallback(() => navigate('/'), [navigate]);

  // The floating island has no bar to collapse; a bar hidden before the switch
  // is shown again when the appearance returns to fixed.
  useEffect(() => {
    if (floating) setBarVisible(true);
  }, [floating, setBarVisible]);

  const nav = (placement: NavPlacement) => (
    <NavBar
      placement={placement}
      labelsAlways={labelMode === 'icons_labels'}
      inWorkspace={inWorkspace}
      tabs={chrome.tabs}
      activeTab={chrome.activeTab}
      onSelectTab={setActiveTab}
      onOpenSettings={() => useFrame.getState().setSettingsOpen(true)}
      onGoHome={goHome}
      cloud={cloud}
      socialBadge={socialBadge}
    />
  );
  const badge = (
    <>
      {inWorkspace ? <RoleBadge access={chrome.access} /> : null}
      <PomodoroBarIndicators
        inWorkspace={inWorkspace}
        pomodoroTabActive={inWorkspace && chrome.activeTab === 'pomodoro'}
      />
    </>
  );
  const collapse = (
    <button
      type="button"
      className="chrome-collapse"
      aria-label={t('topbar.hide_bar_aria')}
      onClick={() => setBarVisible(false)}
    >
      ˄
    </button>
  );

  return (
    <div
      className={`app-authenticated-shell app-shell--${isRail ? 'rail' : 'bar'}`}
      data-app-chrome-position={position}
      data-app-chrome-appearance={layout.chromeAppearance}
      data-app-chrome-nav-labels={labelMode}
    >
      {!floating && barVisible && !isRail ? (
        <header className={`app-topbar app-topbar--${position}`}>
          <div className="app-brand">
            <span className="app-brand-name">
              <strong>Nerith</strong> Studio
            </span>
            {badge}
          </div>
          {nav('bar')}
          {collapse}
        </header>
      ) : null}
      {!floating && barVisible && isRail ? (
        <aside className={`app-rail app-rail--${position}`}>
          <BrandLogo size={46} className="app-rail-logo" />
          {badge}
          {nav('rail')}
          {collapse}
        </aside>
      ) : null}
      {!floating && !barVisible ? (
        <button
          type="button"
          className={`chrome-show chrome-show--${position}`}
          aria-label={t('topbar.show_bar_aria')}
          onClick={() => setBarVisible(true)}
        >
          ˅
        </button>
      ) : null}
      <div className="app-outlet">
        <Routes>
          <Route
            path="/"
            element={<DashboardScreen cloud={cloud} userId={userId} eventsView={EventsSection} />}
          />
          <Route
            path="/project/:id/*"
            element={
              <WorkspaceScreen
                cloud={cloud}
                userId={userId}
                access={chrome.access}
                activeTab={chrome.activeTab}
              />
            }
          />
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </div>
      {floating ? <FloatingIsland>{nav('island')}</FloatingIsland> : null}
      {settingsOpen ? <SettingsSlot userId={userId} /> : null}
      <SocialSession cloud={cloud} userId={userId} />
    </div>
  );
}
