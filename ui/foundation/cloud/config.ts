/**
 * Where the cloud answers. A build made for a hosted project carries its URL and
 * public key; otherwise the page uses the local cloud, which the desktop host
 * (or the development server) announces in `/local-cloud.js` before any module runs.
 */
export interface CloudConfig {
  url: string;
  anonKey: string;
  /** Which source the values came from, for the start-up log and the error screen. */
  source: 'build' | 'local';
}

export interface LocalCloudAnnouncement {
  url?: unknown;
  anonKey?: unknown;
}

declare global {
  interface Window {
    __NERITH_LOCAL_CLOUD__?: LocalCloudAnnouncement | null;
  }
}

function text(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** Build settings win when both are set; a half-configured build is not used. */
export function resolveCloudConfig(
  build: { url?: string; anonKey?: string },
  local: LocalCloudAnnouncement | null | undefined,
): CloudConfig | null {
  const buildUrl = text(build.url);
  const buildKey = text(build.anonKey);
  if (buildUrl !== '' && buildKey !== '')
    return { url: buildUrl, anonKey: buildKey, source: 'build' };
  const localUrl = text(local?.url);
  const localKey = text(local?.anonKey);
  if (localUrl !== '' && localKey !== '')
    return { url: localUrl, anonKey: localKey, source: 'local' };
  return null;
}

/** The configuration of this page. */
export function pageCloudConfig(): CloudConfig | null {
  return resolveCloudConfig(
    { url: import.meta.env.NERITH_CLOUD_URL, anonKey: import.meta.env.NERITH_CLOUD_ANON_KEY },
    typeof window === 'undefined' ? null : window.__NERITH_LOCAL_CLOUD__,
  );
}
