/** Discord activity preferences. */
export {
  useDiscordPresencePreferences,
  DISCORD_PRESENCE_KEY,
  DISCORD_PRESENCE_DEFAULTS,
  type DiscordPresencePreferences,
} from './preferences';
