/** Inviting a friend to organise the event: a picker of the writer's accepted friends. */
import { useEffect, useId, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '@supabase/supabase-js';
import { cloudErrorText } from '../../../foundation/cloud';
import { Modal } from '../../../foundation/dialogs';
import type { Answer } from '../api';
import type { FriendLister } from '../friends';
import type { EventRecord, PersonChip } from '../records';
import { coHostCandidates } from '../rules';
import { Avatar } from './Avatar';
import { EVENT_DIALOG_LAYER } from './layers';

export interface CoHostDialogProps {
  cloud: SupabaseClient;
  userId: string;
  event: EventRecord;
  listFriends: FriendLister;
  invite(userId: string): Promise<Answer<true>>;
  onInvited(): void;
  onClose(): void;
}

export function CoHostDialog({
  cloud,
  userId,
  event,
  listFriends,
  invite,
  onInvited,
  onClose,
}: CoHostDialogProps) {
  const { t } = useTranslation();
  const id = useId();
  const [friends, setFriends] = useState<PersonChip[] | null>(null);
  const [chosen, setChosen] = useState<PersonChip | null>(null);
  const [listOpen, setListOpen] = useState(false);
  const [inviting, setInviting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const pickerRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void listFriends(cloud, userId).then((answer) => {
      if (!live) return;
      if (answer.error) {
        setError(
          t('dashboard.event_invite_cohost_friends_err', {
            message: cloudErrorText(t, answer.error),
          }),
        );
        setFriends([]);
      } else {
        setFriends(coHostCandidates(answer.data, userId, event));
      }
    });
    return () => {
      live = false;
    };
  }, [cloud, userId, event, listFriends, t]);

  useEffect(() => {
    if (!listOpen) return;
    const onDown = (e: MouseEvent) => {
      if (!pickerRef.current?.contains(e.target as Node)) setListOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [listOpen]);

  const close = () => {
    if (!inviting) onClose();
  };

  const submit = async () => {
    if (!chosen) return setError(t('dashboard.event_invite_cohost_pick'));
    setError(null);
    setInviting(true);
    const answer = await invite(chosen.id);
    setInviting(false);
    if (answer.error) {
      setError(
        t('dashboard.event_invite_cohost_err', { message: cloudErrorText(t, answer.error) }),
      );
    } else {
      onInvited();
    }
  };

  const label =
    friends === null
      ? t('dashboard.event_invite_cohost_loading')
      : friends.length === 0
        ? t('dashboard.event_invite_cohost_no_friends')
        : (chosen?.username ?? chosen?.id ?? t('dashboard.event_invite_cohost_choose'));

  return (
    <Modal labelledBy={id} onDismiss={close} zIndex={EVENT_DIALOG_LAYER} maxWidth={420}>
      <h2 id={id} className="modal-title">
        {t('dashboard.event_invite_cohost_title')}
      </h2>
      <p className="modal-message">{t('dashboard.event_invite_cohost_subtitle')}</p>
      <div className="friend-picker" ref={pickerRef}>
        <button
          type="button"
          className="event-input friend-picker-button"
          aria-haspopup="listbox"
          aria-expanded={listOpen}
          disabled={!friends || friends.length === 0 || inviting}
          onClick={() => setListOpen((open) => !open)}
        >
          {label}
        </button>
        {listOpen && friends ? (
          <ul className="friend-picker-list" role="listbox">
            {friends.map((friend) => (
              <li
                key={friend.id}
                role="option"
                aria-selected={chosen?.id === friend.id}
                tabIndex={0}
                onClick={() => {
                  setChosen(friend);
                  setListOpen(false);
                  setError(null);
                }}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' || e.key === ' ') {
                    e.preventDefault();
                    setChosen(friend);
                    setListOpen(false);
                  }
                }}
              >
                <Avatar url={friend.avatarUrl} name={friend.username ?? friend.id} size={24} />
                {friend.username ?? friend.id}
              </li>
            ))}
          </ul>
        ) : null}
      </div>
      {error ? (
        <p className="event-field-error" role="alert">
          {error}
        </p>
      ) : null}
      <div className="modal-actions">
        <button type="button" className="modal-button" onClick={close} disabled={inviting}>
          {t('common.cancel')}
        </button>
        <button
          type="button"
          className="modal-button modal-button--primary"
          disabled={inviting}
          onClick={() => void submit()}
        >
          {inviting
            ? t('dashboard.event_invite_cohost_inviting')
            : t('dashboard.event_invite_cohost_confirm')}
        </button>
      </div>
    </Modal>
  );
}
