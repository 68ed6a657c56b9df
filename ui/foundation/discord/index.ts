/** Discord activity: what the writer's Discord profile shows while the desktop app runs. */
export {
  useDiscordPresencePreferences,
  DISCORD_PRESENCE_KEY,
  DISCORD_PRESENCE_DEFAULTS,
  type DiscordPresencePreferences,
} from './preferences';
export { composePresence, type DiscordActivity, type PresenceInputs } from './composition';
export {
  publishDiscordActivity,
  clearDiscordActivity,
  discordAppId,
  isDiscordPresenceAvailable,
} from './presence';
export { useDiscordPresence } from './useDiscordPresence';
export { DiscordPresenceSettings } from './components/DiscordPresenceSettings';
