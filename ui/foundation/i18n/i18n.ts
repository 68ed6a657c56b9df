/** The page's one text service, started with the stored language before the first screen. */
import i18next, { type i18n } from 'i18next';
import { initReactI18next } from 'react-i18next';
import { readKey, writeKey } from '../storage';
import { TEXT_TABLES, type Language } from './tables';

export const LANGUAGE_KEY = 'nerith_language';

/** Only "es" and "en" exist; any other value reads as English. */
export function normaliseLanguage(value: unknown): Language {
  return value === 'es' ? 'es' : 'en';
}

export function readStoredLanguage(): Language {
  return normaliseLanguage(readKey(LANGUAGE_KEY));
}

export function storeLanguage(language: Language): void {
  writeKey(LANGUAGE_KEY, language);
}

/** Builds a text service over the compiled tables. */
export function createTextService(language: Language): i18n {
  const service = i18next.createInstance();
  void service.use(initReactI18next).init({
    lng: language,
    fallbackLng: 'en',
    supportedLngs: ['en', 'es'],
    resources: {
      en: { translation: TEXT_TABLES.en },
      es: { translation: TEXT_TABLES.es },
    },
    // React renders every text as text, so values never need HTML escaping;
    // escaping here would show "&amp;" in a title like "Tom & Jerry".
    interpolation: { escapeValue: false },
    initAsync: false,
  });
  return service;
}

let service: i18n | null = null;

/** The text service, created on first use with the stored language. */
export function textService(): i18n {
  service ??= createTextService(readStoredLanguage());
  return service;
}

export function currentLanguage(): Language {
  return normaliseLanguage(textService().language);
}

/** Switches every screen to a language at once. */
export function changeLanguage(language: Language): void {
  if (currentLanguage() !== language) void textService().changeLanguage(language);
  document.documentElement.lang = language;
}

/** Locale for numbers and dates in the interface language. */
export function displayLocale(language: Language = currentLanguage()): string {
  return language === 'es' ? 'es-ES' : 'en-US';
}
