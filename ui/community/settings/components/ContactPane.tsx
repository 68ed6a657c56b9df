/** Contact & support: a subject, a message and an optional file, filed as a ticket. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import { buildContactChannels, type ContactChannel } from '../channels';
import { sendTicket, type ContactOutcome } from '../contact';
import { ContactChannels } from './ContactChannels';

/** How long the result stays on screen; errors linger so they can be read. */
const TOAST_MS = { ok: 3200, error: 4800 };

export interface ContactPaneProps {
  cloud: SupabaseClient;
  /** The maker's channels; this build's own by default. */
  channels?: readonly ContactChannel[];
}

export function ContactPane({ cloud, channels = buildContactChannels() }: ContactPaneProps) {
  const { t } = useTranslation();
  const [subject, setSubject] = useState('');
  const [message, setMessage] = useState('');
  const [file, setFile] = useState<File | null>(null);
  const [sending, setSending] = useState(false);
  const [toast, setToast] = useState<ContactOutcome | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!toast) return;
    const timer = setTimeout(() => setToast(null), toast.ok ? TOAST_MS.ok : TOAST_MS.error);
    return () => clearTimeout(timer);
  }, [toast]);

  const send = async () => {
    setSending(true);
    const result = await sendTicket(cloud, { subject, message, file });
    setSending(false);
    setToast(result);
    if (result.ok) {
      setSubject('');
      setMessage('');
      setFile(null);
      if (fileInput.current) fileInput.current.value = '';
    }
  };

  return (
    <section className="settings-pane" aria-labelledby="settings-contact-title">
      <h3 id="settings-contact-title" className="settings-pane-title">
        {t('settings.contact.title')}
      </h3>
      <p className="settings-pane-desc">{t('settings.contact.description')}</p>
      <form
        className="settings-card settings-contact-form"
        onSubmit={(e) => {
          e.preventDefault();
          void send();
        }}
      >
        <label>
          {t('settings.contact.subject_label')}
          <input
            type="text"
            value={subject}
            disabled={sending}
            placeholder={t('settings.contact.subject_placeholder')}
            onChange={(e) => setSubject(e.target.value)}
          />
        </label>
        <label>
          {t('settings.contact.body_label')}
          <textarea
            rows={5}
            value={message}
            disabled={sending}
            placeholder={t('settings.contact.body_placeholder')}
            onChange={(e) => setMessage(e.target.value)}
          />
        </label>
        <div className="settings-contact-file">
          <span>{t('settings.contact.attachment_label')}</span>
          <button type="button" disabled={sending} onClick={() => fileInput.current?.click()}>
            {t('settings.contact.browse')}
          </button>
          <span className="settings-contact-filename">{file?.name ?? ''}</span>
          <input
            ref={fileInput}
            type="file"
            hidden
            data-testid="settings-contact-file"
            disabled={sending}
            onChange={(e) => setFile(e.target.files?.[0] ?? null)}
          />
        </div>
        <button type="submit" disabled={sending}>
          {sending ? t('settings.contact.sending') : t('settings.contact.send')}
        </button>
      </form>
      <ContactChannels channels={channels} />
      {toast ? (
        <div
          role="status"
          className={`settings-toast ${toast.ok ? 'settings-toast--ok' : 'settings-toast--error'}`}
        >
          {t(toast.key)}
        </div>
      ) : null}
    </section>
  );
}
