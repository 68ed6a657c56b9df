/**
 * Where the video service answers, fixed when the application is built. An
 * empty key means the service is not configured and the player says so; the
 * addresses default to the service's public ones.
 */
export interface VideoServiceSettings {
  key: string;
  apiBase: string;
  playerScript: string;
}

export const DEFAULT_API_BASE = 'https://www.googleapis.com';
export const DEFAULT_PLAYER_SCRIPT = 'https://www.youtube.com/iframe_api';

export function videoServiceSettings(): VideoServiceSettings {
  const env = import.meta.env;
  return {
    key: (env.NERITH_YOUTUBE_KEY ?? '').trim(),
    apiBase: ((env.NERITH_YOUTUBE_API_BASE ?? '').trim() || DEFAULT_API_BASE).replace(/\/+$/, ''),
    playerScript: (env.NERITH_YOUTUBE_PLAYER_SCRIPT ?? '').trim() || DEFAULT_PLAYER_SCRIPT,
  };
}
