/** A playlist card: plays the playlist in the workspace's music player. */
import { memo, useContext } from 'react';
import { useTranslation } from 'react-i18next';
import type { NodeProps } from '@xyflow/react';
import { useMusicStore } from '../../../../focus/music';
import { textOf } from '../../model/data';
import type { BoardNode } from '../../model/types';
import { useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';
import { MusicAvailable } from './musicAvailable';

function PlayButton(props: { data: BoardNode['data'] }) {
  const { t } = useTranslation();
  const music = useMusicStore();
  const play = () => {
    const youtube = textOf(props.data.youtubePlaylistId).trim();
    void music.getState().playPlaylist({
      id: textOf(props.data.playlistId),
      user_id: textOf(props.data.userId),
      name: textOf(props.data.name),
      youtube_playlist_id: youtube === '' ? null : youtube,
      created_at: '',
    });
  };
  return (
    <button
      type="button"
      className="bp-playlist-play nodrag"
      aria-label={t('wiki.blueprint.playlist_play')}
      title={t('wiki.blueprint.playlist_play')}
      onClick={play}
    >
      ▶
    </button>
  );
}

export const PlaylistNode = memo(function PlaylistNode({ data }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const readOnly = useReadOnly();
  const withMusic = useContext(MusicAvailable);
  return (
    <div className="bp-playlist">
      <CardHandles hidden={readOnly} />
      <span className="bp-playlist-icon" aria-hidden="true">
        ♫
      </span>
      <span className="bp-playlist-name">
        {textOf(data.name) || t('wiki.blueprint.playlist_default')}
      </span>
      {withMusic && <PlayButton data={data} />}
    </div>
  );
});
