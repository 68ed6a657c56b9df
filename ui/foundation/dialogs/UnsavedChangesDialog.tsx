/** Asks whether to drop changes that are not saved; dismissing it keeps editing. */
import { useTranslation } from 'react-i18next';
import { ConfirmDialog } from './ConfirmDialog';

export function UnsavedChangesDialog(props: {
  onDiscard(): void;
  onKeep(): void;
  zIndex?: number;
}) {
  const { t } = useTranslation();
  return (
    <ConfirmDialog
      title={t('confirm_dialog.unsaved_changes.title')}
      message={t('confirm_dialog.unsaved_changes.message')}
      confirmLabel={t('confirm_dialog.unsaved_changes.discard')}
      cancelLabel={t('confirm_dialog.unsaved_changes.keep_editing')}
      zIndex={props.zIndex}
      onConfirm={props.onDiscard}
      onCancel={props.onKeep}
    />
  );
}
