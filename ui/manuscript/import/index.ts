// Bringing chapters in from a Word document.
export { ImportDocxDialog, type ImportDocxDialogProps } from './components/ImportDocxDialog';
