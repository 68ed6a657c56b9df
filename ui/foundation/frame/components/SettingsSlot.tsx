/**
 * Where the settings panel opens over the shell. Until the full panel with its
 * panes is part of the build, the slot holds the general pane's language control.
 */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../dialogs';
import { LanguageSelect } from '../../i18n/components/LanguageSelect';
import { useFrame } from '../store';

export function SettingsSlot({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const id = useId();
  const close = () => useFrame.getState().setSettingsOpen(false);
  return (
    <Modal
      labelledBy={id}
      onDismiss={close}
      zIndex={30000}
      maxWidth={520}
      className="settings-slot"
    >
      <h2 id={id} className="modal-title">
        {t('nav.settings')}
      </h2>
      <LanguageSelect userId={userId} />
      <div className="modal-actions">
        <button type="button" className="modal-button modal-button--primary" onClick={close}>
          {t('welcome.close')}
        </button>
      </div>
    </Modal>
  );
}
