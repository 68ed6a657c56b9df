/** Privacy: what others and other applications may learn about the writer. */
import { useTranslation } from 'react-i18next';
import { PRIVACY_SECTIONS } from '../privacySections';
import { subSectionAnchorId, subSectionsOf } from '../subsections';

export function PrivacyPane() {
  const { t } = useTranslation();
  // Drawn in the tab's sub-section order, so the pane and its navigation agree.
  const order = subSectionsOf('privacidad').map((s) => s.id);
  const sections = [...PRIVACY_SECTIONS].sort((a, b) => order.indexOf(a.id) - order.indexOf(b.id));
  return (
    <section className="settings-pane" aria-labelledby="settings-privacy-title">
      <h3 id="settings-privacy-title" className="settings-pane-title">
        {t('settings.privacy_tab')}
      </h3>
      {sections.map(({ id, titleKey, descKey, Body }) => (
        <div key={id} className="settings-card">
          <h4 id={subSectionAnchorId(id)} className="settings-card-title">
            {t(titleKey)}
          </h4>
          <p className="settings-card-desc">{t(descKey)}</p>
          <Body />
        </div>
      ))}
    </section>
  );
}
