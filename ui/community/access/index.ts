/** Access level and event context of the open project. */
export {
  accessFromFacts,
  levelForRole,
  canEdit,
  canSeedInitialContent,
  isViewer,
  isEventEnded,
  normaliseEventSettings,
  type AccessLevel,
  type ProjectAccess,
  type EventSettings,
} from './rules';
export { useProjectAccess, useEventContext, type EventContext } from './store';
export { followProjectEvent } from './eventFollower';
