/** The one cloud client the whole interface shares. */
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { pageCloudConfig, type CloudConfig } from './config';

let client: SupabaseClient | null = null;
let config: CloudConfig | null | undefined;

/** The page's cloud configuration, read once. */
export function cloudConfig(): CloudConfig | null {
  if (config === undefined) config = pageCloudConfig();
  return config;
}

/**
 * The shared client, created on first use with the library's defaults: the
 * session lives in local storage, tokens refresh themselves, and a reset link's
 * tokens are read from the page address. Null when no cloud is configured.
 */
export function cloudClient(): SupabaseClient | null {
  if (client) return client;
  const settings = cloudConfig();
  if (!settings) return null;
  client = createClient(settings.url, settings.anonKey);
  return client;
}

/** The shared client where the frame has already checked that one exists. */
export function requireCloud(): SupabaseClient {
  const shared = cloudClient();
  if (!shared) throw new Error('[cloud] no hay ninguna nube configurada');
  return shared;
}
