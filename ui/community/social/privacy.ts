/**
 * The writer's privacy and request preferences: a mirror of their preferences
 * row, changed at once on screen and put back when the server says no.
 */
import { create } from 'zustand';
import type { SupabaseClient } from '../../foundation/cloud';
import {
  DEFAULT_PRIVACY,
  PRIVACY_COLUMNS,
  PRIVACY_SELECT,
  acceptsRequestsFromRow,
  cleanProjectIds,
  isMissingColumn,
  isMissingFunction,
  privacyFromRow,
  toggledProjectIds,
  type PrivacySetting,
  type PrivacySettings,
} from './privacyRules';

type Failure = { message?: string; code?: string } | null;

export interface OwnProject {
  id: string;
  title: string;
}

/** What the last change said, as a text key of the settings namespace. */
export interface PrivacyMessage {
  tone: 'ok' | 'error';
  key: string;
}

interface PrivacyState {
  settings: PrivacySettings;
  acceptFriendRequests: boolean;
  saving: ReadonlySet<PrivacySetting>;
  savingProjects: boolean;
  savingAccept: boolean;
  message: PrivacyMessage | null;
  acceptError: string | null;
  projects: OwnProject[];
  projectsLoading: boolean;

  applyRow(row: Record<string, unknown>): void;
  reload(cloud: SupabaseClient, userId: string): Promise<void>;
  loadProjects(cloud: SupabaseClient, userId: string): Promise<void>;
  setSwitch(
    cloud: SupabaseClient,
    userId: string,
    setting: PrivacySetting,
    on: boolean,
  ): Promise<void>;
  toggleProject(
    cloud: SupabaseClient,
    userId: string,
    projectId: string,
    on: boolean,
  ): Promise<void>;
  setAcceptRequests(cloud: SupabaseClient, userId: string, on: boolean): Promise<void>;
  reset(): void;
}

const INITIAL = {
  settings: DEFAULT_PRIVACY,
  acceptFriendRequests: true,
  saving: new Set<PrivacySetting>(),
  savingProjects: false,
  savingAccept: false,
  message: null,
  acceptError: null,
  projects: [],
  projectsLoading: false,
};

/** Writes columns of the writer's own row; a row the rules did not let change is a failure. */
async function writeOwnRow(
  cloud: SupabaseClient,
  userId: string,
  values: Record<string, unknown>,
): Promise<Failure> {
  try {
    const { data, error } = await cloud
      .from('user_profiles')
      .update(values)
      .eq('user_id', userId)
      .select('user_id');
    if (error) return error;
    return Array.isArray(data) && data.length > 0 ? null : { message: '' };
  } catch (error) {
    return { message: error instanceof Error ? error.message : '' };
  }
}

async function callFunction(
  cloud: SupabaseClient,
  name: string,
  args: Record<string, unknown>,
): Promise<{ data: unknown; error: Failure }> {
  try {
    const { data, error } = await cloud.rpc(name, args);
    return { data, error: error ?? null };
  } catch (error) {
    return { data: null, error: { message: error instanceof Error ? error.message : '' } };
  }
}

export const usePrivacy = create<PrivacyState>((set, get) => ({
  ...INITIAL,

  applyRow(row) {
    set({
      settings: privacyFromRow(row, get().settings),
      acceptFriendRequests: acceptsRequestsFromRow(row, get().acceptFriendRequests),
    });
  },

  async reload(cloud, userId) {
    try {
      const { data, error } = await cloud
        .from('user_profiles')
        .select(PRIVACY_SELECT)
        .eq('user_id', userId)
        .maybeSingle();
      if (error) {
        if (!isMissingColumn(error))
          console.warn('[privacy] no se pudo leer la privacidad:', error.message);
        return;
      }
      if (data) set({ settings: privacyFromRow(data as Record<string, unknown>, get().settings) });
    } catch (error) {
      console.warn('[privacy] no se pudo leer la privacidad:', error);
    }
  },

  async loadProjects(cloud, userId) {
    set({ projectsLoading: true });
    try {
      const { data, error } = await cloud
        .from('projects')
        .select('id, title')
        .eq('user_id', userId)
        .order('updated_at', { ascending: false });
      if (error) throw new Error(error.message);
      const projects = (Array.isArray(data) ? (data as Record<string, unknown>[]) : [])
        .map((r) => ({
          id: typeof r.id === 'string' ? r.id : '',
          title: typeof r.title === 'string' ? r.title.trim() : '',
        }))
        .filter((p) => p.id !== '' && p.title !== '');
      set({ projects, projectsLoading: false });
    } catch (error) {
      console.warn('[privacy] no se pudieron leer los proyectos:', error);
      set({ projects: [], projectsLoading: false });
    }
  },

  async setSwitch(cloud, userId, setting, on) {
    const before = get().settings;
    const saving = new Set(get().saving).add(setting);
    set({ settings: { ...before, [setting]: on }, saving, message: null });
    const rpc = await callFunction(cloud, 'update_my_profile_privacy_setting', {
      p_setting: setting,
      p_enabled: on,
    });
    let failure = rpc.error;
    if (failure && isMissingFunction(failure))
      failure = await writeOwnRow(cloud, userId, { [PRIVACY_COLUMNS[setting]]: on });
    const done = new Set(get().saving);
    done.delete(setting);
    if (failure) {
      const refusedForName = /no_username/i.test(
        `${rpc.error?.message ?? ''} ${failure.message ?? ''}`,
      );
      set({
        settings: before,
        saving: done,
        message: {
          tone: 'error',
          key: refusedForName ? 'settings.privacy.no_username' : 'settings.privacy.save_error',
        },
      });
      return;
    }
    const key =
      setting === 'profilePublic'
        ? on
          ? 'settings.privacy.profile_public_enabled'
          : 'settings.privacy.profile_public_disabled'
        : 'settings.privacy.saved';
    set({ saving: done, message: { tone: 'ok', key } });
  },

  async toggleProject(cloud, userId, projectId, on) {
    const before = get().settings;
    const wanted = toggledProjectIds(before.publicProjectIds, projectId, on);
    set({ settings: { ...before, publicProjectIds: wanted }, savingProjects: true, message: null });
    const rpc = await callFunction(cloud, 'update_my_privacy_public_project_ids', {
      p_project_ids: wanted,
    });
    let stored: string[] | null = null;
    let failure = rpc.error;
    if (!failure) {
      stored = Array.isArray(rpc.data) ? cleanProjectIds(rpc.data) : wanted;
    } else if (isMissingFunction(failure)) {
      // Only the writer's own projects may be listed on their public page.
      let own: string[] = [];
      if (wanted.length > 0) {
        const { data, error } = await cloud
          .from('projects')
          .select('id')
          .eq('user_id', userId)
          .in('id', wanted);
        failure = error ?? null;
        const ids = new Set(
          (Array.isArray(data) ? data : []).map((r) => String((r as { id: unknown }).id)),
        );
        own = wanted.filter((id) => ids.has(id));
      } else {
        failure = null;
      }
      if (!failure) {
        failure = await writeOwnRow(cloud, userId, { privacy_public_project_ids: own });
        stored = own;
      }
    }
    if (failure || stored === null) {
      set({
        settings: before,
        savingProjects: false,
        message: { tone: 'error', key: 'settings.privacy.save_error' },
      });
      return;
    }
    set({
      settings: { ...get().settings, publicProjectIds: stored },
      savingProjects: false,
      message: { tone: 'ok', key: 'settings.privacy.saved' },
    });
  },

  async setAcceptRequests(cloud, userId, on) {
    const before = get().acceptFriendRequests;
    set({ acceptFriendRequests: on, savingAccept: true, acceptError: null });
    const rpc = await callFunction(cloud, 'update_my_accept_friend_requests', { p_enabled: on });
    let failure = rpc.error;
    let stored = on;
    if (!failure) stored = rpc.data !== false;
    else if (isMissingFunction(failure))
      failure = await writeOwnRow(cloud, userId, { accept_friend_requests: on });
    if (failure) {
      set({
        acceptFriendRequests: before,
        savingAccept: false,
        acceptError: 'settings.social.accept_requests_save_error',
      });
      return;
    }
    set({ acceptFriendRequests: stored, savingAccept: false });
  },

  reset: () => set({ ...INITIAL, saving: new Set() }),
}));
