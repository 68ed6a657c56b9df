/** The language control of the settings' general pane. */
import { useTranslation } from 'react-i18next';
import { cloudClient } from '../../cloud';
import { chooseLanguage } from '../language';

export function LanguageSelect({ userId }: { userId: string | null }) {
  const { t, i18n } = useTranslation();
  const current = i18n.language === 'en' ? 'en' : 'es';
  return (
    <div className="language-setting">
      <label htmlFor="nerith-language-select" className="language-setting-label">
        {t('settings.language_label')}
      </label>
      <p className="language-setting-desc">{t('settings.language_desc')}</p>
      <select
        id="nerith-language-select"
        value={current}
        onChange={(e) =>
          void chooseLanguage(e.target.value === 'es' ? 'es' : 'en', cloudClient(), userId)
        }
      >
        <option value="es">{t('settings.lang_option_es')}</option>
        <option value="en">{t('settings.lang_option_en')}</option>
      </select>
    </div>
  );
}
