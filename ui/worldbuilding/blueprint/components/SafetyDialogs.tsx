/**
 * The two questions only the writer can answer about their board: which
 * version wins where this window and another changed the same card, and
 * whether an unsaved copy found on this computer comes back.
 */
import { useCallback, useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';
import { clashName, type Clash } from '../model/merge';
import { settleConflict, useBoardSaves } from '../saveQueue';
import { useBoard, useBoardContext } from './boardContext';

const SHOWN_CLASHES = 6;

function ClashLine({ clash }: { clash: Clash }) {
  const { t } = useTranslation();
  const name =
    clashName(clash) ||
    (clash.kind === 'edge'
      ? t('wiki.blueprint.conflict_unnamed_connection')
      : t('wiki.blueprint.conflict_unnamed_card'));
  const note =
    clash.mine === undefined
      ? t('wiki.blueprint.conflict_removed_mine')
      : clash.theirs === undefined
        ? t('wiki.blueprint.conflict_removed_theirs')
        : '';
  return (
    <li data-clash={clash.id}>
      {name}
      {note && <span className="bp-conflict-note"> {note}</span>}
    </li>
  );
}

/** Another save of this board landed first and both changed the same cards: mine or theirs. */
export function ConflictDialog() {
  const { t } = useTranslation();
  const titleId = useId();
  const rowId = useBoard((s) => s.rowId);
  const conflict = useBoardSaves((s) => (s.conflict?.rowId === rowId ? s.conflict : null));
  // Leaving the question open is not an answer: the board waits until one is chosen.
  const stay = useCallback(() => undefined, []);
  if (!conflict || !rowId) return null;
  const shown = conflict.clashes.slice(0, SHOWN_CLASHES);
  const more = conflict.clashes.length - shown.length;
  return (
    <Modal labelledBy={titleId} onDismiss={stay} zIndex={10000} maxWidth={500}>
      <div data-board-conflict={conflict.clashes.length}>
        <h2 id={titleId} className="modal-title">
          {t('wiki.blueprint.conflict_title')}
        </h2>
        <p className="modal-message">{t('wiki.blueprint.conflict_message')}</p>
        <ul className="bp-conflict-list">
          {shown.map((clash) => (
            <ClashLine key={`${clash.kind}:${clash.id}`} clash={clash} />
          ))}
          {more > 0 && <li>{t('wiki.blueprint.conflict_more', { count: more })}</li>}
        </ul>
        <div className="modal-actions bp-dialog-actions">
          <button
            type="button"
            className="modal-button"
            data-choice="theirs"
            onClick={() => void settleConflict(rowId, 'theirs')}
          >
            {t('wiki.blueprint.conflict_take_theirs')}
          </button>
          <button
            type="button"
            className="modal-button modal-button--primary"
            data-choice="mine"
            onClick={() => void settleConflict(rowId, 'mine')}
          >
            {t('wiki.blueprint.conflict_keep_mine')}
          </button>
        </div>
      </div>
    </Modal>
  );
}

/** An unsaved copy of this board from an earlier visit: back on the board, or gone. */
export function RecoveryDialog() {
  const { t, i18n } = useTranslation();
  const titleId = useId();
  const { store } = useBoardContext();
  const recovery = useBoard((s) => s.recovery);
  const discard = useCallback(() => store.getState().discardRecovery(), [store]);
  // Closing without an answer keeps the copy for the next visit.
  const later = useCallback(() => store.setState({ recovery: null }), [store]);
  if (!recovery) return null;
  const time = new Date(recovery.changedAt).toLocaleString(i18n.language);
  return (
    <Modal labelledBy={titleId} onDismiss={later} zIndex={10000} maxWidth={460}>
      <div data-board-recovery="">
        <h2 id={titleId} className="modal-title">
          {t('wiki.blueprint.recovery_title')}
        </h2>
        <p className="modal-message">{t('wiki.blueprint.recovery_message', { time })}</p>
        <div className="modal-actions bp-dialog-actions">
          <button type="button" className="modal-button" data-choice="discard" onClick={discard}>
            {t('wiki.blueprint.recovery_discard')}
          </button>
          <button
            type="button"
            className="modal-button modal-button--primary"
            data-choice="restore"
            onClick={() => store.getState().restoreRecovery()}
          >
            {t('wiki.blueprint.recovery_restore')}
          </button>
        </div>
      </div>
    </Modal>
  );
}
