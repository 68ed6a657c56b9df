/** The confirmation before a project's tallies are deleted: it cannot be confirmed for five seconds. */
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';

/** Seconds the confirm button stays disabled, so a reflex click cannot erase years of history. */
export const DELETE_WAIT_SECONDS = 5;

export interface DeleteConfirmProps {
  zIndex: number;
  onClose(): void;
  /** Resolves with the failure's message, or null when the history is gone. */
  onConfirm(): Promise<string | null>;
}

export function DeleteConfirm({ zIndex, onClose, onConfirm }: DeleteConfirmProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const [left, setLeft] = useState(DELETE_WAIT_SECONDS);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (left <= 0) return;
    const timer = setTimeout(() => setLeft((n) => n - 1), 1000);
    return () => clearTimeout(timer);
  }, [left]);

  const confirm = async () => {
    setDeleting(true);
    setError(null);
    const failure = await onConfirm();
    setDeleting(false);
    if (failure !== null) setError(failure);
  };

  return (
    <Modal
      labelledBy={titleId}
      zIndex={zIndex}
      maxWidth={460}
      className="stats-delete-confirm"
      onDismiss={() => {
        if (!deleting) onClose();
      }}
    >
      <h3 id={titleId} className="modal-title">
        {t('settings.stats_delete_confirm_title')}
      </h3>
      <p className="modal-message">{t('settings.stats_delete_confirm_body')}</p>
      {error !== null ? (
        <p className="stats-status stats-status--error" role="alert">
          {t('settings.stats_delete_error', { message: error })}
        </p>
      ) : null}
      <div className="modal-actions">
        <button type="button" className="modal-button" disabled={deleting} onClick={onClose}>
          {t('settings.user.cancel')}
        </button>
        <button
          type="button"
          className="modal-button modal-button--danger"
          disabled={left > 0 || deleting}
          onClick={() => void confirm()}
        >
          {left > 0
            ? t('settings.stats_delete_wait', { n: left })
            : t('settings.stats_delete_confirm_btn')}
        </button>
      </div>
    </Modal>
  );
}
