import { useTranslation } from 'react-i18next';
import { displayLocale, normaliseLanguage } from '../../../foundation/i18n';

/** The locale dates and relative times are written in: "en-US" or "es-ES". */
export function useLocale(): string {
  const { i18n } = useTranslation();
  return displayLocale(normaliseLanguage(i18n.language));
}
