/** The frame's state: one instance for the life of the page. */
import type { Session } from '@supabase/supabase-js';
import { create } from 'zustand';
import type { TabId } from './tabs';

export const DEFAULT_WELCOME_NAME = 'Escritor';
/** How long the removed-from-project notice stays, restarted by a newer one. */
export const REMOVED_NOTICE_MS = 8000;

interface FrameState {
  session: Session | null;
  loading: boolean;
  recoveringPassword: boolean;
  activeTab: TabId;
  settingsOpen: boolean;
  welcomeOpen: boolean;
  welcomeName: string;
  barVisible: boolean;
  /** Text key of the removed-from-project notice, with a counter so a repeat restarts its timer. */
  removedNotice: { key: string; serial: number } | null;

  setSession(session: Session | null): void;
  endLoading(): void;
  setRecoveringPassword(recovering: boolean): void;
  setActiveTab(tab: TabId): void;
  setSettingsOpen(open: boolean): void;
  openWelcome(name: string): void;
  closeWelcome(): void;
  setBarVisible(visible: boolean): void;
  showRemovedNotice(key: string): void;
  dismissRemovedNotice(serial: number): void;
  /** What sign-out and an explicit sign-in both close. */
  resetSurfaces(): void;
}

/**
 * A reset link puts `type=recovery` in the address fragment. The cloud client
 * reports it with an event too, but reading it here as well means the
 * new-password form shows even if that event fires before the frame listens.
 */
export function addressIsRecoveryLink(hash: string): boolean {
  return new URLSearchParams(hash.replace(/^#/, '')).get('type') === 'recovery';
}

export const useFrame = create<FrameState>((set, get) => ({
  session: null,
  loading: true,
  recoveringPassword: typeof window !== 'undefined' && addressIsRecoveryLink(window.location.hash),
  activeTab: 'canvas',
  settingsOpen: false,
  welcomeOpen: false,
  welcomeName: DEFAULT_WELCOME_NAME,
  barVisible: true,
  removedNotice: null,

  setSession: (session) => set({ session }),
  endLoading: () => set({ loading: false }),
  setRecoveringPassword: (recoveringPassword) => set({ recoveringPassword }),
  setActiveTab: (activeTab) => set({ activeTab }),
  setSettingsOpen: (settingsOpen) => set({ settingsOpen }),
  openWelcome: (welcomeName) => set({ welcomeOpen: true, welcomeName }),
  closeWelcome: () => set({ welcomeOpen: false }),
  setBarVisible: (barVisible) => set({ barVisible }),
  showRemovedNotice: (key) =>
    set({ removedNotice: { key, serial: (get().removedNotice?.serial ?? 0) + 1 } }),
  dismissRemovedNotice: (serial) => {
    if (get().removedNotice?.serial === serial) set({ removedNotice: null });
  },
  resetSurfaces: () => set({ welcomeOpen: false, settingsOpen: false, activeTab: 'canvas' }),
}));
