/**
 * "Update available": the new and installed versions, the release notes, and
 * the choice between installing now and later. While installing, nothing
 * closes it: the backdrop, Escape and "Not now" wait for the outcome. A copy
 * the system's package manager keeps gets the same news with a pointer to
 * that package manager and a single "OK".
 */
import { useCallback, useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../dialogs';
import { invokeHost } from '../../host';
import { UPDATE_DIALOG_LAYER, updateDialogLayout } from '../layout';
import { declineUpdate, installUpdate, useUpdater } from '../store';
import './updateDialog.css';

function useWindowHeight(): number {
  const [height, setHeight] = useState(() => window.innerHeight);
  useEffect(() => {
    const onResize = () => setHeight(window.innerHeight);
    window.addEventListener('resize', onResize);
    return () => window.removeEventListener('resize', onResize);
  }, []);
  return height;
}

export function UpdateDialog() {
  const { t } = useTranslation();
  const titleId = useId();
  const pending = useUpdater((s) => s.pending);
  const installing = useUpdater((s) => s.installing);
  const windowHeight = useWindowHeight();
  const later = useCallback(() => void declineUpdate(), []);
  const now = useCallback(
    () =>
      void installUpdate({
        showFailure: () => {
          // Not awaited: the box answers only once it is closed, and the
          // dialog must be usable again meanwhile.
          invokeHost('dialog:message', { message: t('updater.err_install'), kind: 'error' }).catch(
            (error: unknown) => console.warn('[updater] no se pudo mostrar el aviso:', error),
          );
        },
      }),
    [t],
  );
  if (!pending) return null;
  const layout = updateDialogLayout(pending.body, pending.currentVersion, windowHeight);
  return (
    <Modal
      labelledBy={titleId}
      onDismiss={later}
      zIndex={UPDATE_DIALOG_LAYER}
      maxWidth={layout.width}
      className="update-dialog"
    >
      <div
        className="update-dialog-body" // The panel pads by 1.5rem on each side; the whole dialog keeps to the limit.
        style={{ maxHeight: `calc(${layout.maxHeight}px - 3rem)` }}
      >
        <div className="update-dialog-head">
          <span className="update-dialog-icon" aria-hidden="true">
            <svg viewBox="0 0 24 24" width="20" height="20" fill="none" stroke="currentColor">
              <path d="M12 4v11m0 0-4.5-4.5M12 15l4.5-4.5M5 19h14" strokeWidth="2" />
            </svg>
          </span>
          <h2 id={titleId} className="modal-title">
            {t('updater.modal_title')}
          </h2>
        </div>
        <p className="modal-message modal-message--lines">
          {pending.installable
            ? t('updater.modal_message', { version: pending.version })
            : t('updater.system_message', { version: pending.version })}
        </p>
        {layout.currentVersion ? (
          <p className="update-dialog-installed">
            {t('updater.current_version_line', { version: layout.currentVersion })}
          </p>
        ) : null}
        {layout.notes ? <div className="update-dialog-notes">{layout.notes}</div> : null}
        {pending.installable ? (
          <div className="modal-actions">
            <button type="button" className="modal-button" onClick={later} disabled={installing}>
              {t('updater.btn_later')}
            </button>
            <button
              type="button"
              className="modal-button modal-button--primary"
              onClick={now}
              disabled={installing}
              aria-busy={installing}
            >
              {installing ? t('updater.btn_installing') : t('updater.btn_update')}
            </button>
          </div>
        ) : (
          <div className="modal-actions">
            <button type="button" className="modal-button modal-button--primary" onClick={later}>
              {t('updater.btn_understood')}
            </button>
          </div>
        )}
      </div>
    </Modal>
  );
}
