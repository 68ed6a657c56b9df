/**
 * The compiled text tables: one JSON file per namespace per language under
 * `locales/<lang>/<namespace>.json`, assembled here into one tree per language
 * so that every text is addressed as `<namespace>.<key>`.
 */
export const LANGUAGES = ['en', 'es'] as const;
export type Language = (typeof LANGUAGES)[number];
export type TextTree = { [key: string]: string | TextTree | unknown[] };

const files = import.meta.glob<{ default: TextTree }>('./locales/*/*.json', { eager: true });

function assemble(): Record<Language, TextTree> {
  const trees: Record<Language, TextTree> = { en: {}, es: {} };
  for (const [path, module] of Object.entries(files)) {
    const match = /\.\/locales\/(en|es)\/([\w-]+)\.json$/.exec(path);
    if (!match) continue;
    const [, language, namespace] = match as unknown as [string, Language, string];
    trees[language][namespace] = module.default;
  }
  return trees;
}

export const TEXT_TABLES = assemble();
