/** Appearance: the seven themes and the logo variant the application icon shows. */
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import {
  LOGO_VARIANTS,
  chooseLogoVariant,
  logoImageUrl,
  useLogoVariant,
} from '../../../foundation/brand';
import { THEME_IDS, chooseTheme, useThemeStore } from '../../../foundation/theme';
import { ThemeCardIcon } from './ThemeCardIcon';
import './appearancePanes.css';

export function AppearancePane({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  const { t } = useTranslation();
  const theme = useThemeStore((s) => s.theme);
  const variant = useLogoVariant((s) => s.variant);
  const saving = useLogoVariant((s) => s.saving);
  const saveFailed = useLogoVariant((s) => s.saveFailed);

  return (
    <section className="settings-pane" aria-labelledby="settings-appearance-title">
      <h3 id="settings-appearance-title" className="settings-pane-title">
        {t('settings.themes_appearance')}
      </h3>
      <p className="settings-pane-desc">{t('settings.themes_desc')}</p>
      <div className="settings-theme-grid" role="group" aria-label={t('settings.themes_aria')}>
        {THEME_IDS.map((id) => (
          <button
            key={id}
            type="button"
            data-theme-card={id}
            aria-pressed={id === theme}
            className={`settings-theme-card settings-theme-card--${id} ${
              id === theme ? 'settings-theme-card--active' : ''
            }`}
            onClick={() => void chooseTheme(id, cloud, userId)}
          >
            <ThemeCardIcon theme={id} />
            <span>{t(`settings.theme_${id}`)}</span>
          </button>
        ))}
      </div>

      <div className="settings-card settings-logo-card">
        <h4 className="settings-card-title">{t('settings.app_logo_title')}</h4>
        <p className="settings-card-desc">{t('settings.app_logo_desc')}</p>
        <div className="settings-logo-row" aria-busy={saving}>
          {LOGO_VARIANTS.map((v) => (
            <button
              key={v}
              type="button"
              data-logo-variant={v}
              className={`settings-logo-tile settings-logo-tile--${v}`}
              aria-pressed={v === variant}
              aria-label={t(`settings.app_logo_${v}`)}
              title={t(`settings.app_logo_${v}`)}
              disabled={saving}
              onClick={() => void chooseLogoVariant(cloud, userId, v)}
            >
              <img src={logoImageUrl(v)} width={56} height={56} alt="" draggable={false} />
            </button>
          ))}
          {saving ? (
            <span
              className="settings-spinner"
              role="status"
              aria-label={t('settings.app_logo_saving')}
            />
          ) : null}
        </div>
        {saveFailed ? (
          <p className="settings-error" role="alert">
            {t('settings.app_logo_error')}
          </p>
        ) : null}
        <button
          type="button"
          className="settings-logo-reset"
          disabled={saving || variant === 'normal'}
          onClick={() => void chooseLogoVariant(cloud, userId, 'normal')}
        >
          {t('settings.app_logo_reset')}
        </button>
      </div>
    </section>
  );
}
