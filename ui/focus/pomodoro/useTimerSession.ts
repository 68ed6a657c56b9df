/**
 * The timer for the signed-in writer: emptied whenever the writer changes,
 * then loaded (modes first, then the saved state) and ticked once a second
 * for as long as they stay signed in. Ticks read the wall clock, so a
 * throttled background page catches up on its next tick; returning to the
 * page also catches up at once.
 */
import { useEffect } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { usePomodoro } from './store';

export const TICK_MS = 1000;

export async function loadTimer(cloud: SupabaseClient, userId: string): Promise<void> {
  await usePomodoro.getState().fetchModes(cloud, userId);
  if (usePomodoro.getState().currentUserId !== userId) return;
  await usePomodoro.getState().fetchInitialState(cloud, userId);
}

export function useTimerSession(cloud: SupabaseClient, userId: string | null): void {
  useEffect(() => {
    usePomodoro.getState().resetStore();
    if (!userId) return;
    void loadTimer(cloud, userId);
    const tick = () => usePomodoro.getState().tick();
    const timer = window.setInterval(tick, TICK_MS);
    const onVisible = () => {
      if (document.visibilityState === 'visible') tick();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [cloud, userId]);
}
