/** Word logging and goals: the device keys, the cloud requests, the goal rules and the tallies. */
export {
  readDailyGoal,
  storeDailyGoal,
  readChapterMax,
  storeChapterMax,
  DEFAULT_DAILY_GOAL,
} from './preferences';
export {
  deleteTallies,
  fetchCumulativeProgress,
  fetchExportRows,
  fetchHistory,
  fetchProjectGoal,
  fetchUserGoal,
  insertTallies,
  insertTally,
  saveProjectGoal,
  saveUserGoal,
  sessionUserId,
  storedGoal,
  sumByDate,
  IMPORT_CHUNK,
  PAGE_ROWS,
  type CloudAnswer,
  type DailyWords,
  type ProgressPoint,
  type ProjectGoalRow,
  type SessionExportRow,
  type TallyRow,
  type UserGoalRow,
} from './api';
export { resolveGoal, saveGoal } from './goals';
export { bumpStatsVersion, useStatsVersion } from './statsVersion';
export {
  createTallyLogger,
  localDate,
  TALLY_FLUSH_DELAY_MS,
  TALLY_RETRY_DELAYS_MS,
  type MarkStore,
  type RecordedWords,
  type TallyLogger,
  type TallyLoggerOptions,
} from './tallies';
export { flushWordLogging, wordLogger, wordLoggingPlugin } from './wordLogging';
