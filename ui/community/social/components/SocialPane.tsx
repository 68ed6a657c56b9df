/** The Social tab: find writers, answer requests and see which friends are online. */
import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import { NoticeDialog } from '../../../foundation/dialogs';
import { debouncedSearch } from '../debounce';
import {
  RELATIONSHIP_BUTTON_KEYS,
  acceptedFriendships,
  incomingRequests,
  relationshipWith,
  type Friendship,
} from '../relationship';
import { SENDING, displayedPeer, useSocial } from '../store';
import { Avatar } from './Avatar';
import { useTimedMessage } from './useTimedMessage';
import './social.css';

function AddPersonIcon() {
  return (
    <svg
      width="16"
      height="16"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth="2"
      aria-hidden="true"
    >
      <circle cx="9" cy="8" r="4" />
      <path d="M2 21c0-4 3-6 7-6s7 2 7 6" />
      <path d="M19 8v6M16 11h6" />
    </svg>
  );
}

function ErrorBanner() {
  const { t } = useTranslation();
  const error = useSocial((s) => s.actionError);
  const shown = useTimedMessage(error);
  if (!shown) return null;
  const known = shown.message === '' || shown.message === 'no_session' || shown.message === 'self';
  return (
    <div className="social-banner social-banner--error" role="alert">
      {known ? t('settings.social.error_generic') : shown.message}
    </div>
  );
}

function SearchSection({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');
  const results = useSocial((s) => s.searchResults);
  const loading = useSocial((s) => s.searchLoading);
  const friendships = useSocial((s) => s.friendships);
  const presence = useSocial((s) => s.presenceProfiles);
  const sending = useSocial((s) => s.actionFriendshipId === SENDING);
  const search = useMemo(
    () =>
      debouncedSearch({
        run: (q, isCurrent) => void useSocial.getState().runSearch(cloud, q, isCurrent),
        clear: () => useSocial.getState().clearSearch(),
      }),
    [cloud],
  );
  // Results belong to this visit of the page.
  useEffect(
    () => () => {
      search.cancel();
      useSocial.getState().clearSearch();
    },
    [search],
  );
  return (
    <div className="settings-card">
      <h4 className="settings-card-title">{t('settings.social.search_title')}</h4>
      <input
        type="search"
        className="social-search"
        placeholder={t('settings.social.search_placeholder')}
        aria-label={t('settings.social.search_placeholder')}
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          search.input(e.target.value);
        }}
      />
      {loading ? (
        <p className="social-status">
          <span className="social-spinner" aria-hidden="true" />{' '}
          {t('settings.social.search_loading')}
        </p>
      ) : query.trim() !== '' && results.length === 0 ? (
        <p className="social-status">{t('settings.social.no_results')}</p>
      ) : null}
      <ul className="social-list" data-testid="social-search-results">
        {results.map((result) => {
          const state = relationshipWith(friendships, userId, result.id);
          const shown = displayedPeer(result, presence);
          return (
            <li key={result.id} className="social-row">
              <Avatar name={shown.name} url={shown.avatar} size={40} />
              <span className="social-name">{shown.name || '—'}</span>
              <button
                type="button"
                className="social-add"
                disabled={state !== 'none' || sending}
                onClick={() => void useSocial.getState().sendRequest(cloud, result)}
              >
                <AddPersonIcon /> {t(RELATIONSHIP_BUTTON_KEYS[state])}
              </button>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

function RequestRow({ cloud, row }: { cloud: SupabaseClient; row: Friendship }) {
  const { t } = useTranslation();
  const presence = useSocial((s) => s.presenceProfiles);
  const busy = useSocial((s) => s.actionFriendshipId === row.id);
  const shown = displayedPeer(row.peer, presence);
  return (
    <li className="social-row">
      <Avatar name={shown.name} url={shown.avatar} size={40} />
      <span className="social-name">{shown.name || '—'}</span>
      <button
        type="button"
        className="social-accept"
        aria-label={t('settings.social.accept_aria')}
        title={t('settings.social.accept_aria')}
        disabled={busy}
        onClick={() => void useSocial.getState().answerRequest(cloud, row.id, true)}
      >
        {t('settings.social.accept_short')}
      </button>
      <button
        type="button"
        className="social-decline"
        aria-label={t('settings.social.reject_aria')}
        title={t('settings.social.reject_aria')}
        disabled={busy}
        onClick={() => void useSocial.getState().answerRequest(cloud, row.id, false)}
      >
        {t('settings.social.reject_short')}
      </button>
    </li>
  );
}

function FriendRow({ cloud, row }: { cloud: SupabaseClient; row: Friendship }) {
  const { t } = useTranslation();
  const presence = useSocial((s) => s.presenceProfiles);
  const online = useSocial((s) => s.onlineUsers.has(row.peer.id));
  const busy = useSocial((s) => s.actionFriendshipId === row.id);
  const shown = displayedPeer(row.peer, presence);
  return (
    <li className="social-row" data-friend-id={row.peer.id}>
      <Avatar name={shown.name} url={shown.avatar} size={40} online={online} />
      <span className="social-name">
        {shown.name || '—'}
        <span
          className={`social-presence ${online ? 'social-presence--online' : ''}`}
          data-testid="friend-presence"
        >
          {t(online ? 'settings.social.presence_online' : 'settings.social.presence_offline')}
        </span>
      </span>
      <button
        type="button"
        className="social-text-button"
        disabled={busy}
        onClick={() => void useSocial.getState().removeFriend(cloud, row.id)}
      >
        {t('settings.social.remove_friend')}
      </button>
    </li>
  );
}

function ManageSection({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  const { t } = useTranslation();
  const friendships = useSocial((s) => s.friendships);
  const loading = useSocial((s) => s.friendshipsLoading);
  const pending = incomingRequests(friendships, userId);
  const friends = acceptedFriendships(friendships);
  return (
    <div className="settings-card">
      <h4 className="settings-card-title">{t('settings.social.manage_title')}</h4>
      {loading ? (
        <p className="social-status">{t('settings.social.loading_friendships')}</p>
      ) : (
        <>
          <h5 className="social-subtitle">{t('settings.social.pending_title')}</h5>
          {pending.length === 0 ? (
            <p className="social-status">{t('settings.social.pending_empty')}</p>
          ) : (
            <ul className="social-list" data-testid="social-pending">
              {pending.map((row) => (
                <RequestRow key={row.id} cloud={cloud} row={row} />
              ))}
            </ul>
          )}
          <h5 className="social-subtitle">{t('settings.social.friends_title')}</h5>
          {friends.length === 0 ? (
            <p className="social-status">{t('settings.social.friends_empty')}</p>
          ) : (
            <ul className="social-list" data-testid="social-friends">
              {friends.map((row) => (
                <FriendRow key={row.id} cloud={cloud} row={row} />
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}

export function SocialPane({ cloud }: { cloud: SupabaseClient }) {
  const { t } = useTranslation();
  const userId = useSocial((s) => s.userId);
  const blockedName = useSocial((s) => s.blockedName);
  const loadedFor = useRef<string | null>(null);

  useEffect(() => {
    if (!userId || loadedFor.current === userId) return;
    loadedFor.current = userId;
    void useSocial.getState().fetchFriendships(cloud, userId);
  }, [cloud, userId]);

  return (
    <section className="settings-pane social-pane" aria-labelledby="settings-social-title">
      <h3 id="settings-social-title" className="settings-pane-title">
        {t('settings.social.title')}
      </h3>
      <p className="settings-pane-desc">{t('settings.social.description')}</p>
      {!userId ? (
        <p className="social-status">{t('settings.social.loading_session')}</p>
      ) : (
        <>
          <ErrorBanner />
          <SearchSection cloud={cloud} userId={userId} />
          <ManageSection cloud={cloud} userId={userId} />
        </>
      )}
      {blockedName !== null ? (
        <NoticeDialog
          title={t('settings.social.friend_requests_blocked_title')}
          message={t('settings.social.friend_requests_blocked_message', { name: blockedName })}
          onClose={() => useSocial.getState().closeBlocked()}
        />
      ) : null}
    </section>
  );
}
