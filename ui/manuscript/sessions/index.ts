/** Word logging and goals: the device keys they keep. */
export {
  readDailyGoal,
  storeDailyGoal,
  readChapterMax,
  storeChapterMax,
  DEFAULT_DAILY_GOAL,
} from './preferences';
