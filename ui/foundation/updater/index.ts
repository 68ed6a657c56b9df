/** Updates of the desktop application: one check per page load and the dialog that offers it. */
export {
  useUpdater,
  checkForUpdateOnce,
  declineUpdate,
  installUpdate,
  type UpdateOffer,
} from './store';
export { updateDialogLayout, UPDATE_DIALOG_LAYER } from './layout';
export { UpdateDialog } from './components/UpdateDialog';
