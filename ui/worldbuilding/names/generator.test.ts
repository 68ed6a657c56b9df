import { describe, expect, it } from 'vitest';
import {
  agree,
  generateName,
  genderApplies,
  GENDERS,
  outputLanguage,
  resolveSubcategory,
  SUBCATEGORIES,
  tidy,
  WORD_LISTS,
  type Category,
  type OutputLanguage,
  type Random,
} from './generator';

/** Hands out the given numbers in order and fails loudly if the generator asks for more. */
function draws(...values: number[]): Random {
  const queue = [...values];
  return () => {
    const next = queue.shift();
    if (next === undefined) throw new Error('the generator drew more numbers than expected');
    return next;
  };
}

/** The number that picks entry `index` of a list of `length`. */
const at = (index: number, length: number) => (index + 0.5) / length;

const name = (
  category: Category,
  subcategory: string,
  language: OutputLanguage,
  random: Random,
  gender = 'neutral',
) => generateName({ category, subcategory, gender, language }, random);

describe('weapons', () => {
  // Draws: kind, origin, pattern r, then whatever the pattern picks (first entries here).
  it.each([
    ['en', 0, 'Sword of Dawn'],
    ['en', 0.2499, 'Sword of Dawn'],
    ['en', 0.25, 'The Sword of Dawn'],
    ['en', 0.4499, 'The Sword of Dawn'],
    ['en', 0.45, 'Starblade'],
    ['en', 0.65, 'Sword "Starblade"'],
    ['en', 0.8499, 'Sword "Starblade"'],
    ['en', 0.85, 'God-slayer'],
    ['es', 0.2999, 'Espada del Alba'],
    ['es', 0.3, 'Filo Estelar'],
    ['es', 0.55, 'Espada "Filo Estelar"'],
    ['es', 0.7999, 'Espada "Filo Estelar"'],
    ['es', 0.8, 'Rompedioses'],
  ] as const)('%s at r=%s gives %s', (language, r, expected) => {
    expect(name('fantasy', 'weapons', language, draws(0, 0, r, 0, 0))).toBe(expected);
  });

  it('joins a Spanish compound into one word and keeps the English hyphen', () => {
    const quiebra = at(4, 8);
    const sombras = at(4, 7);
    expect(name('fantasy', 'weapons', 'es', draws(0, 0, 0.9, quiebra, sombras))).toBe(
      'Quiebrasombras',
    );
    expect(name('fantasy', 'weapons', 'en', draws(0, 0, 0.9, quiebra, sombras))).toBe('Bone-bane');
  });
});

describe('books', () => {
  it.each([
    ['en', [0, 0, 0], 'Tome of Thunder'],
    ['es', [0.2199, 0, 0], 'Tomo del Trueno'],
    ['es', [0, 0, at(1, 25)], 'Tomo de la Sangre'],
    ['en', [0.22, 0, 0, 0, 0], 'The Forgotten Tome of Eldoria'],
    ['en', [0.6499, at(1, 2), 0, 0, 0], 'The Forgotten Tome of Eldoria'],
    ['es', [0.22, 0, 0, 0, 0], 'El Tomo Olvidado de Eldoria'],
    // The kind decides the Spanish article and the adjective's ending.
    ['es', [0.3, 0, at(5, 17), 0, 0], 'La Crónica Olvidada de Eldoria'],
    ['es', [0.3, at(1, 2), at(16, 17), at(2, 19), 0], 'Los Anales Malditos de Eldoria'],
    ['en', [0.65, 0, 0], 'Tome of the Void'],
    ['es', [0.65, 0, 0], 'Tomo del Vacío'],
    ['es', [0.65, 0, at(4, 20)], 'Tomo del Alma'],
  ] as const)('%s with draws %j gives %s', (language, values, expected) => {
    expect(name('fantasy', 'books', language, draws(...values))).toBe(expected);
  });
});

describe('deities', () => {
  it.each([
    ['en', 0.2499, 'Aethel'],
    ['en', 0.25, 'God of Thunder'],
    ['es', 0.25, 'Dios del Trueno'],
    ['en', 0.45, 'Goddess of Thunder'],
    ['es', 0.6499, 'Diosa de la Trueno'],
    ['en', 0.65, 'Guardian of the Threshold'],
    ['es', 0.65, 'Guardián del Umbral'],
    ['en', 0.8, 'The Eternal One'],
    ['es', 0.8999, 'El Eterno'],
    ['en', 0.9, 'Bearer of Thunder'],
    ['es', 0.9999, 'Portador del Trueno'],
  ] as const)('%s at r=%s gives %s', (language, r, expected) => {
    expect(name('fantasy', 'gods', language, draws(r, 0))).toBe(expected);
  });

  it('draws the English domain from its own list', () => {
    expect(name('fantasy', 'gods', 'en', draws(0.3, at(3, 15)))).toBe('God of the Void');
  });
});

describe('kingdoms and dungeons', () => {
  it.each([
    ['kingdoms', 'en', [0, 0, 0.3299], 'Kingdom of Alabaster'],
    ['kingdoms', 'en', [0, 0, 0.33], 'The Silver Realms of Alabaster'],
    ['kingdoms', 'en', [0, 0, 0.66], 'The Realm of Alabaster'],
    ['kingdoms', 'es', [0, 0, 0], 'Reino de Alabaster'],
    ['kingdoms', 'es', [0, 0, 0.6599], 'Reinos Plateados de Alabaster'],
    ['kingdoms', 'es', [0, 0, 0.66], 'El Reino de Alabaster'],
    ['dungeons', 'en', [0, 0, 0, 0.2999], 'Mines of Blood'],
    ['dungeons', 'en', [0, 0, 0, 0.3], 'The Blood Mines'],
    ['dungeons', 'en', [0, 0, 0, 0.55], 'Bloodied Mines'],
    ['dungeons', 'en', [0, 0, 0, 0.75], 'The Bloodied Mines of Blood'],
    ['dungeons', 'es', [at(1, 17), at(1, 19), 0, 0.3999], 'Cripta del Lamento'],
    ['dungeons', 'es', [at(1, 17), 0, 0, 0.4], 'Cripta Sangrienta'],
    ['dungeons', 'es', [0, 0, 0, 0.6999], 'Minas Sangrientas'],
    ['dungeons', 'es', [at(6, 17), 0, at(1, 13), 0.7], 'Templo Maldito de la Sangre'],
  ] as const)('%s in %s with draws %j gives %s', (sub, language, values, expected) => {
    expect(name('fantasy', sub, language, draws(...values))).toBe(expected);
  });
});

describe('people', () => {
  it.each([
    ['fantasy', 'people', 'male', 'es', 'Aldric Sombranoche'],
    ['fantasy', 'people', 'male', 'en', 'Aldric Nightshade'],
    ['fantasy', 'people', 'female', 'en', 'Seraphina Fullmoon'],
    ['fantasy', 'people', 'neutral', 'es', 'Aeon Umbral'],
    ['fantasy', 'people', 'unknown', 'en', 'Aeon Umbral'],
    ['realWorld', 'spanish', 'male', 'en', 'Guillermo Castro'],
    ['realWorld', 'spanish', 'neutral', 'es', 'Ariel Ramos'],
    ['realWorld', 'english', 'female', 'es', 'Emily Anderson'],
    ['realWorld', 'japanese', 'neutral', 'en', 'Aoi Arai'],
    ['realWorld', 'klingon', 'male', 'en', 'Guillermo Castro'],
    ['realWorld', 'german', 'other', 'en', 'Arne Brandt'],
  ] as const)('%s/%s %s in %s starts %s', (category, sub, gender, language, expected) => {
    expect(name(category, sub, language, draws(0, 0), gender)).toBe(expected);
  });

  it('ignores the chosen gender for things that are not people', () => {
    expect(name('fantasy', 'kingdoms', 'en', draws(0, 0, 0), 'female')).toBe(
      'Kingdom of Alabaster',
    );
    expect(genderApplies('fantasy', 'weapons')).toBe(false);
    expect(genderApplies('fantasy', 'people')).toBe(true);
    expect(genderApplies('realWorld', 'japanese')).toBe(true);
  });

  it('gives Spanish women surnames of their own and English women the men’s', () => {
    const { spanish, english } = WORD_LISTS.realWorld;
    expect(spanish.surnames.female).not.toEqual(spanish.surnames.male);
    expect(spanish.surnames.female?.slice(0, 3)).toEqual(['Castro', 'Ortega', 'Molina']);
    expect(english.surnames.female).toBeUndefined();
    // The second draw picks the third surname: Molina for a Spanish woman, Delgado for a man.
    expect(name('realWorld', 'spanish', 'es', draws(0, at(2, 30)), 'female')).toBe('Alicia Molina');
    expect(name('realWorld', 'spanish', 'es', draws(0, at(2, 30)), 'male')).toBe(
      'Guillermo Delgado',
    );
    expect(name('realWorld', 'english', 'en', draws(0, at(2, 30)), 'female')).toBe('Emily Lewis');
  });

  it('has at least 30 different names in every real-world list', () => {
    for (const language of SUBCATEGORIES.realWorld) {
      const lists = WORD_LISTS.realWorld[language];
      for (const gender of GENDERS) {
        const given = lists.given[gender];
        expect(new Set(given).size, `${language} ${gender} given`).toBe(given.length);
        expect(given.length, `${language} ${gender} given`).toBeGreaterThanOrEqual(30);
      }
      for (const surnames of Object.values(lists.surnames)) {
        expect(new Set(surnames).size).toBe(surnames.length);
        expect(surnames.length, `${language} surnames`).toBeGreaterThanOrEqual(30);
      }
    }
  });
});

describe('choices', () => {
  it.each([
    ['fantasy', 'spanish', 'people'],
    ['realWorld', 'people', 'spanish'],
    ['realWorld', 'german', 'german'],
    ['fantasy', 'dungeons', 'dungeons'],
  ] as const)('%s with subcategory %s resolves to %s', (category, sub, resolved) => {
    expect(resolveSubcategory(category, sub)).toBe(resolved);
  });

  it.each([
    ['en', 'en'],
    ['EN-gb', 'en'],
    ['es', 'es'],
    ['fr', 'es'],
    ['', 'es'],
    [null, 'es'],
  ] as const)('interface language %j writes names in %s', (language, out) => {
    expect(outputLanguage(language)).toBe(out);
  });
});

describe('tidying', () => {
  it.each([
    ['  Tomo   de el  Trueno ', 'es', 'Tomo del Trueno'],
    ['Ir a el Umbral', 'es', 'Ir al Umbral'],
    ['Diosa de la la Noche', 'es', 'Diosa de la Noche'],
    ['Hijo del el Vacío', 'es', 'Hijo del Vacío'],
    ['Hijo del la Noche', 'es', 'Hijo de la Noche'],
    ['Guardián DE EL Umbral', 'es', 'Guardián del Umbral'],
    // "de el" becomes "del" first, which the later "del la" rule then sees.
    ['Canto de el la Luna', 'es', 'Canto de la Luna'],
    // Only whole words: accented letters count as letters.
    ['Tridente el Alba', 'es', 'Tridente el Alba'],
    ['Códice de elfos', 'es', 'Códice de elfos'],
    ['Valle deel Alba', 'es', 'Valle deel Alba'],
    ['The  Tome of   de el', 'en', 'The Tome of de el'],
  ] as const)('%j in %s becomes %j', (text, language, out) => {
    expect(tidy(text, language)).toBe(out);
  });
});

describe('agreement', () => {
  it.each([
    ['Olvidado', 'f', 'Olvidada'],
    ['Olvidado', 'mp', 'Olvidados'],
    ['Sangrienta', 'fp', 'Sangrientas'],
    ['Maldita', 'm', 'Maldito'],
    ['Eterno', 'm', 'Eterno'],
  ] as const)('%s for a %s noun is %s', (adjective, form, out) => {
    expect(agree(adjective, form)).toBe(out);
  });
});
