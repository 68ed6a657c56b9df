/**
 * The small dialog a protected event asks through. Only the server knows the
 * password; this sends what was typed and opens the event on a match.
 */
import { useId, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { cloudErrorText } from '../../../foundation/cloud';
import { Modal } from '../../../foundation/dialogs';
import { checkEventPassword } from '../api';
import { Spinner } from './icons';
import { EVENT_DIALOG_LAYER } from './layers';

export interface PasswordPromptProps {
  cloud: SupabaseClient;
  eventId: string;
  onOpen(): void;
  onClose(): void;
}

type Problem = { key: string; message?: string } | null;

export function PasswordPrompt({ cloud, eventId, onOpen, onClose }: PasswordPromptProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const fieldId = useId();
  const [password, setPassword] = useState('');
  const [checking, setChecking] = useState(false);
  const [problem, setProblem] = useState<Problem>(null);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (checking) return;
    setChecking(true);
    const answer = await checkEventPassword(cloud, eventId, password);
    setChecking(false);
    if (answer.error) {
      setProblem({
        key: 'dashboard.events_password_error',
        message: cloudErrorText(t, answer.error),
      });
    } else if (answer.data === 'match') {
      onOpen();
    } else {
      setProblem({
        key:
          answer.data === 'wait'
            ? 'dashboard.events_password_wait'
            : 'dashboard.events_password_wrong',
      });
    }
  };

  return (
    <Modal labelledBy={titleId} onDismiss={onClose} zIndex={EVENT_DIALOG_LAYER} maxWidth={360}>
      <form className="event-password" onSubmit={submit}>
        <h2 id={titleId} className="modal-title">
          {t('dashboard.events_password_modal_title')}
        </h2>
        <label htmlFor={fieldId} className="event-field-label">
          {t('dashboard.events_password_field_label')}
        </label>
        <input
          id={fieldId}
          className="event-input"
          type="password"
          autoFocus
          autoComplete="off"
          value={password}
          aria-invalid={problem !== null}
          onChange={(e) => {
            setPassword(e.target.value);
            setProblem(null);
          }}
        />
        {problem ? (
          <p className="event-field-error" role="alert">
            {t(problem.key, { message: problem.message })}
          </p>
        ) : null}
        <div className="modal-actions">
          <button type="submit" className="modal-button modal-button--primary" disabled={checking}>
            {checking ? <Spinner /> : null}
            {t('dashboard.events_password_enter')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
