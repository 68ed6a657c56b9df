/** The shared cloud client and its configuration. */
export { cloudClient, cloudConfig, requireCloud } from './client';
export { resolveCloudConfig, type CloudConfig } from './config';
export type { SupabaseClient, Session, User, AuthChangeEvent } from '@supabase/supabase-js';
export { removeStoredFile, storedFileOf, type StoredFile } from './storedFiles';
export {
  CLOUD_ERROR_CODES,
  cloudErrorText,
  type CloudErrorCode,
  type CloudErrorLike,
  type Translate,
} from './errorText';
