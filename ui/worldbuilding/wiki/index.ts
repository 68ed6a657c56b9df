/** Wiki device keys. */
export {
  readLocationCoverCache,
  storeLocationCoverCache,
  LOCATION_COVER_CACHE_KEY,
} from './locationCoverCache';
