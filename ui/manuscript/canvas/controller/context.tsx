// The open project's controller as the canvas components reach it: one
// provider per open canvas, read through selectors so a component renders
// again only when what it reads changed.
import { createContext, useContext, type ReactNode } from 'react';
import { useStore } from 'zustand';
import type { CanvasController, CanvasState } from './controller';

const CanvasContext = createContext<CanvasController | null>(null);

export function CanvasProvider(props: { controller: CanvasController; children: ReactNode }) {
  return <CanvasContext.Provider value={props.controller}>{props.children}</CanvasContext.Provider>;
}

/** The controller of the canvas around the calling component. */
export function useCanvasController(): CanvasController {
  const controller = useContext(CanvasContext);
  if (!controller) throw new Error('useCanvasController outside a canvas');
  return controller;
}

/** One piece of the open project's state. */
export function useCanvas<T>(selector: (state: CanvasState) => T): T {
  return useStore(useCanvasController().store, selector);
}
