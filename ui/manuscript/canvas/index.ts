// The writing canvas: the workspace tab where chapters are listed and written.
export { CanvasScreen } from './components/CanvasScreen';
export { canvasEditable, isEventStatusEnded, mayCreateFirstChapter, totalWords } from './rules';
export {
  registerCanvasPlugin,
  type CanvasController,
  type CanvasEventMap,
  type CanvasPlugin,
  type CanvasState,
} from './controller';
