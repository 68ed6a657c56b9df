/**
 * What the chrome needs to know about the open project: the writer's access
 * (for the role badge and the slim navigation), the event's restrictions and
 * the tabs that follow from them and the menu switches.
 */
import { useEffect, useMemo } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  followProjectEvent,
  useEventContext,
  useProjectAccess,
  type AccessLevel,
} from '../../community/access';
import { useMenuPreferences } from '../appearance';
import {
  effectiveTab,
  visibleTabs,
  type EventRestrictions,
  type TabDefinition,
  type TabId,
} from './tabs';
import { useFrame } from './store';

export interface WorkspaceChrome {
  access: AccessLevel;
  slim: boolean;
  tabs: TabDefinition[];
  activeTab: TabId;
}

export function useWorkspaceChrome(
  cloud: SupabaseClient,
  userId: string,
  projectId: string | null,
): WorkspaceChrome {
  const level = useProjectAccess((s) => (s.projectId === projectId ? s.level : 'loading'));
  const context = useEventContext((s) => s.context);
  const menu = useMenuPreferences((s) => s.visibility);
  const activeTab = useFrame((s) => s.activeTab);
  const setActiveTab = useFrame((s) => s.setActiveTab);

  useEffect(() => {
    if (projectId === null) {
      useProjectAccess.getState().clear();
      useEventContext.getState().clear();
      return;
    }
    void useProjectAccess.getState().resolve(cloud, projectId, userId);
    void useEventContext.getState().load(cloud, projectId, userId);
  }, [cloud, projectId, userId]);

  // An event that ends while the project is open ends on screen at once.
  useEffect(() => {
    if (projectId === null) return;
    return followProjectEvent(cloud, projectId);
  }, [cloud, projectId]);

  const access: AccessLevel = projectId === null ? 'owner' : level;
  const slim = access === 'viewer' || access === 'editor';
  // Restrictions count only while they belong to the open project.
  const restrictions: EventRestrictions | null =
    context && context.projectId === projectId ? context.eventSettings : null;
  const tabs = useMemo(() => visibleTabs({ menu, slim, restrictions }), [menu, slim, restrictions]);
  const shown = effectiveTab(activeTab, tabs);

  useEffect(() => {
    if (projectId !== null && shown !== activeTab) setActiveTab(shown);
  }, [activeTab, projectId, setActiveTab, shown]);

  return { access, slim, tabs, activeTab: shown };
}
