/**
 * How each category is stored: its table, its columns, how it is listed and
 * saved, where its pictures go and which texts report its failures. The
 * records code is one set of functions driven by these tables.
 *
 * The list chains and the retries exist because projects live on databases of
 * different ages: some lack `user_id`, the picture columns, or
 * `history_culture`. A newer database has everything, and the first read
 * succeeds.
 */
import type { WikiCategoryId, WikiLibraryKind } from './types';

/** One read of a list: the columns asked for and the order. */
export interface ListRead {
  columns: string;
  /** `created_at` for wiki rows, `id` as the last resort, `order_index` for chapters. */
  order: string;
  ascending: boolean;
}

export interface WikiImageSpec {
  /** First folder of the object path in the assets bucket. */
  folder: 'characters' | 'locations' | 'bestiary' | 'flora' | 'artifacts';
  /** Word between the entry id and the time in the file name. */
  slot: 'main' | 'cover';
  /** The column that keeps the picture's vertical focus. */
  cropColumn: 'image_pos_x' | 'image_pos_y';
  /** Whether the writer frames the picture square or round. */
  hasShape: boolean;
  /** Older rows kept their picture in `cover_url`. */
  readsCoverUrl: boolean;
}

/**
 * How a signed-in user is found for the save: `required` stops without one,
 * `optional` sends whatever the lookup gives, `none` sends no user at all.
 */
export type UserLookup = 'required' | 'optional' | 'none';

/** How a failed save is worded. */
export type SaveErrorStyle = 'error_text' | 'server_message' | 'exception_message';

export interface WikiCategorySpec {
  id: WikiCategoryId;
  kind: WikiLibraryKind;
  table: string;
  /** The text key group of the category's own texts. */
  section: string;
  /** `name`, or `title` for notes. */
  nameColumn: 'name' | 'title';
  /** Every text column the interface writes, the name first. */
  textColumns: readonly string[];
  list: readonly ListRead[];
  /** A last read of all columns accepts these older names for missing values. */
  olderNames?: Readonly<Record<string, string>>;
  /** Upsert on the id, or update an existing row and insert a new one. */
  save: 'upsert' | 'update_or_insert';
  /** The server makes the id of a new row. */
  serverMakesId: boolean;
  user: UserLookup;
  /** `false` for tables without a `user_id` column. */
  sendsUserId: boolean;
  /** A location's `history_culture` may be missing on the server. */
  optionalColumn?: string;
  /** Whether the editor shows "Saving..." while the save runs. */
  marksSaving: boolean;
  missingProjectKey: string;
  nameRequiredKey: string | null;
  saveErrorKey: string;
  saveErrorStyle: SaveErrorStyle;
  image: WikiImageSpec | null;
}

const byCreated = (columns: string, ascending = true): ListRead => ({
  columns,
  order: 'created_at',
  ascending,
});

/** The four reads of the picture categories, from the full list down to the bare one. */
function pictureReads(base: string, texts: string): ListRead[] {
  const pictures = 'image_url,image_pos_x,image_shape';
  return [
    byCreated(`${base},user_id,${texts},${pictures}`),
    byCreated(`${base},${texts},${pictures}`),
    byCreated(`${base},user_id,${texts}`),
    byCreated(`${base},${texts}`),
  ];
}

const ALL_BY_CREATED_THEN_ID: readonly ListRead[] = [
  byCreated('*'),
  { columns: '*', order: 'id', ascending: true },
];

const CHARACTER_TEXTS = [
  'name',
  'role',
  'epithets',
  'age',
  'lineage',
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
] as const;

const LOCATION_TEXTS = [
  'name',
  'type',
  'etymology',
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
] as const;

const POWER_COLUMNS =
  'id,updated_at,name,type,description,rules,limitations,origin,access_rules,catalyst,capabilities,cost,visual_manifestation,sensory_immersion,physical_mark,classification,fuel,power_scale,dangers_of_abuse,social_status,economic_impact,warfare_impact';

const FACTION_TEXTS =
  'name,aliases,sigil_colors,motto,public_objective,hidden_agenda,core_values,hierarchy,entry_requirements,resources_assets,uniform_fashion,headquarters,unique_customs';

const BESTIARY_TEXTS = 'name,common_names,anatomy,habitat,strengths_weaknesses,drops';
const FLORA_TEXTS = 'name,appearance,properties,rarity,preparation';
const ARTIFACT_TEXTS = 'name,aliases,origin,visual_description,powers,curse_price,current_owner';

const split = (columns: string): string[] => columns.split(',');

const COMMON = {
  missingProjectKey: 'wiki.common.err_no_project',
  saveErrorKey: 'wiki.common.err_save_failed',
  saveErrorStyle: 'error_text',
  marksSaving: true,
  sendsUserId: true,
  serverMakesId: false,
} as const;

const MAIN_PICTURE = (folder: WikiImageSpec['folder']): WikiImageSpec => ({
  folder,
  slot: 'main',
  cropColumn: 'image_pos_x',
  hasShape: true,
  readsCoverUrl: false,
});

export const WIKI_CATEGORIES: Readonly<Record<WikiCategoryId, WikiCategorySpec>> = {
  personajes: {
    ...COMMON,
    id: 'personajes',
    kind: 'character',
    table: 'wiki_characters',
    section: 'characters',
    nameColumn: 'name',
    textColumns: CHARACTER_TEXTS,
    list: ALL_BY_CREATED_THEN_ID,
    save: 'upsert',
    user: 'required',
    nameRequiredKey: 'wiki.characters.err_name_required',
    image: { ...MAIN_PICTURE('characters'), readsCoverUrl: true },
  },
  localizaciones: {
    ...COMMON,
    id: 'localizaciones',
    kind: 'location',
    table: 'wiki_locations',
    section: 'locations',
    nameColumn: 'name',
    textColumns: LOCATION_TEXTS,
    list: ALL_BY_CREATED_THEN_ID,
    save: 'upsert',
    user: 'required',
    optionalColumn: 'history_culture',
    nameRequiredKey: 'wiki.locations.err_name_required',
    image: {
      folder: 'locations',
      slot: 'cover',
      cropColumn: 'image_pos_y',
      hasShape: false,
      readsCoverUrl: true,
    },
  },
  poder: {
    ...COMMON,
    id: 'poder',
    kind: 'power',
    table: 'power_systems',
    section: 'power',
    nameColumn: 'name',
    textColumns: split(POWER_COLUMNS).filter((c) => c !== 'id'),
    list: [byCreated(POWER_COLUMNS)],
    save: 'upsert',
    user: 'none',
    sendsUserId: false,
    marksSaving: false,
    missingProjectKey: 'wiki.common.err_wiki_context',
    nameRequiredKey: 'wiki.power.err_name_required',
    saveErrorKey: 'wiki.common.alert_save_error',
    saveErrorStyle: 'server_message',
    image: null,
  },
  facciones: {
    ...COMMON,
    id: 'facciones',
    kind: 'faction',
    table: 'wiki_factions',
    section: 'factions',
    nameColumn: 'name',
    textColumns: split(FACTION_TEXTS),
    list: [
      byCreated(`id,project_id,updated_at,user_id,${FACTION_TEXTS}`),
      byCreated(`id,project_id,updated_at,${FACTION_TEXTS}`),
    ],
    save: 'upsert',
    user: 'optional',
    nameRequiredKey: 'wiki.factions.err_name_required',
    saveErrorStyle: 'exception_message',
    image: null,
  },
  bestiario: {
    ...COMMON,
    id: 'bestiario',
    kind: 'bestiary',
    table: 'wiki_bestiary',
    section: 'bestiary',
    nameColumn: 'name',
    textColumns: split(BESTIARY_TEXTS),
    list: pictureReads('id,project_id,updated_at', BESTIARY_TEXTS),
    save: 'update_or_insert',
    user: 'optional',
    missingProjectKey: 'wiki.common.err_no_project_route',
    nameRequiredKey: 'wiki.bestiary.err_name_required',
    image: MAIN_PICTURE('bestiary'),
  },
  flora: {
    ...COMMON,
    id: 'flora',
    kind: 'flora',
    table: 'wiki_flora',
    section: 'flora',
    nameColumn: 'name',
    textColumns: split(FLORA_TEXTS),
    list: pictureReads('id,project_id,updated_at', FLORA_TEXTS),
    save: 'update_or_insert',
    user: 'optional',
    missingProjectKey: 'wiki.common.err_no_project_route',
    nameRequiredKey: 'wiki.flora.err_name_required',
    image: MAIN_PICTURE('flora'),
  },
  objetos_legendarios: {
    ...COMMON,
    id: 'objetos_legendarios',
    kind: 'artifact',
    table: 'wiki_artifacts',
    section: 'artifacts',
    nameColumn: 'name',
    textColumns: split(ARTIFACT_TEXTS),
    list: [...pictureReads('id,project_id,updated_at', ARTIFACT_TEXTS), byCreated('*')],
    olderNames: {
      aliases: 'nicknames',
      origin: 'origin_forger',
      powers: 'powers_blessings',
      curse_price: 'price_curse',
    },
    save: 'update_or_insert',
    user: 'optional',
    missingProjectKey: 'wiki.common.err_no_project_route',
    nameRequiredKey: 'wiki.artifacts.err_name_required',
    image: MAIN_PICTURE('artifacts'),
  },
  notas: {
    ...COMMON,
    id: 'notas',
    kind: 'note',
    table: 'wiki_free_notes',
    section: 'free_notes',
    nameColumn: 'title',
    textColumns: ['title', 'content'],
    list: [
      byCreated('id,project_id,user_id,title,content,created_at,updated_at', false),
      byCreated('id,project_id,title,content,created_at,updated_at', false),
    ],
    save: 'update_or_insert',
    serverMakesId: true,
    user: 'optional',
    missingProjectKey: 'wiki.common.err_no_project_route',
    nameRequiredKey: null,
    image: null,
  },
};

export const categorySpec = (id: WikiCategoryId): WikiCategorySpec => WIKI_CATEGORIES[id];
