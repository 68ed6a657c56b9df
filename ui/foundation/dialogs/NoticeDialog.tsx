/** The shared notice: a title, a message and one OK button. */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from './Modal';

export interface NoticeDialogProps {
  title: string;
  message: string;
  onClose(): void;
  zIndex?: number;
}

export function NoticeDialog({ title, message, onClose, zIndex = 100000 }: NoticeDialogProps) {
  const { t } = useTranslation();
  const id = useId();
  return (
    <Modal labelledBy={id} onDismiss={onClose} zIndex={zIndex} maxWidth={400}>
      <h2 id={id} className="modal-title">
        {title}
      </h2>
      <p className="modal-message" data-testid="notice-message">
        {message}
      </p>
      <div className="modal-actions">
        <button
          type="button"
          className="modal-button modal-button--primary"
          onClick={onClose}
          autoFocus
        >
          {t('common.ok')}
        </button>
      </div>
    </Modal>
  );
}
