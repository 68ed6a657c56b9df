/** The explorer and the writer's own events, each a coverflow, and the ways into an event. */
import { useEffect, useId, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { cloudErrorText } from '../../../foundation/cloud';
import { ProjectCarousel, type CarouselSlide, type EventsViewProps } from '../../dashboard';
import { createListsStore } from '../listsStore';
import type { EventRecord } from '../records';
import { openGate, searchEvents } from '../rules';
import { EventCard, EventCreateSlot } from './EventCard';
import { EventDialog } from './EventDialog';
import { Spinner } from './icons';
import { PasswordPrompt } from './PasswordPrompt';

/** The events' coverflow turns further than the projects' one. */
const EVENT_COVERFLOW = { rotate: 45, stretch: -30, depth: 250, modifier: 1, slideShadows: false };

export interface EventListsProps extends EventsViewProps {
  onOpenEvent(eventId: string): void;
}

export function EventLists({ cloud, userId, onOpenEvent }: EventListsProps) {
  const { t } = useTranslation();
  const searchId = useId();
  const [store] = useState(() => createListsStore(cloud, userId));
  const { phase, error, explore, mine, creators, query, load, setQuery } = useStore(store);
  const [asking, setAsking] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);

  useEffect(() => {
    void load();
  }, [load]);

  const open = (event: EventRecord) => {
    if (openGate(event, userId) === 'open') onOpenEvent(event.id);
    else setAsking(event.id);
  };

  const cardSlide = (event: EventRecord): CarouselSlide => ({
    key: event.id,
    node: <EventCard event={event} creator={creators.get(event.creator_id) ?? null} />,
  });

  if (phase === 'loading') {
    return (
      <div className="events-view events-status" role="status">
        <Spinner /> {t('dashboard.events_loading')}
      </div>
    );
  }
  if (phase === 'error') {
    return (
      <div className="events-view events-status">
        <p className="events-error" role="alert">
          {t('dashboard.events_error', { message: cloudErrorText(t, error) })}
        </p>
        <button type="button" className="events-button" onClick={() => void load()}>
          {t('dashboard.events_retry')}
        </button>
      </div>
    );
  }

  const found = searchEvents(explore, query);
  return (
    <div className="events-view" data-testid="events-lists">
      <section className="events-section" aria-labelledby={`${searchId}-explore`}>
        <div className="events-section-heading">
          <div>
            <h2 id={`${searchId}-explore`}>{t('dashboard.events_explore_section')}</h2>
            <p className="events-subtitle">{t('dashboard.events_explore_subtitle')}</p>
          </div>
          <input
            id={searchId}
            className="event-input events-search"
            type="search"
            value={query}
            placeholder={t('dashboard.events_explore_search_placeholder')}
            aria-label={t('dashboard.events_explore_search_aria')}
            onChange={(e) => setQuery(e.target.value)}
          />
        </div>
        {explore.length === 0 ? (
          <p className="dashboard-empty-hint">{t('dashboard.events_empty_explore')}</p>
        ) : found.length === 0 ? (
          <p className="dashboard-empty-hint">{t('dashboard.events_explore_no_search_results')}</p>
        ) : (
          <ProjectCarousel
            // A new result set starts afresh, centred on its first card.
            key={found.map((e) => e.id).join()}
            label={t('dashboard.events_explore_section')}
            slides={found.map(cardSlide)}
            coverflow={EVENT_COVERFLOW}
            busy={false}
            opensFromSide={() => true}
            onOpen={(index) => {
              const event = found[index];
              if (event) open(event);
            }}
          />
        )}
      </section>
      <section className="events-section" aria-labelledby={`${searchId}-mine`}>
        <div className="events-section-heading">
          <div>
            <h2 id={`${searchId}-mine`}>{t('dashboard.events_my_section')}</h2>
            <p className="events-subtitle">{t('dashboard.events_my_subtitle')}</p>
          </div>
        </div>
        <ProjectCarousel
          label={t('dashboard.events_my_section')}
          slides={[{ key: 'create', node: <EventCreateSlot /> }, ...mine.map(cardSlide)]}
          coverflow={EVENT_COVERFLOW}
          initialSlide={mine.length > 0 ? 1 : 0}
          busy={false}
          // The create slot waits to be centred; event cards open from anywhere.
          opensFromSide={(index) => index > 0}
          onOpen={(index) => {
            if (index === 0) setCreating(true);
            else {
              const event = mine[index - 1];
              if (event) open(event);
            }
          }}
        />
      </section>
      {asking !== null ? (
        <PasswordPrompt
          cloud={cloud}
          eventId={asking}
          onClose={() => setAsking(null)}
          onOpen={() => {
            setAsking(null);
            onOpenEvent(asking);
          }}
        />
      ) : null}
      {creating ? (
        <EventDialog
          cloud={cloud}
          userId={userId}
          event={null}
          onClose={() => setCreating(false)}
          onSaved={() => {
            setCreating(false);
            void load(true);
          }}
        />
      ) : null}
    </div>
  );
}
