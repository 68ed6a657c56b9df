/** A picture: pasted as an address or uploaded into the project's board folder. */
import { memo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { NodeResizer, type NodeProps } from '@xyflow/react';
import { safeImageUrl } from '../../model/data';
import { MIN_SIZE } from '../../model/kinds';
import type { BoardNode } from '../../model/types';
import { uploadBoardPicture } from '../../pictures';
import { useBoardContext, useReadOnly } from '../boardContext';
import { CardHandles } from './Handles';

export const ImageNode = memo(function ImageNode({ id, data, selected }: NodeProps<BoardNode>) {
  const { t } = useTranslation();
  const { store, cloud, projectId } = useBoardContext();
  const readOnly = useReadOnly();
  const [address, setAddress] = useState('');
  const [uploading, setUploading] = useState(false);
  const [error, setError] = useState('');
  const file = useRef<HTMLInputElement>(null);
  const image = safeImageUrl(data.imageUrl);
  const min = MIN_SIZE.imageNode!;

  const apply = () => {
    const url = safeImageUrl(address);
    if (!url) return;
    setError('');
    store.getState().updateData(id, { imageUrl: url });
  };

  const upload = async (chosen: File | undefined) => {
    if (!chosen || !cloud) return;
    if (!chosen.type.startsWith('image/')) {
      setError(t('wiki.blueprint.image_err_file_type'));
      return;
    }
    setUploading(true);
    setError('');
    const answer = await uploadBoardPicture(cloud, projectId, id, chosen);
    setUploading(false);
    if (answer.url) store.getState().updateData(id, { imageUrl: answer.url });
    else setError(answer.error || t('wiki.blueprint.image_err_upload'));
  };

  return (
    <div className="bp-image">
      <NodeResizer isVisible={!readOnly && selected} minWidth={min.width} minHeight={min.height} />
      <CardHandles near={30} far={70} hidden={readOnly} />
      {image ? (
        <img className="bp-image-picture" src={image} alt="" draggable={false} />
      ) : (
        <div className="bp-image-empty nodrag">
          <input
            className="bp-field"
            value={address}
            placeholder={t('wiki.blueprint.image_url_ph')}
            disabled={readOnly}
            onChange={(e) => setAddress(e.target.value)}
            onKeyDown={(e) => e.key === 'Enter' && apply()}
          />
          <button
            type="button"
            className="bp-small-button"
            disabled={readOnly || address.trim() === ''}
            onClick={apply}
          >
            {t('wiki.blueprint.image_accept_url')}
          </button>
          <button
            type="button"
            className="bp-small-button"
            disabled={readOnly || uploading || !projectId || !cloud}
            onClick={() => file.current?.click()}
          >
            {uploading
              ? t('wiki.blueprint.image_uploading')
              : t('wiki.blueprint.image_upload_from_pc')}
          </button>
          <input
            ref={file}
            type="file"
            accept="image/*"
            hidden
            onChange={(e) => {
              void upload(e.target.files?.[0]);
              e.target.value = '';
            }}
          />
          {error && <p className="bp-error-small">{error}</p>}
        </div>
      )}
    </div>
  );
});
