/**
 * After a save found the entry changed or deleted elsewhere: what happened,
 * which fields both sides changed, and the writer's choice. Dismissing it
 * keeps the form as typed, unsaved.
 */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';
import { fieldLabelKey, type CategoryScreen } from '../fields';
import type { WikiConflict } from '../store';

export function ConflictDialog(props: {
  screen: CategoryScreen;
  conflict: WikiConflict;
  onChoose(choice: 'mine' | 'theirs' | 'new' | 'discard'): void;
  onDismiss(): void;
}) {
  const { t } = useTranslation();
  const id = useId();
  const { conflict } = props;
  const changed = conflict.kind === 'changed';
  const fields = changed
    ? [...new Set(conflict.fields.map((column) => fieldLabelKey(props.screen, column) ?? column))]
    : [];
  return (
    <Modal labelledBy={id} onDismiss={props.onDismiss} zIndex={9999} maxWidth={460}>
      <div className="wiki-conflict" data-conflict={conflict.kind}>
        <h2 id={id} className="modal-title">
          {t(changed ? 'wiki.common.conflict_changed_title' : 'wiki.common.conflict_gone_title')}
        </h2>
        <p className="modal-message modal-message--lines">
          {t(
            changed ? 'wiki.common.conflict_changed_message' : 'wiki.common.conflict_gone_message',
          )}
        </p>
        {fields.length > 0 ? (
          <>
            <p className="modal-message">{t('wiki.common.conflict_both_changed')}</p>
            <ul className="wiki-conflict-fields">
              {fields.map((key) => (
                <li key={key}>{t(key)}</li>
              ))}
            </ul>
          </>
        ) : null}
        <div className="modal-actions">
          <button type="button" className="modal-button" onClick={props.onDismiss}>
            {t('wiki.common.keep_editing')}
          </button>
          <button
            type="button"
            className="modal-button"
            data-choice={changed ? 'theirs' : 'discard'}
            onClick={() => props.onChoose(changed ? 'theirs' : 'discard')}
          >
            {t(changed ? 'wiki.common.conflict_take_theirs' : 'wiki.common.discard')}
          </button>
          <button
            type="button"
            className="modal-button modal-button--primary"
            data-choice={changed ? 'mine' : 'new'}
            onClick={() => props.onChoose(changed ? 'mine' : 'new')}
          >
            {t(changed ? 'wiki.common.conflict_keep_mine' : 'wiki.common.conflict_save_as_new')}
          </button>
        </div>
      </div>
    </Modal>
  );
}
