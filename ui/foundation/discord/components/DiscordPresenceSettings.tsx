/**
 * The three Discord switches with the note that explains when they cannot
 * apply. The surrounding pane gives the block its heading.
 */
import { useTranslation } from 'react-i18next';
import { isInsideHost } from '../../host';
import { useDiscordPresencePreferences, type DiscordPresencePreferences } from '../preferences';
import { discordAppId } from '../presence';
import './discord.css';

interface SwitchRow {
  field: keyof DiscordPresencePreferences;
  labelKey: string;
  descKey: string;
  /** Follows the main switch: meaningless while the activity is off. */
  dependent: boolean;
}

const ROWS: readonly SwitchRow[] = [
  {
    field: 'activityEnabled',
    labelKey: 'settings.connections.discord_presence_enabled_label',
    descKey: 'settings.connections.discord_presence_enabled_desc',
    dependent: false,
  },
  {
    field: 'showProjectName',
    labelKey: 'settings.connections.discord_presence_project_label',
    descKey: 'settings.connections.discord_presence_project_desc',
    dependent: true,
  },
  {
    field: 'showActiveTab',
    labelKey: 'settings.connections.discord_presence_tab_label',
    descKey: 'settings.connections.discord_presence_tab_desc',
    dependent: true,
  },
];

export function DiscordPresenceSettings({ appId = discordAppId() }: { appId?: string }) {
  const { t } = useTranslation();
  const preferences = useDiscordPresencePreferences();
  const inHost = isInsideHost();
  const note = !inHost
    ? t('settings.connections.discord_presence_desktop_only')
    : appId.trim() === ''
      ? t('settings.connections.discord_presence_not_configured')
      : null;
  return (
    <div className="settings-discord">
      {note ? <p className="settings-hint">{note}</p> : null}
      {ROWS.map((row) => {
        const disabled = !inHost || (row.dependent && !preferences.activityEnabled);
        const id = `settings-discord-${row.field}`;
        return (
          <div key={row.field} className={`settings-switch-row ${disabled ? 'is-disabled' : ''}`}>
            <label className="settings-switch" htmlFor={id}>
              <input
                id={id}
                type="checkbox"
                role="switch"
                checked={preferences[row.field]}
                aria-checked={preferences[row.field]}
                aria-describedby={`${id}-desc`}
                disabled={disabled}
                onChange={(e) => preferences.setPreference(row.field, e.target.checked)}
              />
              <span>{t(row.labelKey)}</span>
            </label>
            <p id={`${id}-desc`} className="settings-card-desc">
              {t(row.descKey)}
            </p>
          </div>
        );
      })}
    </div>
  );
}
