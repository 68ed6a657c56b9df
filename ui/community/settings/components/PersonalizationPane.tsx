/**
 * Personalization: the header's style and edge, its labels, which tools the
 * navigation offers (synced to the account) and the social menu (this device
 * only).
 */
import { useTranslation } from 'react-i18next';
import type { SupabaseClient } from '../../../foundation/cloud';
import {
  CHROME_POSITIONS,
  MENU_ENTRIES,
  chooseChromeAppearance,
  chooseChromePosition,
  chooseNavLabelMode,
  toggleMenuEntry,
  useChromeLayout,
  useMenuPreferences,
  type MenuEntry,
  type Writer,
} from '../../../foundation/appearance';
import { useSocialMenuPreferences, type SocialMenuVisibility } from '../../dashboard/preferences';
import { subSectionAnchorId } from '../subsections';
import './appearancePanes.css';

const MENU_LABEL_KEYS: Record<MenuEntry, string> = {
  wiki: 'nav.wiki',
  esquema: 'nav.blueprint',
  timeline: 'nav.timeline',
  heightComparator: 'nav.more_height',
  nameGenerator: 'nav.more_names',
  pomodoro: 'nav.more_pomodoro',
  music: 'nav.more_music',
};

const SOCIAL_FLAGS: { flag: keyof SocialMenuVisibility; labelKey: string }[] = [
  { flag: 'dashboardSharedProjects', labelKey: 'settings.social_menu_shared_projects' },
  { flag: 'dashboardEvents', labelKey: 'settings.social_menu_events' },
  { flag: 'settingsSocialTab', labelKey: 'settings.social_menu_settings_social' },
  { flag: 'settingsCollaboratorsTab', labelKey: 'settings.social_menu_settings_collaborators' },
];

function Choice(props: { active: boolean; disabled?: boolean; onClick(): void; label: string }) {
  return (
    <button
      type="button"
      aria-pressed={props.active}
      disabled={props.disabled}
      className={props.active ? 'settings-button--active' : undefined}
      onClick={props.onClick}
    >
      {props.label}
    </button>
  );
}

export function PersonalizationPane({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  const { t } = useTranslation();
  const layout = useChromeLayout();
  const menu = useMenuPreferences((s) => s.visibility);
  const social = useSocialMenuPreferences((s) => s.visibility);
  const writer: Writer = { cloud, userId };
  const floating = layout.chromeAppearance === 'floating';
  const lateral = floating || layout.chromePosition === 'left' || layout.chromePosition === 'right';
  // Failures are logged by the save itself; the local choice stays either way.
  const run = (save: Promise<unknown>) => void save;

  return (
    <section className="settings-pane" aria-labelledby="settings-personalization-title">
      <h3 id="settings-personalization-title" className="settings-pane-title">
        {t('settings.personalization_tab')}
      </h3>
      <p className="settings-pane-desc">{t('settings.personalization_section_desc')}</p>

      <div className="settings-card">
        <h4
          id={subSectionAnchorId('personalization-chrome-appearance')}
          className="settings-card-title"
        >
          {t('settings.chrome_appearance_title')}
        </h4>
        <p className="settings-card-desc">{t('settings.chrome_appearance_desc')}</p>
        <div className="settings-choice-row">
          <Choice
            active={!floating}
            label={t('settings.chrome_appearance_fixed')}
            onClick={() => run(chooseChromeAppearance(writer, 'fixed'))}
          />
          <Choice
            active={floating}
            label={t('settings.chrome_appearance_floating')}
            onClick={() => run(chooseChromeAppearance(writer, 'floating'))}
          />
        </div>
        <h5 className="settings-subtitle">{t('settings.chrome_nav_labels_title')}</h5>
        {lateral ? (
          <p className="settings-hint">{t('settings.chrome_nav_labels_lateral_hint')}</p>
        ) : null}
        <div className="settings-choice-row">
          <Choice
            active={layout.navLabelMode === 'icons_hover'}
            label={t('settings.chrome_nav_labels_icons_hover')}
            onClick={() => run(chooseNavLabelMode(writer, 'icons_hover'))}
          />
          <Choice
            active={layout.navLabelMode === 'icons_labels'}
            label={t('settings.chrome_nav_labels_icons_labels')}
            onClick={() => run(chooseNavLabelMode(writer, 'icons_labels'))}
          />
        </div>
      </div>

      <div className="settings-card">
        <h4
          id={subSectionAnchorId('personalization-chrome-position')}
          className="settings-card-title"
        >
          {t('settings.chrome_position_title')}
        </h4>
        <p className="settings-card-desc">{t('settings.chrome_position_desc')}</p>
        <div
          className={`settings-choice-row ${floating ? 'settings-choice-row--inert' : ''}`}
          aria-disabled={floating}
        >
          {CHROME_POSITIONS.map((position) => (
            <Choice
              key={position}
              active={layout.chromePosition === position}
              disabled={floating}
              label={t(`settings.chrome_position_${position}`)}
              onClick={() => run(chooseChromePosition(writer, position))}
            />
          ))}
        </div>
        {floating ? (
          <p className="settings-hint">{t('settings.chrome_position_disabled_when_floating')}</p>
        ) : null}
      </div>

      <div className="settings-card">
        <h4
          id={subSectionAnchorId('personalization-menu-visibility')}
          className="settings-card-title"
        >
          {t('settings.menu_visibility_title')}
        </h4>
        <p className="settings-card-desc">{t('settings.menu_visibility_desc')}</p>
        <div className="settings-check-list">
          {MENU_ENTRIES.map((entry) => (
            <label key={entry} className="settings-check">
              <input
                type="checkbox"
                data-menu-entry={entry}
                checked={entry === 'timeline' ? false : menu[entry]}
                disabled={entry === 'timeline'}
                onChange={() => run(toggleMenuEntry(writer, entry))}
              />
              <span>{t(MENU_LABEL_KEYS[entry])}</span>
            </label>
          ))}
        </div>
      </div>

      <div className="settings-card">
        <h4 id={subSectionAnchorId('personalization-social-menu')} className="settings-card-title">
          {t('settings.social_menu_title')}
        </h4>
        <p className="settings-card-desc">{t('settings.social_menu_desc')}</p>
        <div className="settings-check-list">
          {SOCIAL_FLAGS.map(({ flag, labelKey }) => (
            <label key={flag} className="settings-check">
              <input
                type="checkbox"
                checked={social[flag]}
                onChange={() => useSocialMenuPreferences.getState().toggle(flag)}
              />
              <span>{t(labelKey)}</span>
            </label>
          ))}
        </div>
      </div>
    </section>
  );
}
