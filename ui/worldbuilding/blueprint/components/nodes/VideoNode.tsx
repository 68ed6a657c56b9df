/** A video: a pasted link or id becomes the service's embedded player. */
import { memo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { videoServiceSettings } from '../../../../focus/music/settings';
import { MIN_SIZE } from '../../model/kinds';
import type { BoardNode } from '../../model/types';
import { storedVideoId, videoIdOf } from '../../model/video';
import { useBoardContext, useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';

/** The player page for an id, on the same host that serves the player script. */
export function embedAddress(videoId: string): string {
  let origin = 'https://www.youtube.com';
  try {
    origin = new URL(videoServiceSettings().playerScript).origin;
  } catch {
    /* the default service */
  }
  return `${origin}/embed/${encodeURIComponent(videoId)}`;
}

export const VideoNode = memo(function VideoNode({ id, data, selected }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const { store } = useBoardContext();
  const readOnly = useReadOnly();
  const [text, setText] = useState('');
  const videoId = storedVideoId(data.videoId);
  const typed = videoIdOf(text);
  const min = MIN_SIZE.youtubeNode!;
  const apply = () => typed && store.getState().updateData(id, { videoId: typed });
  return (
    <div className="bp-video">
      <NodeResizer isVisible={!readOnly && selected} minWidth={min.width} minHeight={min.height} />
      <CardHandles near={30} far={70} hidden={readOnly} />
      {videoId ? (
        <iframe
          className="bp-video-player nodrag"
          src={embedAddress(videoId)}
          title={videoId}
          allow="autoplay; encrypted-media; picture-in-picture"
          allowFullScreen
        />
      ) : (
        <div className="bp-video-empty nodrag">
          <input
            className="bp-field"
            value={text}
            placeholder={t('wiki.blueprint.youtube_url_ph')}
            disabled={readOnly}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && apply()}
          />
          <button
            type="button"
            className="bp-small-button"
            disabled={readOnly || !typed}
            onClick={apply}
          >
            {t('wiki.blueprint.youtube_accept')}
          </button>
        </div>
      )}
    </div>
  );
});
