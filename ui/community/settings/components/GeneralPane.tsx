/** General preferences: language, notification sound, desktop window size. */
import { useTranslation } from 'react-i18next';
import {
  WINDOW_PRESETS,
  WINDOW_PRESET_LABEL_KEYS,
  chooseWindowPreset,
  isInsideHost,
  normalizeWindowPreset,
  useWindowPreferences,
} from '../../../foundation/host';
import { LanguageSelect } from '../../../foundation/i18n/components/LanguageSelect';
import { useNotificationPreferences } from '../preferences';

export function GeneralPane({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const soundOn = useNotificationPreferences((s) => s.notificationSoundsEnabled);
  const preset = useWindowPreferences((s) => s.windowPreset);
  // Resizing only means something for the desktop window; in a browser tab the
  // choice would be stored but never applied, so it is not offered.
  const inHost = isInsideHost();
  return (
    <section className="settings-pane" aria-labelledby="settings-general-title">
      <h3 id="settings-general-title" className="settings-pane-title">
        {t('settings.general')}
      </h3>
      <p className="settings-pane-desc">{t('settings.general_section_desc')}</p>

      <div className="settings-card">
        <LanguageSelect userId={userId} />
      </div>

      <div className="settings-card">
        <h4 className="settings-card-title">{t('settings.notifications_title')}</h4>
        <p className="settings-card-desc">{t('settings.notifications_desc')}</p>
        <label className="settings-switch">
          <input
            type="checkbox"
            role="switch"
            checked={soundOn}
            aria-checked={soundOn}
            onChange={() => useNotificationPreferences.getState().toggleNotificationSounds()}
          />
          <span>{t('settings.notifications_sound_label')}</span>
        </label>
      </div>

      <div className="settings-card">
        <label htmlFor="settings-window-size" className="settings-card-title">
          {t('settings.window_size_title')}
        </label>
        <p className="settings-card-desc">{t('settings.window_size_desc')}</p>
        <select
          id="settings-window-size"
          value={preset}
          disabled={!inHost}
          onChange={(e) => void chooseWindowPreset(normalizeWindowPreset(e.target.value))}
        >
          {WINDOW_PRESETS.map((p) => (
            <option key={p} value={p}>
              {t(WINDOW_PRESET_LABEL_KEYS[p])}
            </option>
          ))}
        </select>
        {inHost ? null : <p className="settings-hint">{t('settings.window_size_web_hint')}</p>}
      </div>
    </section>
  );
}
