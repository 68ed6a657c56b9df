/**
 * What each category shows: its rail button, list texts, searched fields,
 * identity inputs, picture card, chips and long texts, as declared data. One
 * browser and one editor read these tables; a category differs from another
 * only here.
 */
import type { WikiCategoryId } from './records/types';

export type RailIcon =
  'person' | 'pin' | 'sparkles' | 'group' | 'insect' | 'leaf' | 'sword' | 'file';

/** A one-line input of the identity card. */
export interface IdentityInput {
  column: string;
  placeholderKey: string;
  /** Spans both columns of a two-column grid. */
  wide?: boolean;
  /** Larger type, for names that head the card. */
  large?: boolean;
}

/** A group of identity inputs: one card, in one or two columns, with an optional heading. */
export interface IdentityGroup {
  headingKey?: string;
  columns: 1 | 2;
  inputs: readonly IdentityInput[];
}

export interface Chip {
  column: string;
  labelKey: string;
}

export interface LongText {
  column: string;
  labelKey: string;
  placeholderKey: string;
}

export interface ImagesCardTexts {
  sectionKey: string;
  imageKey: string;
  cropKey: string;
  removeKey: string;
  altKey: string;
}

export interface CategoryScreen {
  id: WikiCategoryId;
  icon: RailIcon;
  nameKey: string;
  listHeadingKey: string;
  addKey: string;
  searchKey: string;
  emptyKey: string;
  /** The detail's title with nothing selected; notes have none. */
  defaultTitleKey: string | null;
  placeholderKey: string;
  /** While editing, the identity card's title when the name is empty. */
  nameFallbackKey: string | null;
  deleteKey: string;
  searchFields: readonly string[];
  /** The row's second line in the list. */
  rowSubtitle: string | null;
  /** The identity card's subtitle: the first of these that is not empty. */
  subtitle: readonly string[];
  thumbnails: boolean;
  identity: readonly IdentityGroup[];
  images: ImagesCardTexts | null;
  /** A one-line text in a card of its own, shown while editing or when it is filled. */
  lineCard?: { column: string; headingKey: string; placeholderKey: string };
  chips: readonly Chip[];
  longTexts: readonly LongText[];
}

/** Long texts whose label and placeholder keys follow the section and the stem. */
const longTexts = (section: string, items: readonly (string | [string, string])[]): LongText[] =>
  items.map((item) => {
    const [column, stem] = typeof item === 'string' ? [item, item] : item;
    return {
      column,
      labelKey: `wiki.${section}.f_${stem}`,
      placeholderKey: `wiki.${section}.f_${stem}_ph`,
    };
  });

const COMMON_IMAGES = (altKey: string): ImagesCardTexts => ({
  sectionKey: 'wiki.common.section_images',
  imageKey: 'wiki.common.label_main_image',
  cropKey: 'wiki.common.label_main_crop',
  removeKey: 'wiki.common.remove_main',
  altKey,
});

export const CATEGORY_SCREENS: readonly CategoryScreen[] = [
  {
    id: 'personajes',
    icon: 'person',
    nameKey: 'wiki.categories.personajes',
    listHeadingKey: 'wiki.characters.list_heading',
    addKey: 'wiki.characters.add_character',
    searchKey: 'wiki.characters.search_ph',
    emptyKey: 'wiki.characters.empty_list',
    defaultTitleKey: 'wiki.characters.detail_default_title',
    placeholderKey: 'wiki.characters.placeholder_select',
    nameFallbackKey: 'wiki.characters.name_fallback',
    deleteKey: 'confirm_dialog.delete_character',
    searchFields: ['name'],
    rowSubtitle: 'role',
    subtitle: ['role'],
    thumbnails: true,
    identity: [
      {
        headingKey: 'wiki.characters.section_quick',
        columns: 2,
        inputs: [
          { column: 'name', placeholderKey: 'wiki.characters.ph_name' },
          { column: 'role', placeholderKey: 'wiki.characters.ph_role' },
          { column: 'epithets', placeholderKey: 'wiki.characters.ph_epithets' },
          { column: 'age', placeholderKey: 'wiki.characters.ph_age' },
          { column: 'lineage', placeholderKey: 'wiki.characters.ph_lineage', wide: true },
        ],
      },
    ],
    images: {
      sectionKey: 'wiki.characters.section_images',
      imageKey: 'wiki.characters.label_main_image',
      cropKey: 'wiki.characters.label_main_crop',
      removeKey: 'wiki.characters.remove_main',
      altKey: 'wiki.characters.alt_main',
    },
    chips: [
      { column: 'epithets', labelKey: 'wiki.characters.chip_epithets' },
      { column: 'age', labelKey: 'wiki.characters.chip_age' },
      { column: 'lineage', labelKey: 'wiki.characters.chip_lineage' },
    ],
    longTexts: longTexts('characters', [
      'appearance',
      'personality',
      'motivations',
      'need',
      'flaw',
      'ghost',
      'bond',
      'voice',
      'skill_or_magic',
      'belonging',
      'arc_start',
      'arc_catalyst',
      'arc_end',
    ]),
  },
  {
    id: 'localizaciones',
    icon: 'pin',
    nameKey: 'wiki.categories.localizaciones',
    listHeadingKey: 'wiki.locations.list_heading',
    addKey: 'wiki.locations.add',
    searchKey: 'wiki.locations.search_ph',
    emptyKey: 'wiki.locations.empty_list',
    defaultTitleKey: 'wiki.locations.detail_default_title',
    placeholderKey: 'wiki.locations.placeholder_select',
    nameFallbackKey: 'wiki.locations.detail_default_title',
    deleteKey: 'confirm_dialog.delete_location',
    searchFields: ['name'],
    rowSubtitle: 'type',
    subtitle: ['type'],
    thumbnails: true,
    identity: [
      {
        columns: 1,
        inputs: [
          { column: 'name', placeholderKey: 'wiki.locations.ph_place_name', large: true },
          { column: 'type', placeholderKey: 'wiki.locations.ph_type' },
        ],
      },
    ],
    images: {
      sectionKey: 'wiki.locations.section_images',
      imageKey: 'wiki.locations.label_cover',
      cropKey: 'wiki.locations.label_crop_y',
      removeKey: 'wiki.locations.remove_cover',
      altKey: 'wiki.locations.alt_cover',
    },
    lineCard: {
      column: 'etymology',
      headingKey: 'wiki.locations.etymology_heading',
      placeholderKey: 'wiki.locations.etymology_ph',
    },
    chips: [],
    longTexts: longTexts('locations', [
      'vibe',
      'narrative_function',
      'description',
      'sensory_details',
      'landmarks',
      'climate',
      'history_culture',
      'historical_scar',
      'laws_taboos',
      'population_power',
      'hazards',
      'economy',
      'secrets',
    ]),
  },
  {
    id: 'poder',
    icon: 'sparkles',
    nameKey: 'wiki.categories.poder',
    listHeadingKey: 'wiki.power.list_heading',
    addKey: 'wiki.power.add_system',
    searchKey: 'wiki.power.search_ph',
    emptyKey: 'wiki.power.empty_list',
    defaultTitleKey: 'wiki.power.detail_default_title',
    placeholderKey: 'wiki.power.placeholder_select',
    nameFallbackKey: 'wiki.power.detail_default_title',
    deleteKey: 'confirm_dialog.delete_power_system',
    searchFields: ['name'],
    rowSubtitle: 'type',
    subtitle: ['type'],
    thumbnails: false,
    identity: [
      {
        columns: 2,
        inputs: [
          { column: 'name', placeholderKey: 'wiki.power.ph_name' },
          { column: 'type', placeholderKey: 'wiki.power.ph_type' },
          { column: 'classification', placeholderKey: 'wiki.power.ph_classification' },
          { column: 'power_scale', placeholderKey: 'wiki.power.ph_power_scale' },
          { column: 'fuel', placeholderKey: 'wiki.power.ph_fuel', wide: true },
        ],
      },
    ],
    images: null,
    chips: [
      { column: 'classification', labelKey: 'wiki.power.chip_classification' },
      { column: 'power_scale', labelKey: 'wiki.power.chip_scale' },
      { column: 'fuel', labelKey: 'wiki.power.chip_fuel' },
    ],
    longTexts: longTexts('power', [
      'description',
      'origin',
      'access_rules',
      'catalyst',
      'capabilities',
      'rules',
      'limitations',
      'cost',
      'dangers_of_abuse',
      'visual_manifestation',
      'sensory_immersion',
      'physical_mark',
      'social_status',
      'economic_impact',
      'warfare_impact',
    ]),
  },
  {
    id: 'facciones',
    icon: 'group',
    nameKey: 'wiki.categories.facciones',
    listHeadingKey: 'wiki.factions.list_heading',
    addKey: 'wiki.common.add',
    searchKey: 'wiki.factions.search_ph',
    emptyKey: 'wiki.factions.empty_list',
    defaultTitleKey: 'wiki.factions.detail_default_title',
    placeholderKey: 'wiki.factions.placeholder_body',
    nameFallbackKey: 'wiki.factions.detail_default_title',
    deleteKey: 'confirm_dialog.delete_faction',
    searchFields: ['name'],
    rowSubtitle: 'motto',
    subtitle: [],
    thumbnails: false,
    identity: [
      {
        columns: 1,
        inputs: [{ column: 'name', placeholderKey: 'wiki.factions.ph_name', large: true }],
      },
      {
        columns: 2,
        inputs: [
          { column: 'aliases', placeholderKey: 'wiki.factions.ph_alias' },
          { column: 'sigil_colors', placeholderKey: 'wiki.factions.ph_sigil' },
          { column: 'motto', placeholderKey: 'wiki.factions.ph_motto', wide: true },
        ],
      },
    ],
    images: null,
    chips: [
      { column: 'aliases', labelKey: 'wiki.factions.chip_alias' },
      { column: 'sigil_colors', labelKey: 'wiki.factions.chip_sigil' },
      { column: 'motto', labelKey: 'wiki.factions.chip_motto' },
    ],
    longTexts: longTexts('factions', [
      'public_objective',
      'hidden_agenda',
      'core_values',
      'hierarchy',
      'entry_requirements',
      'resources_assets',
      'uniform_fashion',
      'headquarters',
      'unique_customs',
    ]),
  },
  {
    id: 'bestiario',
    icon: 'insect',
    nameKey: 'wiki.categories.bestiario',
    listHeadingKey: 'wiki.bestiary.list_heading',
    addKey: 'wiki.bestiary.add',
    searchKey: 'wiki.bestiary.search_ph',
    emptyKey: 'wiki.bestiary.empty_list',
    defaultTitleKey: 'wiki.bestiary.detail_default_title',
    placeholderKey: 'wiki.bestiary.placeholder_body',
    nameFallbackKey: 'wiki.bestiary.detail_default_title',
    deleteKey: 'confirm_dialog.delete_bestiary',
    searchFields: ['name', 'common_names'],
    rowSubtitle: 'common_names',
    subtitle: ['common_names'],
    thumbnails: true,
    identity: [
      {
        columns: 1,
        inputs: [
          { column: 'name', placeholderKey: 'wiki.bestiary.ph_taxon', large: true },
          { column: 'common_names', placeholderKey: 'wiki.bestiary.ph_common_input' },
        ],
      },
    ],
    images: COMMON_IMAGES('wiki.bestiary.alt_image'),
    chips: [{ column: 'common_names', labelKey: 'wiki.bestiary.chip_common' }],
    longTexts: longTexts('bestiary', [
      'anatomy',
      'habitat',
      ['strengths_weaknesses', 'sw'],
      'drops',
    ]),
  },
  {
    id: 'flora',
    icon: 'leaf',
    nameKey: 'wiki.categories.flora',
    listHeadingKey: 'wiki.flora.list_heading',
    addKey: 'wiki.flora.add',
    searchKey: 'wiki.flora.search_ph',
    emptyKey: 'wiki.flora.empty_list',
    defaultTitleKey: 'wiki.flora.detail_default_title',
    placeholderKey: 'wiki.flora.placeholder_body',
    nameFallbackKey: 'wiki.flora.detail_default_title',
    deleteKey: 'confirm_dialog.delete_flora',
    searchFields: ['name', 'appearance'],
    rowSubtitle: 'appearance',
    subtitle: ['appearance'],
    thumbnails: true,
    identity: [
      {
        columns: 1,
        inputs: [
          { column: 'name', placeholderKey: 'wiki.flora.ph_name', large: true },
          { column: 'appearance', placeholderKey: 'wiki.flora.f_appearance' },
        ],
      },
    ],
    images: COMMON_IMAGES('wiki.flora.alt_image'),
    chips: [{ column: 'appearance', labelKey: 'wiki.flora.chip_appearance' }],
    longTexts: longTexts('flora', ['properties', 'rarity', 'preparation']),
  },
  {
    id: 'objetos_legendarios',
    icon: 'sword',
    nameKey: 'wiki.categories.objetos_legendarios',
    listHeadingKey: 'wiki.artifacts.list_heading',
    addKey: 'wiki.common.add',
    searchKey: 'wiki.artifacts.search_ph',
    emptyKey: 'wiki.artifacts.empty_list',
    defaultTitleKey: 'wiki.artifacts.detail_default_title',
    placeholderKey: 'wiki.artifacts.placeholder_long',
    nameFallbackKey: 'wiki.artifacts.detail_default_title',
    deleteKey: 'confirm_dialog.delete_artifact',
    searchFields: ['name', 'aliases', 'origin'],
    rowSubtitle: 'aliases',
    subtitle: ['aliases', 'origin'],
    thumbnails: true,
    identity: [
      {
        columns: 1,
        inputs: [{ column: 'name', placeholderKey: 'wiki.artifacts.ph_name', large: true }],
      },
      {
        columns: 1,
        inputs: [
          { column: 'aliases', placeholderKey: 'wiki.artifacts.ph_aliases' },
          { column: 'origin', placeholderKey: 'wiki.artifacts.ph_origin' },
        ],
      },
    ],
    images: COMMON_IMAGES('wiki.artifacts.alt_image'),
    chips: [
      { column: 'aliases', labelKey: 'wiki.artifacts.chip_aliases' },
      { column: 'origin', labelKey: 'wiki.artifacts.chip_origin' },
    ],
    longTexts: longTexts('artifacts', [
      'visual_description',
      'powers',
      'curse_price',
      'current_owner',
    ]),
  },
  {
    id: 'notas',
    icon: 'file',
    nameKey: 'wiki.categories.notas',
    listHeadingKey: 'wiki.free_notes.list_heading',
    addKey: 'wiki.free_notes.add_short',
    searchKey: 'wiki.free_notes.search_ph',
    emptyKey: 'wiki.free_notes.empty_list',
    defaultTitleKey: null,
    placeholderKey: 'wiki.free_notes.placeholder_intro',
    nameFallbackKey: null,
    deleteKey: 'confirm_dialog.delete_note',
    searchFields: ['title', 'content'],
    rowSubtitle: null,
    subtitle: [],
    thumbnails: false,
    identity: [],
    images: null,
    chips: [],
    longTexts: [],
  },
];

export const screenOf = (id: WikiCategoryId): CategoryScreen =>
  CATEGORY_SCREENS.find((screen) => screen.id === id) ?? CATEGORY_SCREENS[0]!;

/** The key of the label the form shows for a column (its placeholder for one-line inputs). */
export function fieldLabelKey(screen: CategoryScreen, column: string): string | null {
  const long = screen.longTexts.find((item) => item.column === column);
  if (long) return long.labelKey;
  const chip = screen.chips.find((item) => item.column === column);
  if (chip) return chip.labelKey;
  if (screen.lineCard?.column === column) return screen.lineCard.headingKey;
  for (const group of screen.identity) {
    const input = group.inputs.find((item) => item.column === column);
    if (input) return input.placeholderKey;
  }
  if (screen.images && (column === 'imageUrl' || column === 'crop' || column === 'shape')) {
    return column === 'crop' ? screen.images.cropKey : screen.images.imageKey;
  }
  return null;
}
