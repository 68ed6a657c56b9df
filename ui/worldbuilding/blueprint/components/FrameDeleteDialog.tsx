/** Asked when a frame is deleted: what happens to what is inside it. */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';
import { useBoard } from './boardContext';

export function FrameDeleteDialog() {
  const { t } = useTranslation();
  const titleId = useId();
  const open = useBoard((s) => s.frameDelete !== null);
  const resolve = useBoard((s) => s.resolveFrameDelete);
  if (!open) return null;
  return (
    <Modal labelledBy={titleId} onDismiss={() => resolve('cancel')} zIndex={9999} maxWidth={460}>
      <h2 id={titleId} className="modal-title">
        {t('wiki.blueprint.group_delete_title')}
      </h2>
      <p className="modal-message">{t('wiki.blueprint.group_delete_message')}</p>
      <div className="modal-actions bp-dialog-actions">
        <button type="button" className="modal-button" onClick={() => resolve('cancel')}>
          {t('wiki.common.cancel')}
        </button>
        <button type="button" className="modal-button" onClick={() => resolve('frameOnly')}>
          {t('wiki.blueprint.group_delete_keep_frame')}
        </button>
        <button
          type="button"
          className="modal-button modal-button--danger"
          onClick={() => resolve('withContents')}
        >
          {t('wiki.blueprint.group_delete_with_contents')}
        </button>
      </div>
    </Modal>
  );
}
