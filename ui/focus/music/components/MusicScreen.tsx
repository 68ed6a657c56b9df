/** The music tab: the writer's playlists, the viewed playlist's tracks and the player bar. */
import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';
import type { TabScreenProps } from '../../../foundation/workspace/components/WorkspaceScreen';
import { ConfirmDialog, Modal } from '../../../foundation/dialogs';
import {
  createPlaylist,
  deletePlaylist,
  insertTrack,
  listPlaylists,
  renameLoadedPlaylist,
  UNTITLED_TRACK,
  type Playlist,
} from '../api';
import { parsePlaylistId, parseVideoId } from '../ids';
import { renameAfterSave, type RenameEdit } from '../rename';
import { videoServiceSettings } from '../settings';
import { fetchVideo } from '../youtube';
import { useMusic, useMusicStore } from './MusicProvider';
import './music.css';

const CONFIRM_Z = 120010;
const CREATE_Z = 120020;

function CreateDialog(props: {
  userId: string;
  cloud: TabScreenProps['cloud'];
  onClose(): void;
  onCreated(p: Playlist): void;
}) {
  const { t } = useTranslation();
  const titleId = useId();
  const [kind, setKind] = useState<'youtube' | 'custom'>('youtube');
  const [name, setName] = useState('');
  const [link, setLink] = useState('');
  const [saving, setSaving] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const finalName = name.trim() || t('music_player.default_playlist_name');
    let youtubeId: string | null = null;
    if (kind === 'youtube') {
      if (link.trim() === '') return window.alert(t('music_player.create_modal_err_missing_url'));
      youtubeId = parsePlaylistId(link);
      if (!youtubeId) return window.alert(t('music_player.err_invalid_url'));
    }
    setSaving(true);
    const answer = await createPlaylist(props.cloud, props.userId, finalName, youtubeId);
    setSaving(false);
    if (answer.error) return window.alert(t('music_player.err_save'));
    props.onCreated(answer.data);
  };

  return (
    <Modal
      labelledBy={titleId}
      onDismiss={() => !saving && props.onClose()}
      zIndex={CREATE_Z}
      maxWidth={460}
      className="music-create"
    >
      <form onSubmit={(e) => void submit(e)}>
        <h2 id={titleId} className="modal-title">
          {t('music_player.create_modal_title')}
        </h2>
        <p className="music-muted">{t('music_player.create_modal_subtitle')}</p>
        <label className="music-label">
          {t('music_player.label_name')}
          <input
            className="music-input"
            value={name}
            placeholder={t('music_player.name_ph')}
            autoFocus
            disabled={saving}
            maxLength={120}
            onChange={(e) => setName(e.target.value)}
          />
        </label>
        <div className="music-kind" role="radiogroup">
          {(['youtube', 'custom'] as const).map((k) => (
            <button
              key={k}
              type="button"
              role="radio"
              aria-checked={kind === k}
              className={`music-kind-option ${kind === k ? 'music-kind-option--on' : ''}`}
              disabled={saving}
              onClick={() => setKind(k)}
            >
              {t(
                k === 'youtube'
                  ? 'music_player.create_modal_type_youtube'
                  : 'music_player.create_modal_type_custom',
              )}
            </button>
          ))}
        </div>
        {kind === 'youtube' ? (
          <label className="music-label">
            {t('music_player.label_url')}
            <input
              type="text"
              inputMode="url"
              className="music-input"
              value={link}
              placeholder={t('music_player.url_ph')}
              disabled={saving}
              onChange={(e) => setLink(e.target.value)}
            />
          </label>
        ) : (
          <p className="music-muted">{t('music_player.create_modal_custom_hint')}</p>
        )}
        <div className="modal-actions">
          <button type="button" className="modal-button" disabled={saving} onClick={props.onClose}>
            {t('music_player.cancel')}
          </button>
          <button type="submit" className="modal-button modal-button--primary" disabled={saving}>
            {saving ? t('music_player.saving') : t('music_player.save')}
          </button>
        </div>
      </form>
    </Modal>
  );
}

function AddTrackRow({ cloud, playlist }: { cloud: TabScreenProps['cloud']; playlist: Playlist }) {
  const { t } = useTranslation();
  const store = useMusicStore();
  const [link, setLink] = useState('');
  const [adding, setAdding] = useState(false);
  const add = async (event: FormEvent) => {
    event.preventDefault();
    const videoId = parseVideoId(link);
    if (!videoId) return window.alert('Enlace de YouTube inválido');
    const settings = videoServiceSettings();
    if (settings.key === '') return window.alert(t('music_player.err_api_key'));
    setAdding(true);
    try {
      const video = await fetchVideo(settings, videoId);
      const answer = await insertTrack(cloud, {
        playlist_id: playlist.id,
        video_id: videoId,
        title: video.title.trim() || UNTITLED_TRACK,
        channel_title: video.channelTitle,
        thumbnail_url: video.thumbnailUrl,
      });
      if (answer.error) throw new Error(answer.error.message);
      setLink('');
      void store.getState().refreshViewed();
    } catch (error) {
      window.alert((error instanceof Error && error.message) || 'No se pudo añadir la pista');
    } finally {
      setAdding(false);
    }
  };
  return (
    <form className="music-add-track" onSubmit={(e) => void add(e)}>
      <label className="music-label">
        {t('music_player.custom_add_track_label')}
        <input
          type="text"
          inputMode="url"
          className="music-input"
          value={link}
          placeholder={t('music_player.custom_add_track_placeholder')}
          disabled={adding}
          onChange={(e) => setLink(e.target.value)}
        />
      </label>
      <button type="submit" className="modal-button modal-button--primary" disabled={adding}>
        {adding
          ? t('music_player.custom_add_track_button_loading')
          : t('music_player.custom_add_track_button')}
      </button>
    </form>
  );
}

function TrackList({ cloud }: { cloud: TabScreenProps['cloud'] }) {
  const { t } = useTranslation();
  const store = useMusicStore();
  const viewed = useMusic((s) => s.viewedPlaylist)!;
  const tracks = useMusic((s) => s.viewedTracks);
  const loading = useMusic((s) => s.loadingTracks);
  const error = useMusic((s) => s.tracksError);
  const playingId = useMusic((s) => s.playingPlaylist?.id ?? null);
  const index = useMusic((s) => s.currentTrackIndex);
  const custom = viewed.youtube_playlist_id === null;
  let body;
  if (loading) body = <p className="music-muted">{t('music_player.loading_tracks')}</p>;
  else if (error)
    body = <p className="music-warning">{'key' in error ? t(error.key) : error.message}</p>;
  else if (tracks.length === 0)
    body = (
      <p className="music-muted">
        {t(
          custom ? 'music_player.custom_empty_playlist_hint' : 'music_player.no_tracks_in_playlist',
        )}
      </p>
    );
  else
    body = (
      <ol className="music-tracks" aria-label={t('music_player.track_list_aria')}>
        {tracks.map((track, i) => {
          const playing = playingId === viewed.id && index === i;
          return (
            <li key={`${track.id}-${i}`}>
              <button
                type="button"
                className={`music-track ${playing ? 'music-track--playing' : ''}`}
                disabled={!track.videoId}
                onClick={() => store.getState().playViewedFrom(i)}
              >
                {playing ? (
                  <span className="music-bars" aria-hidden="true">
                    <i />
                    <i />
                    <i />
                  </span>
                ) : (
                  <span className="music-play-icon" aria-hidden="true">
                    ▶
                  </span>
                )}
                <span className="music-track-text">
                  <span className="music-track-title">{track.title || '—'}</span>
                  <span className="music-track-channel">{track.channelTitle}</span>
                </span>
              </button>
            </li>
          );
        })}
      </ol>
    );
  return (
    <>
      <h2 className="music-heading">{viewed.name}</h2>
      {custom ? <AddTrackRow cloud={cloud} playlist={viewed} /> : null}
      {body}
    </>
  );
}

function PlayerBar() {
  const { t } = useTranslation();
  const store = useMusicStore();
  const track = useMusic((s) => s.playingTracks[s.currentTrackIndex] ?? null);
  const wanted = useMusic((s) => s.playingUi);
  const volume = useMusic((s) => s.volume);
  if (!track?.videoId) return null;
  return (
    <div className="music-bar" role="region" aria-label={t('music_player.controls_aria')}>
      {track.thumbnailUrl ? (
        <img className="music-thumb" src={track.thumbnailUrl} alt="" />
      ) : (
        <span className="music-thumb music-thumb--empty" aria-hidden="true">
          ♪
        </span>
      )}
      <span className="music-now">
        <span className="music-track-title" data-testid="music-now-title">
          {track.title || '—'}
        </span>
        <span className="music-track-channel">{track.channelTitle}</span>
      </span>
      <span className="music-buttons">
        <button
          type="button"
          aria-label={t('music_player.prev')}
          onClick={() => store.getState().previous()}
        >
          ⏮
        </button>
        <button
          type="button"
          className="music-toggle"
          aria-label={wanted ? t('music_player.pause') : t('music_player.play')}
          onClick={() => store.getState().toggle()}
        >
          {wanted ? '❚❚' : '▶'}
        </button>
        <button
          type="button"
          aria-label={t('music_player.next')}
          onClick={() => store.getState().next()}
        >
          ⏭
        </button>
      </span>
      <label className="music-volume">
        <span aria-hidden="true">🔊</span>
        <input
          type="range"
          min={0}
          max={1}
          step={0.01}
          value={volume}
          aria-label={t('music_player.volume')}
          onChange={(e) => store.getState().setVolume(Number(e.target.value))}
        />
        <span className="music-volume-value">{Math.round(volume * 100)}%</span>
      </label>
    </div>
  );
}

export function MusicScreen({ cloud, userId }: TabScreenProps) {
  const { t } = useTranslation();
  const store = useMusicStore();
  const [playlists, setPlaylists] = useState<Playlist[]>([]);
  const [loading, setLoading] = useState(true);
  const [creating, setCreating] = useState(false);
  const [renaming, setRenaming] = useState<RenameEdit | null>(null);
  // The field as it is when a rename answers, not as it was when it left.
  const renamingNow = useRef(renaming);
  renamingNow.current = renaming;
  const [notice, setNotice] = useState('');
  const [deleting, setDeleting] = useState<Playlist | null>(null);
  const viewed = useMusic((s) => s.viewedPlaylist);
  const playing = useMusic((s) => s.playingPlaylist);

  useEffect(() => {
    let live = true;
    void listPlaylists(cloud, userId).then((answer) => {
      if (!live) return;
      if (answer.error)
        console.warn('[music] no se pudo cargar las playlists:', answer.error.message);
      const list = answer.data ?? [];
      setPlaylists(list);
      setLoading(false);
      store.getState().reconcile(list);
    });
    return () => {
      live = false;
    };
  }, [cloud, userId, store]);

  const saveRename = async () => {
    const sentFrom = renaming;
    if (!sentFrom) return;
    const name = sentFrom.name.trim();
    if (name === '') return;
    setNotice('');
    const result = await renameLoadedPlaylist(cloud, sentFrom.base, name);
    const after = renameAfterSave(sentFrom, name, renamingNow.current, result);
    const stored = after.stored;
    if (stored) {
      setPlaylists((list) => list.map((p) => (p.id === stored.id ? stored : p)));
      store.getState().patchName(stored.id, stored.name);
    }
    if (after.removed) {
      // Deleted in another window: it leaves this list too, and is not made again.
      setPlaylists((list) => list.filter((p) => p.id !== sentFrom.id));
      const s = store.getState();
      if (s.viewedPlaylist?.id === sentFrom.id || s.playingPlaylist?.id === sentFrom.id)
        s.clearPlayback();
    }
    setRenaming(after.editing);
    if (after.notice === 'changed')
      setNotice(t('music_player.rename_changed_elsewhere', { name: stored?.name ?? '' }));
    else if (after.notice === 'gone') setNotice(t('music_player.rename_gone'));
    else if (after.notice === 'failed') setNotice(t('music_player.err_rename_playlist'));
  };

  const confirmDelete = async (target: Playlist) => {
    setDeleting(null);
    const answer = await deletePlaylist(cloud, target.id, userId);
    if (answer.error) return window.alert(t('music_player.err_delete'));
    setPlaylists((list) => list.filter((p) => p.id !== target.id));
    const s = store.getState();
    if (s.viewedPlaylist?.id === target.id || s.playingPlaylist?.id === target.id)
      s.clearPlayback();
    if (renaming?.id === target.id) setRenaming(null);
  };

  return (
    <section className="music-screen" data-tab-panel="music">
      <aside className="music-sidebar" aria-label={t('music_player.sidebar_aria')}>
        <h3 className="music-side-heading">♪ {t('music_player.add_heading')}</h3>
        <button
          type="button"
          className="modal-button modal-button--primary"
          onClick={() => setCreating(true)}
        >
          {t('music_player.create_playlist_btn')}
        </button>
        <h3 className="music-side-heading">{t('music_player.list_heading')}</h3>
        {notice ? (
          <p className="music-warning" role="alert">
            {notice}
          </p>
        ) : null}
        {loading ? (
          <p className="music-muted">{t('music_player.loading')}</p>
        ) : playlists.length === 0 ? (
          <p className="music-muted">{t('music_player.no_playlists')}</p>
        ) : (
          <ul className="music-playlists">
            {playlists.map((p) => (
              <li
                key={p.id}
                className={`music-playlist ${viewed?.id === p.id ? 'music-playlist--viewed' : ''} ${playing?.id === p.id ? 'music-playlist--playing' : ''}`}
              >
                {renaming?.id === p.id ? (
                  <form
                    className="music-rename"
                    onSubmit={(e) => {
                      e.preventDefault();
                      void saveRename();
                    }}
                  >
                    <input
                      className="music-input"
                      autoFocus
                      value={renaming.name}
                      onKeyDown={(e) => e.key === 'Escape' && setRenaming(null)}
                      onChange={(e) =>
                        setRenaming({ id: p.id, name: e.target.value, base: renaming.base })
                      }
                    />
                    <button type="submit" aria-label={t('music_player.save_name')}>
                      ✓
                    </button>
                  </form>
                ) : (
                  <>
                    <button
                      type="button"
                      className="music-playlist-name"
                      onClick={() => store.getState().selectViewed(p)}
                    >
                      {p.name}
                    </button>
                    <button
                      type="button"
                      aria-label={t('music_player.edit_playlist_aria', { name: p.name })}
                      onClick={() => setRenaming({ id: p.id, name: p.name, base: p })}
                    >
                      ✎
                    </button>
                    <button
                      type="button"
                      aria-label={t('music_player.delete_aria', { name: p.name })}
                      onClick={() => setDeleting(p)}
                    >
                      🗑
                    </button>
                  </>
                )}
              </li>
            ))}
          </ul>
        )}
      </aside>
      <div className="music-centre">
        <div className="music-centre-body">
          {viewed ? (
            <TrackList cloud={cloud} />
          ) : (
            <div className="music-empty">
              <span className="music-empty-icon" aria-hidden="true">
                ♪
              </span>
              <h2 className="music-heading">{t('music_player.empty_title')}</h2>
              <p className="music-muted">{t('music_player.empty_hint')}</p>
            </div>
          )}
        </div>
        {viewed ? <PlayerBar /> : null}
      </div>
      {creating ? (
        <CreateDialog
          userId={userId}
          cloud={cloud}
          onClose={() => setCreating(false)}
          onCreated={(p) => {
            setPlaylists((list) => [p, ...list.filter((x) => x.id !== p.id)]);
            store.getState().selectViewed(p);
            setCreating(false);
          }}
        />
      ) : null}
      {deleting ? (
        <ConfirmDialog
          title={t('music_player.delete_modal_title')}
          message={t('music_player.confirm_delete', { name: deleting.name })}
          confirmLabel={t('music_player.delete')}
          zIndex={CONFIRM_Z}
          onCancel={() => setDeleting(null)}
          onConfirm={() => void confirmDelete(deleting)}
        />
      ) : null}
    </section>
  );
}
