/**
 * The session gate: loading, then the sign-in screen or the signed-in shell.
 * It also owns the responses to sign-in and sign-out and everything started
 * per signed-in writer.
 */
import { useEffect, useMemo, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router-dom';
import type { SupabaseClient } from '@supabase/supabase-js';
import { SignInScreen } from '../../auth';
import {
  installHostWorkspaceRoutePersistence,
  persistWorkspaceRoute,
  isWorkspacePath,
} from '../../route-memory';
import { useDiscordPresence } from '../../discord';
import { useTimerSession } from '../../../focus/pomodoro';
import { isInsideHost } from '../../host';
import { syncAppIcon, useLogoVariant } from '../../brand';
import { UpdateDialog, checkForUpdateOnce } from '../../updater';
import { returnToProject, startSessionGate, type Navigator } from '../authEvents';
import { useFrame } from '../store';
import { loadProfilePreferences, subscribeWriterFeeds } from '../userSession';
import { RemovedNotice } from './RemovedNotice';
import { Shell } from './Shell';
import { WelcomeDialog } from './WelcomeDialog';

/**
 * A navigator over the router that always reads the address at call time. The
 * router hands out a new navigate function on every route change; the
 * navigator itself stays the same object, so the session gate and the realtime
 * feeds that hold it are not torn down and made again on each navigation.
 */
function useNavigator(): Navigator {
  const navigate = useNavigate();
  const latest = useRef(navigate);
  latest.current = navigate;
  return useMemo(
    () => ({
      path: () => window.location.pathname,
      go: (path, options) => latest.current(path, options),
    }),
    [],
  );
}

export function Frame({ cloud }: { cloud: SupabaseClient }) {
  const { t } = useTranslation();
  const nav = useNavigator();
  const location = useLocation();
  const session = useFrame((s) => s.session);
  const loading = useFrame((s) => s.loading);
  const recovering = useFrame((s) => s.recoveringPassword);
  const welcomeOpen = useFrame((s) => s.welcomeOpen);
  const userId = session?.user.id ?? null;

  useEffect(() => startSessionGate(cloud, nav), [cloud, nav]);
  // Once per page load, signed in or not; outside the desktop host it does nothing.
  useEffect(() => void checkForUpdateOnce(), []);
  useDiscordPresence(userId !== null && !recovering, location.pathname);
  useTimerSession(cloud, recovering ? null : userId);

  // The window's icon: the writer's logo variant while signed in, the default otherwise.
  const logoVariant = useLogoVariant((s) => s.variant);
  const iconForWriter = userId !== null && !recovering;
  useEffect(() => void syncAppIcon(iconForWriter, logoVariant), [iconForWriter, logoVariant]);

  // Per-writer services: made when a writer appears, torn down when they change or leave.
  useEffect(() => {
    if (!userId) return;
    let current = true;
    const isCurrent = () => current;
    void loadProfilePreferences(cloud, userId, isCurrent).catch((error: unknown) =>
      console.warn('[profile] no se pudo aplicar el perfil:', error),
    );
    const stopFeeds = subscribeWriterFeeds(cloud, userId, nav);
    const stopPersistence = installHostWorkspaceRoutePersistence(isInsideHost());
    return () => {
      current = false;
      stopFeeds();
      stopPersistence();
    };
  }, [cloud, nav, userId]);

  // While signed in, every workspace visit is remembered, and a visit to the
  // dashboard returns to the remembered project unless it was cleared.
  useEffect(() => {
    if (!userId || loading) return;
    if (isWorkspacePath(location.pathname)) persistWorkspaceRoute(location.pathname);
    else returnToProject(nav);
  }, [location.pathname, loading, nav, userId]);

  if (loading) return <div className="frame-loading">{t('topbar.loading_session')}</div>;
  return (
    <>
      {!session || recovering ? (
        <SignInScreen
          recovering={recovering}
          onRecoveryFinished={() => useFrame.getState().setRecoveringPassword(false)}
        />
      ) : (
        <Shell cloud={cloud} session={session} />
      )}
      {session && !recovering && welcomeOpen ? <WelcomeDialog /> : null}
      <RemovedNotice />
      <UpdateDialog />
    </>
  );
}
