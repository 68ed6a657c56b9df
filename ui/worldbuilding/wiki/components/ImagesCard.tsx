/** While editing a picture category: the frame's shape, the file, the crop and removal. */
import { useId } from 'react';
import { useTranslation } from 'react-i18next';
import type { ImagesCardTexts } from '../fields';
import { WIKI_IMAGE_MAX_BYTES } from '../records/images';
import type { ImageShape } from '../records/types';
import { useWikiScreen } from '../store';

export function ImagesCard(props: { texts: ImagesCardTexts; hasShape: boolean }) {
  const { t } = useTranslation();
  const id = useId();
  const crop = useWikiScreen((s) => s.form.crop);
  const shape = useWikiScreen((s) => s.form.shape);
  const setCrop = useWikiScreen((s) => s.setCrop);
  const setShape = useWikiScreen((s) => s.setShape);
  const chooseImage = useWikiScreen((s) => s.chooseImage);
  const removeImage = useWikiScreen((s) => s.removeImage);
  const shapes: ImageShape[] = ['square', 'round'];

  return (
    <section className="wiki-card wiki-images-card">
      <h3 className="wiki-card-heading">{t(props.texts.sectionKey)}</h3>
      {props.hasShape ? (
        <div className="wiki-field">
          <span className="wiki-field-label">{t('wiki.common.label_image_shape')}</span>
          <div
            className="wiki-pills"
            role="radiogroup"
            aria-label={t('wiki.common.label_image_shape')}
          >
            {shapes.map((option) => (
              <button
                key={option}
                type="button"
                role="radio"
                aria-checked={shape === option}
                className={`wiki-pill${shape === option ? ' wiki-pill--on' : ''}`}
                onClick={() => setShape(option)}
              >
                {t(`wiki.common.image_shape_${option}`)}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <label className="wiki-field" htmlFor={`${id}-file`}>
        <span className="wiki-field-label">{t(props.texts.imageKey)}</span>
        <input
          id={`${id}-file`}
          type="file"
          accept="image/*"
          className="wiki-file-input"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = '';
            if (!file) return;
            const problem = chooseImage(file);
            if (problem === 'not_image') window.alert(t('wiki.common.err_not_image'));
            else if (problem === 'too_large') {
              window.alert(
                t('wiki.common.err_image_too_large', { size: WIKI_IMAGE_MAX_BYTES / 1024 / 1024 }),
              );
            }
          }}
        />
      </label>
      <label className="wiki-field" htmlFor={`${id}-crop`}>
        <span className="wiki-field-label">
          {t(props.texts.cropKey)} <span className="wiki-crop-value">{crop}%</span>
        </span>
        <input
          id={`${id}-crop`}
          type="range"
          min={0}
          max={100}
          value={crop}
          onChange={(event) => setCrop(Number(event.target.value))}
        />
      </label>
      <button type="button" className="wiki-link-button wiki-remove-image" onClick={removeImage}>
        {t(props.texts.removeKey)}
      </button>
    </section>
  );
}
