/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly NERITH_CLOUD_URL: string;
  readonly NERITH_CLOUD_ANON_KEY: string;
  readonly NERITH_DISCORD_APP_ID: string;
  readonly NERITH_YOUTUBE_KEY: string;
  readonly NERITH_YOUTUBE_API_BASE: string;
  readonly NERITH_YOUTUBE_PLAYER_SCRIPT: string;
  readonly NERITH_MAKER_WEB: string;
  readonly NERITH_MAKER_SUPPORT: string;
  readonly NERITH_MAKER_MANAGEMENT: string;
  readonly NERITH_MAKER_SOCIAL: string;
}
