/** The workspace gate as the workspace screen uses it. */
import { useEffect, useRef, useState } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useProjectCatalogue } from '../../community/dashboard';
import {
  forgetProjectRoute,
  peekWorkspaceRouteRecovery,
  projectIdFromPath,
  setActiveProjectRoute,
} from '../route-memory';
import type { AccessLevel } from '../../community/access';
import {
  afterRefusal,
  catalogueVerdict,
  leaveForAccess,
  probeAccess,
  type GateStatus,
} from './gate';

export function useWorkspaceGate(
  cloud: SupabaseClient,
  userId: string,
  projectId: string,
  leave: () => void,
  /** The writer's access to this project as resolved for the open workspace. */
  access: AccessLevel = 'loading',
): GateStatus {
  const [status, setStatus] = useState<GateStatus>('pending');
  const visit = useRef({ key: '', everOpened: false, reloads: 0, probing: false });
  const catalogue = useProjectCatalogue();
  const key = `${userId}\u0000${projectId}`;

  // Entering a project (or a new writer) starts a new visit with a fresh catalogue.
  useEffect(() => {
    visit.current = { key, everOpened: false, reloads: 0, probing: false };
    setStatus('pending');
    void useProjectCatalogue.getState().fetchProjects(cloud, userId);
  }, [cloud, key, userId]);

  useEffect(() => {
    const current = visit.current;
    if (current.key !== key || current.probing) return;
    if (current.everOpened) return;
    // Read the store, not the render: the visit effect above may have just started a reload.
    const verdict = catalogueVerdict(useProjectCatalogue.getState(), projectId);
    if (verdict === 'pending') return;
    const open = () => {
      current.everOpened = true;
      setActiveProjectRoute(projectId);
      setStatus('ok');
    };
    if (verdict === 'ok') return open();
    current.probing = true;
    void probeAccess(cloud, projectId, userId).then((granted) => {
      current.probing = false;
      if (visit.current !== current) return; // another project or writer by now
      if (granted) return open();
      const next = afterRefusal({
        everOpened: current.everOpened,
        rememberedProjectId: projectIdFromPath(peekWorkspaceRouteRecovery() ?? ''),
        projectId,
        reloadsDone: current.reloads,
      });
      if (next === 'reload') {
        current.reloads += 1;
        void useProjectCatalogue.getState().fetchProjects(cloud, userId);
      } else if (next === 'leave') {
        // Forget it, or the return to project would send the writer straight back.
        forgetProjectRoute(projectId);
        setStatus('no');
        leave();
      }
    });
  }, [catalogue, cloud, key, leave, projectId, userId]);

  // The access check answered "no access" (or failed, which reads the same):
  // the workspace does not stay open read-only; the writer goes back home.
  useEffect(() => {
    if (!leaveForAccess(access)) return;
    visit.current = { key: '', everOpened: false, reloads: 0, probing: false };
    forgetProjectRoute(projectId);
    setStatus('no');
    leave();
  }, [access, leave, projectId]);

  return status;
}
