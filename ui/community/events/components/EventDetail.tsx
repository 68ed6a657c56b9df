/**
 * One event: its hero and organisers, the state block with the way in, the
 * gallery of its projects, and for organisers the management panel.
 */
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router-dom';
import { useStore } from 'zustand';
import { cloudErrorText } from '../../../foundation/cloud';
import { ConfirmDialog } from '../../../foundation/dialogs';
import { formatCardDate, type EventsViewProps } from '../../dashboard';
import type { Answer } from '../api';
import { createDetailStore } from '../detailStore';
import type { FriendLister } from '../friends';
import { isManager, type GalleryCard as GalleryCardRecord, type PersonChip } from '../records';
import { canOpenEntry, eventState, relativeTime, sortGallery } from '../rules';
import { Avatar } from './Avatar';
import { CoHostDialog } from './CoHostDialog';
import { EventDialog } from './EventDialog';
import { GalleryCard } from './GalleryCard';
import { BackIcon, Spinner } from './icons';
import { EVENT_CONFIRM_LAYER } from './layers';
import { ManagementPanel } from './ManagementPanel';
import { useLocale } from './useLocale';

const RESULT_MS = 4500;
const NOTICE_MS = 4200;

export interface EventDetailProps extends EventsViewProps {
  eventId: string;
  listFriends: FriendLister;
  /** Back to the lists; `changed` when they should reload (the event was deleted). */
  onBack(changed: boolean): void;
}

type Pending =
  | { kind: 'create' }
  | { kind: 'finish' }
  | { kind: 'cancel' }
  | { kind: 'delete' }
  | { kind: 'expel'; projectId: string };

type Result = { ok: boolean; text: string } | null;

/** A message that clears itself after a while; a newer one restarts the clock. */
function useFading<T>(ms: number | ((value: T) => number | null)) {
  const [value, setValue] = useState<T | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();
  useEffect(() => () => clearTimeout(timer.current), []);
  const show = useCallback(
    (next: T) => {
      clearTimeout(timer.current);
      setValue(next);
      const wait = typeof ms === 'function' ? ms(next) : ms;
      if (wait !== null) timer.current = setTimeout(() => setValue(null), wait);
    },
    [ms],
  );
  return [value, show] as const;
}

const resultLife = (result: Result) => (result?.ok ? RESULT_MS : null);

export function EventDetail({
  cloud,
  userId,
  eventId,
  refreshKey,
  listFriends,
  onCreateProjectInEvent,
  onBack,
}: EventDetailProps) {
  const { t } = useTranslation();
  const locale = useLocale();
  const navigate = useNavigate();
  const [store] = useState(() => createDetailStore(cloud, eventId));
  const state = useStore(store);
  const { phase, event, managers, gallery, busy, expelling } = state;
  const [pending, setPending] = useState<Pending | null>(null);
  const [editing, setEditing] = useState(false);
  const [inviting, setInviting] = useState(false);
  const [result, showResult] = useFading<Result>(resultLife);
  const [notice, showNotice] = useFading<string>(NOTICE_MS);

  useEffect(() => {
    void store.getState().load();
  }, [store]);
  useEffect(() => {
    // A project created in the event bumps the key, and the gallery shows it.
    void store.getState().loadGallery();
  }, [store, refreshKey]);

  const back = (
    <button type="button" className="events-button event-back" onClick={() => onBack(false)}>
      <BackIcon /> {t('dashboard.event_detail_back')}
    </button>
  );

  if (phase === 'loading' || (phase === 'ready' && !event)) {
    return (
      <div className="events-view events-status" role="status">
        <Spinner /> {t('dashboard.event_detail_loading')}
      </div>
    );
  }
  if (phase !== 'ready' || !event) {
    return (
      <div className="events-view events-status">
        <p className="events-error" role="alert">
          {phase === 'error'
            ? cloudErrorText(t, state.error)
            : t('dashboard.event_detail_not_found')}
        </p>
        {back}
      </div>
    );
  }

  const manager = isManager(event, userId);
  const creator = event.creator_id === userId;
  const now = Date.now();
  const own = gallery.cards.filter((card) => card.user_id === userId).length;
  const block = eventState(event, own, now);
  // Organisers manage the event while it runs.
  const managing = manager && block.kind !== 'ended';
  const managerName = (person: PersonChip, index: number) =>
    person.username ??
    (index === 0
      ? t('dashboard.event_detail_creator_badge')
      : `${t('dashboard.events_modal_cohost_label')} ${index}`);

  const report = (answer: Answer<unknown>, okKey: string, errKey: string) => {
    if (answer.error)
      showResult({ ok: false, text: t(errKey, { message: cloudErrorText(t, answer.error) }) });
    else showResult({ ok: true, text: t(okKey) });
  };

  const confirm = async () => {
    const action = pending;
    setPending(null);
    if (!action) return;
    switch (action.kind) {
      case 'create':
        onCreateProjectInEvent(event.id);
        return;
      case 'finish':
        return report(
          await state.setStatus('finished'),
          'dashboard.event_detail_success_finished',
          'dashboard.event_detail_error_update',
        );
      case 'cancel':
        return report(
          await state.setStatus('cancelled'),
          'dashboard.event_detail_success_cancelled',
          'dashboard.event_detail_error_update',
        );
      case 'delete': {
        const answer = await state.remove();
        if (answer.error) {
          showResult({
            ok: false,
            text: t('dashboard.event_detail_error_delete', {
              message: cloudErrorText(t, answer.error),
            }),
          });
        } else onBack(true);
        return;
      }
      case 'expel': {
        const answer = await state.expel(action.projectId);
        showNotice(
          answer.error
            ? t('dashboard.event_detail_expel_error', { message: cloudErrorText(t, answer.error) })
            : t('dashboard.event_detail_expel_success'),
        );
      }
    }
  };

  const openProject = (card: GalleryCardRecord) => {
    if (!canOpenEntry(card, event, userId)) {
      showNotice(t('dashboard.event_detail_project_access_denied'));
      return;
    }
    navigate(`/project/${encodeURIComponent(card.id)}`);
  };

  const confirmation = (() => {
    switch (pending?.kind) {
      case 'create':
        return {
          title: t('dashboard.event_detail_create_project_warn_title'),
          message: t('dashboard.event_detail_create_project_warn_body', {
            managers: managers.map(managerName).join('\n'),
          }),
          confirmLabel: t('dashboard.event_detail_create_project_warn_confirm'),
          cancelLabel: t('dashboard.event_detail_create_project_warn_cancel'),
          danger: false,
        };
      case 'finish':
        return {
          title: t('dashboard.event_detail_modal_finish_title'),
          message: t('dashboard.event_detail_confirm_finish'),
          confirmLabel: t('dashboard.event_detail_confirm_finish_action'),
          danger: false,
        };
      case 'cancel':
        return {
          title: t('dashboard.event_detail_modal_cancel_title'),
          message: t('dashboard.event_detail_confirm_cancel'),
          confirmLabel: t('dashboard.event_detail_confirm_cancel_action'),
          danger: true,
        };
      case 'delete':
        return {
          title: t('dashboard.event_detail_modal_delete_title'),
          message: t('dashboard.event_detail_confirm_delete'),
          confirmLabel: t('dashboard.event_detail_confirm_delete_action'),
          danger: true,
        };
      case 'expel':
        return {
          title: t('dashboard.event_detail_expel_cta'),
          message: t('dashboard.event_detail_expel_confirm'),
          confirmLabel: t('dashboard.event_detail_expel_confirm_action'),
          danger: true,
        };
      default:
        return null;
    }
  })();

  return (
    <div
      className={`events-view event-detail ${managing ? 'event-detail--managed' : ''}`}
      data-testid="event-detail"
    >
      <div className="event-detail-main">
        {back}
        <header className="event-hero">
          {event.cover_url ? (
            <img className="event-hero-cover" src={event.cover_url} alt="" />
          ) : (
            <div className="event-hero-blank" aria-hidden="true" />
          )}
          <div className="event-hero-shade" aria-hidden="true" />
          <div className="event-managers">
            <span className="event-managers-label">
              {t('dashboard.event_detail_creator_badge')}
            </span>
            <span className="event-managers-avatars">
              {managers.map((person, index) => (
                <span key={person.id} className="event-manager" title={managerName(person, index)}>
                  <Avatar url={person.avatarUrl} name={managerName(person, index)} size={28} />
                </span>
              ))}
            </span>
          </div>
          <div className="event-hero-text">
            <h2 className="event-hero-name">{event.name}</h2>
            <p className="event-hero-description">
              {event.description ?? t('dashboard.events_no_description')}
            </p>
            {result ? (
              <p
                className={
                  result.ok ? 'event-result event-result--ok' : 'event-result event-result--error'
                }
                role="status"
              >
                {result.text}
              </p>
            ) : null}
          </div>
        </header>

        <section className="event-state" data-state={block.kind}>
          {block.kind === 'running' ? (
            <>
              {block.endsAt ? (
                <p>
                  {t('dashboard.event_detail_ends_at', {
                    date: formatCardDate(block.endsAt, locale),
                    relative: relativeTime(block.endsAt, now, locale),
                  })}
                </p>
              ) : null}
              <button
                type="button"
                className="events-button events-button--primary"
                disabled={block.limitReached}
                onClick={() => setPending({ kind: 'create' })}
              >
                {block.limitReached
                  ? t('dashboard.event_detail_project_limit_reached')
                  : t('dashboard.event_detail_create_project_cta')}
              </button>
            </>
          ) : block.kind === 'waiting' ? (
            <p>
              {t('dashboard.event_detail_waiting_start', {
                date: formatCardDate(block.startsAt, locale),
              })}
            </p>
          ) : (
            <>
              <p>
                {block.cancelled
                  ? t('dashboard.event_detail_inactive_cancelled')
                  : t('dashboard.event_detail_inactive_finished')}
              </p>
              {creator ? (
                <button
                  type="button"
                  className="events-button events-button--danger"
                  disabled={busy}
                  onClick={() => setPending({ kind: 'delete' })}
                >
                  {t('dashboard.event_detail_delete_event')}
                </button>
              ) : null}
            </>
          )}
        </section>

        <section className="event-gallery" aria-labelledby="event-gallery-heading">
          <h3 id="event-gallery-heading">{t('dashboard.event_detail_projects_heading')}</h3>
          {gallery.phase === 'loading' && gallery.cards.length === 0 ? (
            <p className="dashboard-empty-hint">{t('dashboard.event_detail_projects_loading')}</p>
          ) : gallery.phase === 'error' ? (
            <p className="events-error">{cloudErrorText(t, gallery.error)}</p>
          ) : gallery.cards.length === 0 ? (
            <p className="dashboard-empty-hint">{t('dashboard.event_detail_no_projects')}</p>
          ) : (
            <div className="event-gallery-grid">
              {sortGallery(gallery.cards, userId).map((card) => (
                <GalleryCard
                  key={card.id}
                  card={card}
                  expelling={expelling === card.id}
                  onExpel={
                    manager ? () => setPending({ kind: 'expel', projectId: card.id }) : undefined
                  }
                  onOpen={() => openProject(card)}
                />
              ))}
            </div>
          )}
        </section>
      </div>
      {managing ? (
        <ManagementPanel
          busy={busy}
          onInvite={() => setInviting(true)}
          onEdit={() => setEditing(true)}
          onEnd={() => setPending({ kind: 'finish' })}
          onCancel={() => setPending({ kind: 'cancel' })}
        />
      ) : null}

      {notice ? (
        <div className="event-notice" role="status">
          {notice}
        </div>
      ) : null}

      {confirmation ? (
        <ConfirmDialog
          zIndex={EVENT_CONFIRM_LAYER}
          {...confirmation}
          onConfirm={() => void confirm()}
          onCancel={() => setPending(null)}
        />
      ) : null}

      {editing ? (
        <EventDialog
          cloud={cloud}
          userId={userId}
          event={event}
          coHosts={{
            hosts: managers.slice(1),
            remove: async (hostId) =>
              report(
                await state.removeCoHost(hostId),
                'dashboard.events_modal_cohost_remove_ok',
                'dashboard.events_modal_cohost_remove_err',
              ),
          }}
          onClose={() => setEditing(false)}
          onSaved={() => {
            setEditing(false);
            void state.load();
          }}
        />
      ) : null}

      {inviting ? (
        <CoHostDialog
          cloud={cloud}
          userId={userId}
          event={event}
          listFriends={listFriends}
          invite={state.addCoHost}
          onClose={() => setInviting(false)}
          onInvited={() => {
            setInviting(false);
            showResult({ ok: true, text: t('dashboard.event_invite_cohost_ok') });
          }}
        />
      ) : null}
    </div>
  );
}
