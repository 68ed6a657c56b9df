// The writing canvas: the workspace tab where chapters are listed and written.
export { CanvasScreen } from './components/CanvasScreen';
export { canvasEditable, isEventStatusEnded, mayCreateFirstChapter, totalWords } from './rules';
