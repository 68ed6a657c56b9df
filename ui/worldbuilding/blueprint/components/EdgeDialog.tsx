/** The connection dialog: a label and two colours, or delete the connection. */
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../../foundation/dialogs';
import type { EdgeDialogValues } from '../model/connections';
import { useBoard } from './boardContext';

export function EdgeDialog() {
  const dialog = useBoard((s) => s.edgeDialog);
  if (!dialog) return null;
  return <EdgeDialogPanel key={dialog.edgeId} initial={dialog.values} />;
}

function EdgeDialogPanel({ initial }: { initial: EdgeDialogValues }) {
  const { t } = useTranslation();
  const titleId = useId();
  const [values, setValues] = useState(initial);
  const field = useRef<HTMLInputElement>(null);
  const close = useBoard((s) => s.closeEdgeDialog);
  const save = useBoard((s) => s.saveEdgeDialog);
  const remove = useBoard((s) => s.deleteEdgeFromDialog);

  useEffect(() => {
    field.current?.focus();
    field.current?.select();
  }, []);

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={close}
      zIndex={9999}
      maxWidth={420}
      className="bp-edge-dialog"
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          save(values);
        }}
      >
        <h2 id={titleId} className="modal-title">
          {t('wiki.blueprint.edge_edit_relation')}
        </h2>
        <p className="modal-message">{t('wiki.blueprint.edge_intro')}</p>
        <label className="bp-dialog-field">
          <span>{t('wiki.blueprint.edge_label_field')}</span>
          <input
            ref={field}
            className="bp-field"
            value={values.label}
            placeholder={t('wiki.blueprint.edge_placeholder')}
            onChange={(e) => setValues({ ...values, label: e.target.value })}
          />
        </label>
        <div className="bp-dialog-colours">
          <label title={t('wiki.blueprint.edge_cable_title')}>
            <span>{t('wiki.blueprint.edge_cable_color')}</span>
            <input
              type="color"
              value={values.cable}
              onChange={(e) => setValues({ ...values, cable: e.target.value })}
            />
          </label>
          <label title={t('wiki.blueprint.edge_border_title')}>
            <span>{t('wiki.blueprint.edge_border_color')}</span>
            <input
              type="color"
              value={values.border}
              onChange={(e) => setValues({ ...values, border: e.target.value })}
            />
          </label>
        </div>
        <div className="modal-actions bp-dialog-actions">
          <button type="button" className="modal-button modal-button--danger" onClick={remove}>
            {t('wiki.blueprint.edge_delete_connection')}
          </button>
          <span className="bp-spacer" />
          <button type="button" className="modal-button" onClick={close}>
            {t('wiki.common.cancel')}
          </button>
          <button type="submit" className="modal-button modal-button--primary">
            {t('wiki.common.save')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
