/** Where the settings panel opens over the shell, fed with what the frame knows. */
import { useCallback } from 'react';
import { useLocation, useNavigate } from 'react-router-dom';
import { useTranslation } from 'react-i18next';
import { useProjectAccess } from '../../../community/access';
import { SettingsPanel } from '../../../community/settings';
import { requireCloud } from '../../cloud';
import { projectIdFromPath } from '../../route-memory';
import { useFrame } from '../store';
import { signOut } from './NavBar';

export function SettingsSlot({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const location = useLocation();
  const navigate = useNavigate();
  const projectId = projectIdFromPath(location.pathname);
  const email = useFrame((s) => s.session?.user.email ?? null);
  const level = useProjectAccess((s) => (s.projectId === projectId ? s.level : 'loading'));
  const close = useCallback(() => useFrame.getState().setSettingsOpen(false), []);
  // The shell only exists with a configured cloud, so this never throws here.
  const cloud = requireCloud();
  const leave = useCallback(async () => {
    await signOut(cloud, t);
    // The frame's sign-out reports its own failures; what counts here is
    // whether the session is really gone.
    const { data } = await cloud.auth.getSession();
    if (data.session) return false;
    navigate('/');
    return true;
  }, [cloud, t, navigate]);
  return (
    <SettingsPanel
      cloud={cloud}
      userId={userId}
      email={email}
      projectId={projectId}
      isReader={level === 'viewer'}
      ownsProject={level === 'owner'}
      onClose={close}
      onSignOut={leave}
    />
  );
}
