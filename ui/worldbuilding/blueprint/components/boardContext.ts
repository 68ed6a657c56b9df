/** What every card of an open board reaches: its store and the facts of the board. */
import { createContext, useContext } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useStore } from 'zustand';
import type { BoardActions, BoardState, BoardStore } from '../board/store';

export interface BoardContextValue {
  store: BoardStore;
  cloud: SupabaseClient | null;
  projectId: string;
}

export const BoardContext = createContext<BoardContextValue | null>(null);

export function useBoardContext(): BoardContextValue {
  const value = useContext(BoardContext);
  if (!value) throw new Error('a board card is drawn outside a board');
  return value;
}

export function useBoard<T>(selector: (s: BoardState & BoardActions) => T): T {
  return useStore(useBoardContext().store, selector);
}

/** Cards take their fields' read-only state from the board. */
export const useReadOnly = () => useBoard((s) => s.readOnly || s.status !== 'ready');
