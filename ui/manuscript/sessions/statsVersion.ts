// A counter the writing statistics watch: every flush of tallies, goal save,
// import or deletion bumps it, and an open statistics window reloads.
import { create } from 'zustand';

interface StatsVersionState {
  version: number;
  bump(): void;
}

export const useStatsVersion = create<StatsVersionState>((set) => ({
  version: 0,
  bump: () => set((s) => ({ version: s.version + 1 })),
}));

export const bumpStatsVersion = () => useStatsVersion.getState().bump();
