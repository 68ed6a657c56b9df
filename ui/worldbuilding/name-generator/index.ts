/** The name generator's history. */
export { useNameHistory, withName, NAME_HISTORY_LIMIT, NAME_HISTORY_KEY } from './history';
