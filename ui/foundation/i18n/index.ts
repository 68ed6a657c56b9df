/** Text tables, the text service and the writer's language. */
export { LANGUAGES, TEXT_TABLES, type Language, type TextTree } from './tables';
export {
  LANGUAGE_KEY,
  normaliseLanguage,
  readStoredLanguage,
  textService,
  createTextService,
  currentLanguage,
  changeLanguage,
  displayLocale,
} from './i18n';
export {
  persistLanguage,
  chooseLanguage,
  applyProfileLanguage,
  applyLiveLanguage,
} from './language';
