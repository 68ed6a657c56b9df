// Composing a name from the word lists. Every random choice goes through the
// `Random` handed in, so a test can walk each pattern to its exact edge; the
// screen passes Math.random.
import fantasyData from './data/fantasy.json';
import realWorldData from './data/realWorld.json';

/** A number in [0, 1), as Math.random gives. */
export type Random = () => number;
export type OutputLanguage = 'en' | 'es';

export const CATEGORIES = ['fantasy', 'realWorld'] as const;
export type Category = (typeof CATEGORIES)[number];

export const SUBCATEGORIES = {
  fantasy: ['people', 'weapons', 'books', 'gods', 'kingdoms', 'dungeons'],
  realWorld: ['spanish', 'english', 'french', 'german', 'italian', 'portuguese', 'japanese'],
} as const;
export type FantasySubcategory = (typeof SUBCATEGORIES.fantasy)[number];
export type RealWorldSubcategory = (typeof SUBCATEGORIES.realWorld)[number];
export type Subcategory = FantasySubcategory | RealWorldSubcategory;

export const GENDERS = ['male', 'female', 'neutral'] as const;
export type Gender = (typeof GENDERS)[number];

/** A Spanish / English pair, or one word used in both languages. */
type Entry = string | readonly string[];
type Pairs = readonly (readonly string[])[];

interface PeopleList {
  given: readonly string[];
  surnames: Pairs;
}

const FANTASY = fantasyData as unknown as {
  people: Record<Gender, PeopleList>;
  deityNames: readonly string[];
  deityDomains: Record<OutputLanguage, readonly string[]>;
  guardedPlaces: Record<OutputLanguage, readonly string[]>;
  deityEpithets: Record<OutputLanguage, readonly string[]>;
  weaponKinds: Pairs;
  weaponOrigins: Pairs;
  legendaryWeapons: Pairs;
  compoundPrefixes: Pairs;
  compoundSuffixes: Pairs;
  bookKinds: Pairs;
  bookSubjects: Pairs;
  articles: Pairs;
  bookAdjectives: Pairs;
  bookPlaces: readonly string[];
  abstractSubjects: Pairs;
  dungeonKinds: Pairs;
  dungeonOrigins: Pairs;
  dungeonAdjectives: Pairs;
  kingdomNames: readonly string[];
  kingdomAdjectives: Pairs;
  spanishGender: Record<'bookKinds' | 'dungeonKinds', Record<string, string>>;
};

interface RealWorldLanguage {
  given: Record<Gender, readonly string[]>;
  /** Female names share the male surnames unless the language lists its own. */
  surnames: { male: readonly string[]; female?: readonly string[]; neutral: readonly string[] };
}

const REAL_WORLD = realWorldData as unknown as Record<RealWorldSubcategory, RealWorldLanguage>;

/** The lists as the generator reads them; exported so tests can check them. */
export const WORD_LISTS = { fantasy: FANTASY, realWorld: REAL_WORLD };

/** "en" for any English variant of the interface language, otherwise Spanish. */
export function outputLanguage(interfaceLanguage: string | null | undefined): OutputLanguage {
  return (interfaceLanguage ?? '').toLowerCase().startsWith('en') ? 'en' : 'es';
}

/** A subcategory that does not belong to the category counts as the category's first. */
export function resolveSubcategory(category: Category, subcategory: string): Subcategory {
  const options: readonly string[] = SUBCATEGORIES[category];
  return (options.includes(subcategory) ? subcategory : options[0]) as Subcategory;
}

/** Gender matters only for people, real or invented. */
export function genderApplies(category: Category, subcategory: string): boolean {
  return category === 'realWorld' || resolveSubcategory(category, subcategory) === 'people';
}

function pickFrom<T>(list: readonly T[], random: Random): T {
  const index = Math.min(list.length - 1, Math.floor(random() * list.length));
  return list[Math.max(0, index)] as T;
}

/** One entry in the output language: a pair gives its Spanish or English word. */
function word(entry: Entry, language: OutputLanguage): string {
  if (typeof entry === 'string') return entry;
  return (language === 'es' ? entry[0] : entry[1]) ?? '';
}

function pick(list: readonly Entry[], language: OutputLanguage, random: Random): string {
  return word(pickFrom(list, random), language);
}

const collapse = (text: string) => text.replace(/\s+/g, ' ').trim();

/** Whole words only, letters with accents counted as letters. */
const wholeWords = (phrase: string) =>
  new RegExp(`(?<![\\p{L}\\p{N}])${phrase}(?![\\p{L}\\p{N}])`, 'giu');

/** Spanish contractions, applied in this order so each sees the previous one's result. */
const SPANISH_TIDY: readonly [RegExp, string][] = [
  [wholeWords('de el'), 'del'],
  [wholeWords('a el'), 'al'],
  [wholeWords('de la la'), 'de la'],
  [wholeWords('del el'), 'del'],
  [wholeWords('del la'), 'de la'],
];

/** The final form of a name: single spaces, trimmed, and in Spanish the contractions. */
export function tidy(text: string, language: OutputLanguage): string {
  if (language === 'en') return collapse(text);
  let out = collapse(text);
  for (const [pattern, replacement] of SPANISH_TIDY) out = out.replace(pattern, replacement);
  return collapse(out);
}

function person(
  list: { given: readonly string[]; surnames: readonly Entry[] },
  lang: OutputLanguage,
  random: Random,
) {
  return `${pick(list.given, lang, random)} ${pick(list.surnames, lang, random)}`;
}

function fantasyPerson(gender: string, lang: OutputLanguage, random: Random): string {
  const list =
    FANTASY.people[
      (GENDERS as readonly string[]).includes(gender) ? (gender as Gender) : 'neutral'
    ];
  return person(list, lang, random);
}

function realWorldPerson(language: string, gender: string, lang: OutputLanguage, random: Random) {
  const lists =
    REAL_WORLD[
      (SUBCATEGORIES.realWorld as readonly string[]).includes(language)
        ? (language as RealWorldSubcategory)
        : 'spanish'
    ];
  const g: Gender = (GENDERS as readonly string[]).includes(gender)
    ? (gender as Gender)
    : 'neutral';
  const surnames =
    g === 'female' ? (lists.surnames.female ?? lists.surnames.male) : lists.surnames[g];
  return person({ given: lists.given[g], surnames }, lang, random);
}

function weapon(lang: OutputLanguage, random: Random): string {
  const kind = pick(FANTASY.weaponKinds, lang, random);
  const origin = pick(FANTASY.weaponOrigins, lang, random);
  const r = random();
  const legendary = () => pick(FANTASY.legendaryWeapons, lang, random);
  const compound = () =>
    pick(FANTASY.compoundPrefixes, lang, random) + pick(FANTASY.compoundSuffixes, lang, random);
  if (lang === 'en') {
    if (r < 0.25) return `${kind} of ${origin}`;
    if (r < 0.45) return `The ${kind} of ${origin}`;
    if (r < 0.65) return legendary();
    if (r < 0.85) return `${kind} "${legendary()}"`;
    return compound();
  }
  if (r < 0.3) return `${kind} de ${origin}`;
  if (r < 0.55) return legendary();
  if (r < 0.8) return `${kind} "${legendary()}"`;
  return compound();
}

type SpanishForm = 'm' | 'f' | 'mp' | 'fp';

/** Gender and number of a Spanish noun of one of the lists. */
function spanishForm(list: 'bookKinds' | 'dungeonKinds', noun: string): SpanishForm {
  const table = FANTASY.spanishGender[list];
  return (table[noun] ?? table.default ?? 'm') as SpanishForm;
}

/**
 * A Spanish adjective (listed ending in -o or -a) agreeing with its noun, so a
 * crónica is "olvidada" and minas are "sangrientas".
 */
export function agree(adjective: string, form: SpanishForm): string {
  const stem = /[oa]$/.test(adjective) ? adjective.slice(0, -1) : adjective;
  if (stem === adjective) return adjective;
  return stem + (form.startsWith('f') ? 'a' : 'o') + (form.endsWith('p') ? 's' : '');
}

const SPANISH_ARTICLE: Record<SpanishForm, string> = { m: 'El', f: 'La', mp: 'Los', fp: 'Las' };

function book(lang: OutputLanguage, random: Random): string {
  const r = random();
  const of = lang === 'es' ? ' de ' : ' of ';
  if (r < 0.22) {
    return pick(FANTASY.bookKinds, lang, random) + of + pick(FANTASY.bookSubjects, lang, random);
  }
  if (r < 0.65) {
    const article = pick(FANTASY.articles, lang, random);
    const kind = pick(FANTASY.bookKinds, lang, random);
    const adjective = pick(FANTASY.bookAdjectives, lang, random);
    const place = pick(FANTASY.bookPlaces, lang, random);
    // English puts the adjective before the noun; Spanish after it, agreeing
    // with the noun, whose own article replaces the one drawn.
    if (lang === 'en') return `${article} ${adjective} ${kind} of ${place}`;
    const form = spanishForm('bookKinds', kind);
    return `${SPANISH_ARTICLE[form]} ${kind} ${agree(adjective, form)} de ${place}`;
  }
  const ofThe = lang === 'es' ? ' del ' : ' of ';
  return (
    pick(FANTASY.bookKinds, lang, random) + ofThe + pick(FANTASY.abstractSubjects, lang, random)
  );
}

/** Deity patterns with the running totals of their weights, walked in order. */
const DEITY_PATTERNS: readonly [number, (lang: OutputLanguage, random: Random) => string][] = [
  [0.25, (_lang, random) => pickFrom(FANTASY.deityNames, random)],
  [
    0.45,
    (lang, random) =>
      (lang === 'es' ? 'Dios del ' : 'God of ') + pickFrom(FANTASY.deityDomains[lang], random),
  ],
  [
    0.65,
    (lang, random) =>
      (lang === 'es' ? 'Diosa de la ' : 'Goddess of ') +
      pickFrom(FANTASY.deityDomains[lang], random),
  ],
  [
    0.8,
    (lang, random) =>
      (lang === 'es' ? 'Guardián de ' : 'Guardian of ') +
      pickFrom(FANTASY.guardedPlaces[lang], random),
  ],
  [
    0.9,
    (lang, random) =>
      lang === 'es'
        ? `El ${pickFrom(FANTASY.deityEpithets.es, random)}`
        : `The ${pickFrom(FANTASY.deityEpithets.en, random)} One`,
  ],
  [
    1,
    (lang, random) =>
      (lang === 'es' ? 'Portador del ' : 'Bearer of ') +
      pickFrom(FANTASY.deityDomains[lang], random),
  ],
];

function deity(lang: OutputLanguage, random: Random): string {
  const r = random();
  const pattern = DEITY_PATTERNS.find(([total]) => r < total);
  return pattern ? pattern[1](lang, random) : pickFrom(FANTASY.deityNames, random);
}

function kingdom(lang: OutputLanguage, random: Random): string {
  const name = pick(FANTASY.kingdomNames, lang, random);
  const adjective = pick(FANTASY.kingdomAdjectives, lang, random);
  const r = random();
  if (lang === 'en') {
    if (r < 0.33) return `Kingdom of ${name}`;
    if (r < 0.66) return `The ${adjective} Realms of ${name}`;
    return `The Realm of ${name}`;
  }
  if (r < 0.33) return `Reino de ${name}`;
  if (r < 0.66) return `Reinos ${adjective} de ${name}`;
  return `El Reino de ${name}`;
}

function dungeon(lang: OutputLanguage, random: Random): string {
  const kind = pick(FANTASY.dungeonKinds, lang, random);
  const origin = pick(FANTASY.dungeonOrigins, lang, random);
  const adjective = pick(FANTASY.dungeonAdjectives, lang, random);
  const r = random();
  if (lang === 'en') {
    if (r < 0.3) return `${kind} of ${origin}`;
    if (r < 0.55) return `The ${origin} ${kind}`;
    if (r < 0.75) return `${adjective} ${kind}`;
    return `The ${adjective} ${kind} of ${origin}`;
  }
  const agreeing = agree(adjective, spanishForm('dungeonKinds', kind));
  if (r < 0.4) return `${kind} de ${origin}`;
  if (r < 0.7) return `${kind} ${agreeing}`;
  return `${kind} ${agreeing} de ${origin}`;
}

export interface NameRequest {
  category: Category;
  subcategory: string;
  gender: string;
  language: OutputLanguage;
}

/** One generated name, tidied for its language. */
export function generateName(request: NameRequest, random: Random = Math.random): string {
  const { category, language: lang } = request;
  const subcategory = resolveSubcategory(category, request.subcategory);
  const gender = genderApplies(category, subcategory) ? request.gender : 'neutral';
  let raw: string;
  if (category === 'realWorld') raw = realWorldPerson(subcategory, gender, lang, random);
  else if (subcategory === 'weapons') raw = weapon(lang, random);
  else if (subcategory === 'books') raw = book(lang, random);
  else if (subcategory === 'gods') raw = deity(lang, random);
  else if (subcategory === 'kingdoms') raw = kingdom(lang, random);
  else if (subcategory === 'dungeons') raw = dungeon(lang, random);
  else raw = fantasyPerson(gender, lang, random);
  return tidy(raw, lang);
}
