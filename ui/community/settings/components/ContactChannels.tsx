/** The maker's addresses under the contact form: mail channels that unfold, and a profile link. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { openExternal } from '../../../foundation/links';
import type { ContactChannel, MailChannel } from '../channels';

const MAIL_KEYS: Record<MailChannel['id'], { title: string; desc: string; aria: string }> = {
  support: {
    title: 'settings.contact.support_email_title',
    desc: 'settings.contact.support_email_desc',
    aria: 'settings.contact.support_email_aria',
  },
  management: {
    title: 'settings.contact.management_email_title',
    desc: 'settings.contact.management_email_desc',
    aria: 'settings.contact.management_email_aria',
  },
};

export function ContactChannels({ channels }: { channels: readonly ContactChannel[] }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<MailChannel['id'] | null>(null);
  if (channels.length === 0) return null;
  const shown = channels.find((c): c is MailChannel => c.kind === 'mail' && c.id === open);

  return (
    <div className="settings-channels">
      <div className="settings-channel-buttons">
        {channels.map((channel) =>
          channel.kind === 'mail' ? (
            <button
              key={channel.id}
              type="button"
              className={`settings-button ${open === channel.id ? 'settings-button--active' : ''}`}
              aria-expanded={open === channel.id}
              onClick={() => setOpen(open === channel.id ? null : channel.id)}
            >
              {t(MAIL_KEYS[channel.id].title)}
            </button>
          ) : (
            <button
              key={channel.id}
              type="button"
              className="settings-button"
              aria-label={t('settings.contact.instagram_aria')}
              onClick={() => openExternal(channel.href)}
            >
              {t('settings.contact.instagram_btn')}
            </button>
          ),
        )}
      </div>
      {shown ? (
        <div className="settings-card settings-channel-panel" data-channel={shown.id}>
          <a
            href={shown.href}
            aria-label={t(MAIL_KEYS[shown.id].aria)}
            onClick={(event) => {
              event.preventDefault();
              openExternal(shown.href);
            }}
          >
            {shown.address}
          </a>
          <p className="settings-card-desc">{t(MAIL_KEYS[shown.id].desc)}</p>
        </div>
      ) : null}
    </div>
  );
}
