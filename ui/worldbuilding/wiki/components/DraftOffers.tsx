/** Entries written on this device that never reached the cloud, offered back on return. */
import { useTranslation } from 'react-i18next';
import { WIKI_CATEGORIES } from '../records/categories';
import { useWikiScreen } from '../store';

export function DraftOffers(props: { readOnly: boolean }) {
  const { t } = useTranslation();
  const offers = useWikiScreen((s) => s.offers);
  const editing = useWikiScreen((s) => s.editing);
  if (props.readOnly || offers.length === 0) return null;
  const [offer] = offers;
  if (!offer) return null;
  const { draft } = offer;
  const name =
    draft.form.texts[WIKI_CATEGORIES[draft.category].nameColumn]?.trim() ||
    t('wiki.common.draft_unnamed');
  return (
    <div className="wiki-draft-offer" role="status" data-draft={offer.id}>
      <span>
        {t('wiki.common.draft_found', {
          name,
          category: t(`wiki.categories.${draft.category}`),
        })}
      </span>
      <button
        type="button"
        className="wiki-button wiki-button--primary"
        // Opening it would replace the form being edited.
        disabled={editing}
        title={editing ? t('wiki.common.draft_finish_first') : undefined}
        onClick={() => useWikiScreen.getState().restoreDraft(offer.id)}
      >
        {t('wiki.common.draft_restore')}
      </button>
      <button
        type="button"
        className="wiki-button"
        onClick={() => useWikiScreen.getState().dropDraft(offer.id)}
      >
        {t('wiki.common.discard')}
      </button>
    </div>
  );
}
