// The open project's controller and what other features may use of it.
export {
  createCanvasController,
  LEAVE_FLUSH_MS,
  REWRITE_WAIT_MS,
  SWITCH_WAIT_MS,
  type CanvasController,
  type CanvasControllerOptions,
  type CanvasFacts,
  type CanvasState,
  type Translate,
} from './controller';
export { CanvasProvider, useCanvas, useCanvasController } from './context';
export type { CanvasEventMap, CanvasEventName, CanvasEvents } from './events';
export { registerCanvasPlugin, startCanvasPlugins, type CanvasPlugin } from './plugins';
