/** Local preferences: failure-tolerant storage and versioned preference objects. */
export { readKey, writeKey, removeKey, readJson, writeJson, isRecord } from './localStore';
export {
  createPreferenceStore,
  layOverDefaults,
  type PreferenceDefinition,
} from './preferenceObject';
