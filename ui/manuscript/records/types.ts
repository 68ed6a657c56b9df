// Shapes of the manuscript records as the rest of the interface sees them.
// Rows arrive from the cloud as loose JSON; every request function turns them
// into these plain records before handing them on, so screens never have to
// guess whether a text is null or a status is one we know.

/** The error every cloud call can answer with; callers decide what to show. */
export interface RecordsError {
  message: string;
  code: string;
  details?: string;
  hint?: string;
}

/** Data or an error, never both. */
export type RecordsResult<T> = { data: T; error: null } | { data: null; error: RecordsError };

/** The three chapter states a writer can mark; stored in Spanish as they always were. */
export const CHAPTER_STATUSES = ['boceto', 'revision', 'terminado'] as const;
export type ChapterStatus = (typeof CHAPTER_STATUSES)[number];

/** A chapter as every screen works with it. */
export interface ChapterRecord {
  id: string;
  project_id: string;
  title: string;
  content: string;
  notes: string;
  order_index: number;
  created_at: string;
  /** Only present when the row carries a non-empty value. */
  updated_at?: string;
  /** Only present when the row holds one of the known states. */
  status?: ChapterStatus;
}

/** Columns written when a chapter is created. */
export interface NewChapter {
  project_id: string;
  title: string;
  content: string;
  order_index: number;
  /** The writer creating it, which for an editor collaborator is not the owner. */
  user_id: string;
}

/** What the export reads of each chapter. */
export interface ExportChapter {
  id: string;
  project_id: string;
  title: string;
  content: string;
  order_index: number;
}

/** What the dashboard needs to total a project's words. */
export interface ChapterContentOfProject {
  project_id: string;
  content: string;
}

/** A chapter as listed by the wiki library summary and the board's chapter cards. */
export interface ChapterSummary {
  id: string;
  title: string;
  order_index: number;
  content: string;
}

export type PageSize = 'A4' | 'A5' | 'folio';
export type ViewMode = 'infinite' | 'paginated';

/**
 * The manuscript settings of a project. `espaciadoParrafos` keeps the name it
 * has always had in stored objects. `spellcheckEnabled` is optional because the
 * base defaults do not carry it; a missing value means spellcheck is on.
 */
export interface ManuscriptSettings {
  pageSize: PageSize;
  fontFamily: string;
  fontSize: number;
  lineHeight: number;
  innerMargin: number;
  outerMargin: number;
  indentEnabled: boolean;
  indentValue: number;
  espaciadoParrafos: number;
  viewMode: ViewMode;
  spellcheckEnabled?: boolean;
  dropCapSize: number;
  dropCapBold: boolean;
  dropCapItalic: boolean;
}

/** The `project_settings` row exactly as it is written. */
export interface ProjectSettingsRow {
  project_id: string;
  page_size: PageSize;
  font_family: string;
  font_size: number;
  line_height: number;
  inner_margin: number;
  outer_margin: number;
  indent_enabled: boolean;
  indent_value: number;
  paragraph_spacing: number;
  header_text: string;
  footer_text: string;
  show_page_numbers: boolean;
  footer_align: string;
  header_align: string;
  view_mode: ViewMode;
  spellcheck_enabled: boolean;
  drop_cap_size: number;
  drop_cap_bold: boolean;
  drop_cap_italic: boolean;
  updated_at: string;
}

/** The writing event embedded with a project for the canvas. */
export interface CanvasProjectEvent {
  name: string;
  status: string | null;
  settings: unknown;
  start_date: string | null;
  end_date: string | null;
}

/** What the canvas needs of its project. */
export interface CanvasProject {
  id: string;
  user_id: string;
  title: string;
  /** Project notes; anything stored that is not text reads as no notes. */
  notes: string;
  layout_settings: Record<string, unknown> | null;
  event_id: string | null;
  event: CanvasProjectEvent | null;
}

/** The rows the access rules are decided from. */
export interface ProjectAccessFacts {
  /** Present only when the gate asked for it. */
  id?: string;
  user_id: string;
  members: { user_id: string; role: string }[];
  event: { creator_id: string | null; host_ids: string[] } | null;
}

/** Columns written when a project is created from the dashboard. */
export interface NewProject {
  title: string;
  description: string | null;
  genre: string | null;
  cover_url: string | null;
  cover_position: number | null;
  user_id: string;
  /** Only when the project is created inside a writing event. */
  event_id?: string;
}

/** Columns written when a project's card details are edited. */
export interface ProjectEdit {
  title: string;
  description: string | null;
  genre: string | null;
  cover_position: number | null;
  /** Only when a new cover file was uploaded. */
  cover_url?: string;
}

/** A raw `projects` row with whatever it embedded; the dashboard builds its summaries from it. */
export type ProjectRow = Record<string, unknown>;
