/** Shared dialogs: the notice and the confirmation. */
export { Modal, type ModalProps } from './Modal';
export { NoticeDialog, type NoticeDialogProps } from './NoticeDialog';
export { ConfirmDialog, type ConfirmDialogProps } from './ConfirmDialog';
export { UnsavedChangesDialog } from './UnsavedChangesDialog';
