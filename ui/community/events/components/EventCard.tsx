/** One event in a coverflow: cover, creator, status, the Private pill and, on hover, its facts. */
import { useTranslation } from 'react-i18next';
import { formatCardDate } from '../../dashboard';
import type { EventRecord, PersonChip } from '../records';
import { cardDate } from '../rules';
import { Avatar } from './Avatar';
import { LockIcon, PlusIcon } from './icons';
import { useLocale } from './useLocale';

export function EventCard({ event, creator }: { event: EventRecord; creator: PersonChip | null }) {
  const { t } = useTranslation();
  const locale = useLocale();
  const creatorName = creator?.username ?? null;
  const date = cardDate(event);
  return (
    <div
      className="project-card event-card"
      role="button"
      tabIndex={0}
      data-event-id={event.id}
      aria-label={t('dashboard.events_card_open_aria', { name: event.name })}
    >
      {event.cover_url ? (
        <img className="project-card-cover" src={event.cover_url} alt="" draggable={false} />
      ) : (
        <div className="event-card-blank" aria-hidden="true" />
      )}
      <div className="event-card-badges">
        <span className="event-creator-chip">
          <Avatar
            url={creator?.avatarUrl ?? null}
            name={creatorName ?? t('dashboard.event_detail_creator_badge')}
            size={28}
          />
          {creatorName ? <span className="event-creator-name">{creatorName}</span> : null}
        </span>
        <span className="event-pills">
          <span className={`event-status-pill event-status-pill--${event.status}`}>
            {t(`dashboard.events_status_${event.status}`)}
          </span>
          {event.hasPassword ? (
            <span className="event-private-pill">
              <LockIcon />
              {t('dashboard.events_badge_private')}
            </span>
          ) : null}
        </span>
      </div>
      <div className="project-card-overlay">
        <h3 className="project-card-title event-card-name">{event.name}</h3>
        <p className="project-card-description">
          {event.description ?? t('dashboard.events_no_description')}
        </p>
        {date ? (
          <p className="project-card-dates">
            {date.key === 'ends'
              ? t('dashboard.events_date_end', { date: formatCardDate(date.date, locale) })
              : `${t('dashboard.events_date_start')}: ${formatCardDate(date.date, locale)}`}
          </p>
        ) : null}
      </div>
    </div>
  );
}

export function EventCreateSlot() {
  const { t } = useTranslation();
  return (
    <div className="project-card project-card--create" role="button" tabIndex={0}>
      <span className="project-card-create-icon">
        <PlusIcon />
      </span>
      <span className="project-card-create-label">{t('dashboard.events_create_cta')}</span>
    </div>
  );
}
