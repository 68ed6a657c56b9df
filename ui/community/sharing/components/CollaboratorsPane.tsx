/** The Collaborators tab: the owner invites friends, changes their roles and removes them. */
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { cloudErrorText, type SupabaseClient } from '../../../foundation/cloud';
import { ConfirmDialog } from '../../../foundation/dialogs';
import { Avatar, acceptedFriendships, displayedPeer, useSocial } from '../../social';
import type { Member } from '../api';
import { invitableFriends, type FriendChoice } from '../picker';
import { MEMBER_ROLES, ROLE_LABEL_KEYS, memberRole, type MemberRole } from '../roles';
import { useMembers } from '../store';
import { Dropdown } from './Dropdown';
import './sharing.css';

/** Above the settings panel. */
const CONFIRM_LAYER = 30010;
const BANNER_MS = 4200;

interface Banner {
  tone: 'ok' | 'error';
  text: string;
  at: number;
}

function useBanner(): [Banner | null, (tone: Banner['tone'], text: string) => void] {
  const [banner, setBanner] = useState<Banner | null>(null);
  useEffect(() => {
    if (!banner) return;
    const timer = setTimeout(() => setBanner(null), BANNER_MS);
    return () => clearTimeout(timer);
  }, [banner]);
  return [banner, (tone, text) => setBanner({ tone, text, at: Date.now() })];
}

function TrashIcon() {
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
      <path d="M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14" />
    </svg>
  );
}

function memberName(member: Pick<Member, 'username'>, fallback: string): string {
  return member.username?.trim() || fallback;
}

function MemberRow(props: { member: Member; onRole(role: MemberRole): void; onRemove(): void }) {
  const { t } = useTranslation();
  const { member } = props;
  const role = memberRole(member.role);
  const name = memberName(member, t('settings.collaborators.username_unknown'));
  return (
    <li className="share-member" data-member-id={member.user_id}>
      <Avatar name={member.username ?? ''} url={member.avatar_url} size={40} />
      <span className="share-member-name">{name}</span>
      <Dropdown
        label={t(ROLE_LABEL_KEYS[role])}
        ariaLabel={t('settings.collaborators.role_change_aria')}
        maxHeight={200}
        className="share-role"
      >
        {(close) =>
          MEMBER_ROLES.map((option) => (
            <li key={option}>
              <button
                type="button"
                role="option"
                aria-selected={option === role}
                onClick={() => {
                  close();
                  props.onRole(option);
                }}
              >
                {t(ROLE_LABEL_KEYS[option])}
              </button>
            </li>
          ))
        }
      </Dropdown>
      <button
        type="button"
        className="share-remove"
        aria-label={t('settings.collaborators.remove_aria')}
        title={t('settings.collaborators.remove_aria')}
        onClick={props.onRemove}
      >
        <TrashIcon />
      </button>
    </li>
  );
}

export function CollaboratorsPane({
  cloud,
  projectId,
}: {
  cloud: SupabaseClient;
  projectId: string;
}) {
  const { t, i18n } = useTranslation();
  const userId = useSocial((s) => s.userId);
  const friendships = useSocial((s) => s.friendships);
  const presence = useSocial((s) => s.presenceProfiles);
  const members = useMembers((s) => (s.membersProjectId === projectId ? s.members : []));
  const loading = useMembers((s) => s.membersLoading);
  const error = useMembers((s) => s.membersError);
  const [friendId, setFriendId] = useState<string | null>(null);
  const [role, setRole] = useState<MemberRole>('viewer');
  const [inviting, setInviting] = useState(false);
  const [removing, setRemoving] = useState<Member | null>(null);
  const [banner, show] = useBanner();
  const [pickerKey, setPickerKey] = useState(0);

  useEffect(() => {
    if (!userId) return;
    void useSocial.getState().fetchFriendships(cloud, userId, { silent: true });
    void useMembers.getState().fetchMembers(cloud, projectId);
  }, [cloud, projectId, userId]);
  useEffect(() => () => useMembers.getState().clearMembers(), []);

  const choices = useMemo(() => {
    if (!userId) return [];
    const friends: FriendChoice[] = acceptedFriendships(friendships).map((f) => {
      const shown = displayedPeer(f.peer, presence);
      return { id: f.peer.id, username: shown.name, avatar_url: shown.avatar };
    });
    return invitableFriends(
      friends,
      members.map((m) => m.user_id),
      userId,
      i18n.language === 'es' ? 'es-ES' : 'en-US',
    );
  }, [friendships, presence, members, userId, i18n.language]);
  const chosen = choices.find((c) => c.id === friendId) ?? null;

  if (!userId)
    return <p className="social-status">{t('settings.collaborators.loading_session')}</p>;

  const invite = async () => {
    if (!chosen) {
      show('error', t('settings.collaborators.pick_friend'));
      return;
    }
    setInviting(true);
    const outcome = await useMembers.getState().addMember(cloud, projectId, chosen.id, role);
    setInviting(false);
    if (!outcome.ok) {
      show(
        'error',
        outcome.reason === 'already_member'
          ? t('settings.collaborators.err_already_member')
          : t('settings.collaborators.err_invite', { message: cloudErrorText(t, outcome.reason) }),
      );
      return;
    }
    show('ok', t('settings.collaborators.invite_ok'));
    setFriendId(null);
    setRole('viewer');
    setPickerKey((k) => k + 1);
  };

  const changeRole = async (member: Member, next: MemberRole) => {
    const failure = await useMembers.getState().updateMemberRole(cloud, member.id, next);
    if (failure !== null)
      show('error', t('settings.collaborators.err_role', { message: cloudErrorText(t, failure) }));
  };

  const confirmRemove = async () => {
    const member = removing;
    setRemoving(null);
    if (!member) return;
    const failure = await useMembers.getState().removeMember(cloud, member.id);
    if (failure !== null)
      show(
        'error',
        t('settings.collaborators.err_remove', { message: cloudErrorText(t, failure) }),
      );
  };

  return (
    <section className="settings-pane share-pane" aria-labelledby="settings-collaborators-title">
      <h3 id="settings-collaborators-title" className="settings-pane-title">
        {t('settings.collaborators_tab')}
      </h3>
      <p className="settings-pane-desc">{t('settings.collaborators.subtitle')}</p>
      {banner ? (
        <div
          className={`social-banner social-banner--${banner.tone}`}
          role={banner.tone === 'error' ? 'alert' : 'status'}
        >
          {banner.text}
        </div>
      ) : null}
      <div className="settings-card">
        <h4 className="settings-card-title">{t('settings.collaborators.add_heading')}</h4>
        <div className="share-invite">
          <div className="share-field">
            <span className="share-label">{t('settings.collaborators.friend_label')}</span>
            <Dropdown
              key={`friend-${pickerKey}`}
              className="share-friend"
              maxHeight={280}
              disabled={choices.length === 0}
              label={
                choices.length === 0 ? (
                  t('settings.collaborators.no_friends_to_invite')
                ) : chosen ? (
                  <span className="share-chosen">
                    <Avatar name={chosen.username} url={chosen.avatar_url} size={32} />
                    {chosen.username || chosen.id}
                  </span>
                ) : (
                  t('settings.collaborators.friend_placeholder')
                )
              }
            >
              {(close) =>
                choices.map((c) => (
                  <li key={c.id}>
                    <button
                      type="button"
                      role="option"
                      aria-selected={c.id === friendId}
                      onClick={() => {
                        setFriendId(c.id);
                        close();
                      }}
                    >
                      <Avatar name={c.username} url={c.avatar_url} size={32} />
                      <span>{c.username || c.id}</span>
                    </button>
                  </li>
                ))
              }
            </Dropdown>
          </div>
          <div className="share-field">
            <span className="share-label">{t('settings.collaborators.role_label')}</span>
            <Dropdown
              key={`role-${pickerKey}`}
              className="share-initial-role"
              maxHeight={200}
              label={t(ROLE_LABEL_KEYS[role])}
            >
              {(close) =>
                MEMBER_ROLES.map((option) => (
                  <li key={option}>
                    <button
                      type="button"
                      role="option"
                      aria-selected={option === role}
                      onClick={() => {
                        setRole(option);
                        close();
                      }}
                    >
                      {t(ROLE_LABEL_KEYS[option])}
                    </button>
                  </li>
                ))
              }
            </Dropdown>
          </div>
          <button
            type="button"
            className="share-invite-button"
            disabled={inviting}
            onClick={() => void invite()}
          >
            {inviting ? <span className="social-spinner" aria-hidden="true" /> : null}
            {t('settings.collaborators.invite_cta')}
          </button>
        </div>
      </div>
      <div className="settings-card">
        <h4 className="settings-card-title">{t('settings.collaborators.list_heading')}</h4>
        {error ? <p className="settings-error">{error}</p> : null}
        {loading && members.length === 0 ? (
          <p className="social-status">{t('settings.collaborators.loading_members')}</p>
        ) : members.length === 0 && !error ? (
          <p className="social-status">{t('settings.collaborators.empty_members')}</p>
        ) : (
          <ul className="share-members" data-testid="collaborator-members">
            {members.map((m) => (
              <MemberRow
                key={m.id}
                member={m}
                onRole={(next) => void changeRole(m, next)}
                onRemove={() => setRemoving(m)}
              />
            ))}
          </ul>
        )}
      </div>
      {removing ? (
        <ConfirmDialog
          title={t('settings.collaborators.remove_confirm_title', {
            name: memberName(removing, t('settings.collaborators.username_unknown')),
          })}
          message={t('settings.collaborators.remove_confirm_message')}
          confirmLabel={t('settings.collaborators.remove_confirm_cta')}
          zIndex={CONFIRM_LAYER}
          onConfirm={() => void confirmRemove()}
          onCancel={() => setRemoving(null)}
        />
      ) : null}
    </section>
  );
}
