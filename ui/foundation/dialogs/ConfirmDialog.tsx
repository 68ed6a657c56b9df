/** The confirmation every destructive action asks for. */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from './Modal';

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel?: string;
  cancelLabel?: string;
  danger?: boolean;
  zIndex?: number;
  onConfirm(): void;
  onCancel(): void;
}

export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel,
  danger = true,
  zIndex = 9999,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <Modal labelledBy={id} onDismiss={onCancel} zIndex={zIndex} maxWidth={420}>
      <h2 id={id} className="modal-title">
        {title}
      </h2>
      <p className="modal-message modal-message--lines">{message}</p>
      <div className="modal-actions">
        <button type="button" className="modal-button" onClick={onCancel}>
          {cancelLabel ?? t('common.cancel')}
        </button>
        <button
          type="button"
          className={`modal-button ${danger ? 'modal-button--danger' : 'modal-button--primary'}`}
          onClick={onConfirm}
        >
          {confirmLabel ?? t('common.confirm')}
        </button>
      </div>
    </Modal>
  );
}
