/**
 * The page's side of the host's Discord connection: connect once per page,
 * publish, clear. Failures are logged and never reach the writer; the next
 * publish simply tries again.
 */
import { invokeHost, isInsideHost } from '../host';
import { LARGE_IMAGE_KEY, type DiscordActivity } from './composition';

/** The Discord application id of this build; empty when not configured. */
export function discordAppId(): string {
  return (import.meta.env.NERITH_DISCORD_APP_ID ?? '').trim();
}

/** Inside the desktop host, with an application id to connect under. */
export function isDiscordPresenceAvailable(appId: string = discordAppId()): boolean {
  return appId.trim() !== '' && isInsideHost();
}

/** The connect under way or done for this page; forgotten when it fails or on a clear. */
let connecting: Promise<void> | null = null;
/**
 * Bumped by every clear. A publish that was waiting for the connect when the
 * writer switched the activity off must not put it back afterwards.
 */
let generation = 0;

function connectOnce(clientId: string): Promise<void> {
  if (connecting === null) {
    const attempt = invokeHost('discord_presence_connect', { clientId });
    connecting = attempt;
    attempt.catch(() => {
      if (connecting === attempt) connecting = null;
    });
  }
  return connecting;
}

/** Publishes `activity` under this build's application id. */
export async function publishDiscordActivity(
  activity: DiscordActivity,
  appId: string = discordAppId(),
): Promise<void> {
  const clientId = appId.trim();
  if (!isDiscordPresenceAvailable(clientId)) return;
  const mine = generation;
  try {
    await connectOnce(clientId);
    if (mine !== generation) return;
    await invokeHost('discord_presence_set_activity', {
      clientId,
      activity: { ...activity, largeImage: activity.largeImage ?? LARGE_IMAGE_KEY },
    });
  } catch (error) {
    console.warn('[discord-presence] no se pudo actualizar la actividad:', error);
  }
}

/** Clears the activity and closes the host's connection. */
export async function clearDiscordActivity(appId: string = discordAppId()): Promise<void> {
  generation += 1;
  connecting = null;
  if (!isDiscordPresenceAvailable(appId)) return;
  try {
    await invokeHost('discord_presence_clear');
  } catch (error) {
    console.warn('[discord-presence] no se pudo limpiar la actividad:', error);
  }
}
