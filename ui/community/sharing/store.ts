/** The members of the project whose collaborators page is open. */
import { create } from 'zustand';
import type { SupabaseClient } from '../../foundation/cloud';
import { deleteMember, fetchMembers, insertMember, updateMemberRole, type Member } from './api';
import { isDuplicateMember, memberRole, type MemberRole } from './roles';

export type InviteOutcome = { ok: true } | { ok: false; reason: 'already_member' | string };

interface MembersState {
  members: Member[];
  membersLoading: boolean;
  membersError: string | null;
  membersProjectId: string | null;
  fetchMembers(cloud: SupabaseClient, projectId: string): Promise<void>;
  addMember(
    cloud: SupabaseClient,
    projectId: string,
    userId: string,
    role: MemberRole,
  ): Promise<InviteOutcome>;
  /** Null on success (or when nothing had to change), else the failure's text. */
  updateMemberRole(cloud: SupabaseClient, id: string, role: MemberRole): Promise<string | null>;
  removeMember(cloud: SupabaseClient, id: string): Promise<string | null>;
  clearMembers(): void;
}

const EMPTY = { members: [], membersLoading: false, membersError: null, membersProjectId: null };

let loads = 0;

export const useMembers = create<MembersState>((set, get) => ({
  ...EMPTY,

  async fetchMembers(cloud, projectId) {
    const load = ++loads;
    if (get().membersProjectId !== projectId) set({ members: [] });
    set({ membersLoading: true, membersError: null, membersProjectId: projectId });
    const answer = await fetchMembers(cloud, projectId);
    if (load !== loads || get().membersProjectId !== projectId) return;
    set({
      members: answer.members,
      membersLoading: false,
      membersError: answer.error ? answer.error.message : null,
    });
  },

  async addMember(cloud, projectId, userId, role) {
    const failure = await insertMember(cloud, projectId, userId, role);
    if (failure)
      return { ok: false, reason: isDuplicateMember(failure) ? 'already_member' : failure.message };
    if (get().membersProjectId === projectId) await get().fetchMembers(cloud, projectId);
    return { ok: true };
  },

  async updateMemberRole(cloud, id, role) {
    const member = get().members.find((m) => m.id === id);
    if (member && memberRole(member.role) === role) return null;
    const failure = await updateMemberRole(cloud, id, role);
    if (failure) {
      const projectId = get().membersProjectId;
      if (projectId) void get().fetchMembers(cloud, projectId);
      return failure.message;
    }
    set({ members: get().members.map((m) => (m.id === id ? { ...m, role } : m)) });
    return null;
  },

  async removeMember(cloud, id) {
    const failure = await deleteMember(cloud, id);
    if (failure) return failure.message;
    set({ members: get().members.filter((m) => m.id !== id) });
    return null;
  },

  clearMembers: () => set(EMPTY),
}));
