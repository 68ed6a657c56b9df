/** A project card of an event's gallery; organisers get the expel button on hover. */
import { useTranslation } from 'react-i18next';
import { formatCardDate } from '../../dashboard';
import type { GalleryCard as Card } from '../records';
import { Avatar } from './Avatar';
import { Spinner } from './icons';
import { useLocale } from './useLocale';

export interface GalleryCardProps {
  card: Card;
  expelling: boolean;
  /** Present for organisers. */
  onExpel?(): void;
  onOpen(): void;
}

export function GalleryCard({ card, expelling, onExpel, onOpen }: GalleryCardProps) {
  const { t } = useTranslation();
  const locale = useLocale();
  const position = card.cover_position ?? 50;
  return (
    <div
      className="gallery-card"
      role="button"
      tabIndex={0}
      data-project-id={card.id}
      aria-label={card.title}
      onClick={(e) => {
        if (!(e.target as Element).closest('.gallery-card-expel')) onOpen();
      }}
      onKeyDown={(e) => {
        if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
          e.preventDefault();
          onOpen();
        }
      }}
    >
      {card.cover_url ? (
        <img
          className="gallery-card-cover"
          src={card.cover_url}
          alt=""
          style={{ objectPosition: `50% ${position}%` }}
        />
      ) : (
        <div className="gallery-card-blank" aria-hidden="true" />
      )}
      <Avatar
        url={card.ownerAvatarUrl}
        name={card.title}
        size={32}
        className="gallery-card-owner"
      />
      {onExpel ? (
        <button type="button" className="gallery-card-expel" disabled={expelling} onClick={onExpel}>
          {expelling ? <Spinner /> : null}
          {t('dashboard.event_detail_expel_cta')}
        </button>
      ) : null}
      <div className="gallery-card-overlay">
        <h4 className="gallery-card-title">{card.title}</h4>
        <p className="gallery-card-genre">{card.genre ?? t('dashboard.no_genre')}</p>
        {card.description ? <p className="gallery-card-description">{card.description}</p> : null}
        <p className="gallery-card-date">
          {t('dashboard.card_edited')}: {formatCardDate(card.updated_at ?? card.created_at, locale)}
        </p>
      </div>
    </div>
  );
}
