/** Greets the writer after an explicit sign-in, unless they asked not to see it again. */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import { Modal } from '../../dialogs';
import { writeKey } from '../../storage';
import { HIDE_WELCOME_KEY } from '../authEvents';
import { useFrame } from '../store';

export function WelcomeDialog() {
  const { t } = useTranslation();
  const id = useId();
  const name = useFrame((s) => s.welcomeName);
  const close = useFrame((s) => s.closeWelcome);
  return (
    <Modal
      labelledBy={id}
      onDismiss={close}
      zIndex={10000}
      maxWidth={420}
      className="welcome-dialog"
    >
      <h2 id={id} className="modal-title">
        {t('welcome.title', { username: name })}
      </h2>
      <p className="modal-message">{t('welcome.body')}</p>
      <div className="modal-actions">
        <button
          type="button"
          className="modal-button"
          onClick={() => {
            writeKey(HIDE_WELCOME_KEY, 'true');
            close();
          }}
        >
          {t('welcome.dont_show_again')}
        </button>
        <button type="button" className="modal-button modal-button--primary" onClick={close}>
          {t('welcome.close')}
        </button>
      </div>
    </Modal>
  );
}
