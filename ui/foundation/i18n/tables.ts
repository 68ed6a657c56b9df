/**
 * The compiled text tables: one JSON file per namespace per language under
 * `locales/<lang>/<namespace>.json`, assembled here into one tree per language
 * so that every text is addressed as `<namespace>.<key>`.
 *
 * A namespace shared by two features may be split over several files,
 * `<namespace>.<part>.json`: their trees are merged, and a key defined by two
 * files is an error rather than a silent overwrite.
 */
export const LANGUAGES = ['en', 'es'] as const;
export type Language = (typeof LANGUAGES)[number];
export type TextTree = { [key: string]: string | TextTree | unknown[] };

const files = import.meta.glob<{ default: TextTree }>('./locales/*/*.json', { eager: true });

function isTree(value: unknown): value is TextTree {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Merges `from` into `into`; throws on a key that both define as a text. */
export function mergeTextTrees(into: TextTree, from: TextTree, where: string): void {
  for (const [key, value] of Object.entries(from)) {
    const existing = into[key];
    if (existing === undefined) {
      into[key] = isTree(value) ? structuredClone(value) : value;
    } else if (isTree(existing) && isTree(value)) {
      mergeTextTrees(existing, value, `${where}.${key}`);
    } else {
      throw new Error(`text key defined twice: ${where}.${key}`);
    }
  }
}

export function assembleTables(
  sources: Record<string, { default: TextTree }>,
): Record<Language, TextTree> {
  const trees: Record<Language, TextTree> = { en: {}, es: {} };
  for (const [path, module] of Object.entries(sources).sort(([a], [b]) => a.localeCompare(b))) {
    const match = /\.\/locales\/(en|es)\/([\w-]+)(?:\.[\w-]+)?\.json$/.exec(path);
    if (!match) continue;
    const [, language, namespace] = match as unknown as [string, Language, string];
    const tree = (trees[language][namespace] ??= {});
    if (!isTree(tree)) throw new Error(`text namespace is not a tree: ${namespace}`);
    mergeTextTrees(tree, module.default, `${language}:${namespace}`);
  }
  return trees;
}

export const TEXT_TABLES = assembleTables(files);
