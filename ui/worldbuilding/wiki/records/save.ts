/**
 * Saving an entry of any category: validation, the writer's id, the picture,
 * the row, and the retries that let older databases take it. A picture is
 * uploaded before the row is written and removed again when the row is not,
 * so a failed save leaves neither a row pointing at a missing picture nor a
 * picture nobody points at.
 *
 * An entry read from the cloud is saved only onto the version it was read
 * at: when another window or a co-writer saved it meanwhile, or deleted it,
 * nothing is written and the writer decides (the store offers the choices).
 */
import type { SupabaseClient } from '@supabase/supabase-js';
// Straight from their files: the cloud's index also builds the page's client.
import { removeStoredFile } from '../../../foundation/cloud/storedFiles';
import { updateIfUnchanged } from '../../../foundation/edits/conditionalSave';
import { rememberLocationCover } from '../locationCoverCache';
import type { WikiCategorySpec } from './categories';
import { entryFromRow, shownImage } from './entry';
import { wikiErrorText } from './errorText';
import { uploadWikiImage } from './images';
import { isObject, writtenText } from './normalise';
import { CLOUD_ERROR_CODES } from '../../../foundation/cloud/errorText';

const CLOUD_NOTHING_SAVED = CLOUD_ERROR_CODES.nothingSaved;
import { useWikiRevision } from './revisionSignal';
import type { WikiEntry } from './types';

/** The text service's lookup with `{{name}}` values. */
export type Translate = (key: string, options?: Record<string, unknown>) => string;

export interface RecordsContext {
  cloud: SupabaseClient;
  /** The cloud's address: only objects under it are ever removed. */
  cloudUrl: string;
  t: Translate;
  now?: () => number;
  newId?: () => string;
}

/** What happens to the picture on this save. */
export type ImageChange = { kind: 'keep' } | { kind: 'replace'; file: File } | { kind: 'remove' };

export interface SaveRequest {
  spec: WikiCategorySpec;
  projectId: string;
  /** The form: the entry as the writer left it (its id empty when new). */
  form: WikiEntry;
  image: ImageChange;
}

/** Why a save found the stored entry no longer the one the form started from. */
export type SaveConflict =
  /** Saved elsewhere since it was read: `current` is the entry as it now is. */
  | { kind: 'changed'; current: WikiEntry }
  /** Deleted elsewhere: saving would bring it back, so nothing was written. */
  | { kind: 'gone' };

export type SaveOutcome =
  { ok: true; entry: WikiEntry } | { ok: false; message: string; conflict?: SaveConflict };

type Row = Record<string, unknown>;
type Answer = { row: unknown } | { error: unknown } | { conflict: SaveConflict; error: unknown };

/** The signed-in writer's id, by the category's rule; `undefined` means "stop, nobody is signed in". */
async function writerId(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
): Promise<string | null | undefined> {
  if (spec.user === 'none') return null;
  let id: string | null = null;
  try {
    const { data } = await cloud.auth.getUser();
    id = data.user?.id ?? null;
  } catch (error) {
    console.warn('[wiki] no se pudo leer el usuario actual:', error);
  }
  if (spec.user === 'optional' || id !== null) return id;
  try {
    const { data } = await cloud.auth.getSession();
    id = data.session?.user.id ?? null;
  } catch (error) {
    console.warn('[wiki] no se pudo leer la sesión actual:', error);
  }
  return id ?? undefined;
}

/** The row as written: every text trimmed or null, the picture columns for picture categories. */
export function rowOf(
  spec: WikiCategorySpec,
  form: WikiEntry,
  id: string | null,
  projectId: string,
  userId: string | null,
  imageUrl: string | null,
  untitled: string,
): Row {
  const row: Row = {};
  if (id !== null) row.id = id;
  row.project_id = projectId;
  if (spec.sendsUserId) row.user_id = userId;
  for (const column of spec.textColumns) row[column] = writtenText(form.texts[column]);
  row[spec.nameColumn] = (form.texts[spec.nameColumn] ?? '').trim();
  if (spec.kind === 'note') {
    // A note's title is never empty in storage, and its body is kept as typed.
    if (row.title === '') row.title = untitled;
    row.content = form.texts.content ?? '';
  }
  if (spec.image) {
    row.image_url = imageUrl;
    row[spec.image.cropColumn] = form.crop;
    if (spec.image.hasShape) row.image_shape = form.shape;
  }
  return row;
}

/** An update of the version `loadedAt` only; what else was found when it reached nothing. */
async function sendConditional(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
  row: Row,
  existing: { id: string; loadedAt: string },
): Promise<Answer> {
  const { id: _id, ...fields } = row;
  const outcome = await updateIfUnchanged(cloud, {
    table: spec.table,
    match: { id: existing.id },
    loadedAt: existing.loadedAt,
    fields,
  });
  switch (outcome.kind) {
    case 'saved':
      return { row: outcome.row };
    case 'failed':
      return { error: outcome.error };
    case 'refused':
      return { error: { code: CLOUD_NOTHING_SAVED, message: 'nothing saved' } };
    case 'gone':
      return { conflict: { kind: 'gone' }, error: null };
    case 'changed': {
      const current = entryFromRow(spec, outcome.current);
      if (!current) return { conflict: { kind: 'gone' }, error: null };
      return { conflict: { kind: 'changed', current }, error: null };
    }
  }
}

async function send(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
  row: Row,
  existingId: string,
  loadedAt: string,
): Promise<Answer> {
  if (existingId !== '' && loadedAt !== '') {
    return sendConditional(cloud, spec, row, { id: existingId, loadedAt });
  }
  try {
    const table = cloud.from(spec.table);
    // A new entry's id was made here, so an upsert can only meet a row of this very save.
    if (spec.save === 'upsert' && existingId === '') {
      const { data, error } = await table.upsert(row, { onConflict: 'id' }).select();
      if (error) return { error };
      return { row: Array.isArray(data) ? data[0] : data };
    }
    const request = existingId !== '' ? table.update(row).eq('id', existingId) : table.insert(row);
    const { data, error } = await request.select().maybeSingle();
    if (error) return { error };
    return { row: data };
  } catch (error) {
    return { error };
  }
}

/** The service's words for a column the table lacks (an older database), naming `column`. */
const missesColumn = (error: unknown, column: string) => {
  if (!isObject(error) && !(error instanceof Error)) return false;
  const { message, code } = error as { message?: unknown; code?: unknown };
  const text = String(message ?? '').toLowerCase();
  if (!text.includes(column)) return false;
  return code === '42703' || code === 'PGRST204' || /does not exist|could not find/.test(text);
};

/**
 * One attempt: the row, and for a table with an optional column, the same row
 * without it when the first request fails.
 */
async function attempt(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
  row: Row,
  existingId: string,
  loadedAt: string,
): Promise<Answer> {
  const first = await send(cloud, spec, row, existingId, loadedAt);
  const optional = spec.optionalColumn;
  // Only a database that lacks the column gets the row without it: any other
  // failure must not quietly drop what the writer typed there.
  if ('row' in first || optional === undefined || !missesColumn(first.error, optional)) {
    return first;
  }
  const { [optional]: _dropped, ...narrower } = row;
  return send(cloud, spec, narrower, existingId, loadedAt);
}

/** The saved row, retried once without `user_id` for databases that lack the column. */
async function writeRow(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
  row: Row,
  existingId: string,
  loadedAt: string,
): Promise<Answer> {
  const answer = await attempt(cloud, spec, row, existingId, loadedAt);
  if ('row' in answer || !spec.sendsUserId || !missesColumn(answer.error, 'user_id')) {
    return answer;
  }
  const { user_id: _dropped, ...withoutUser } = row;
  return attempt(cloud, spec, withoutUser, existingId, loadedAt);
}

/** The category's wording of a failed save. */
export function saveErrorMessage(spec: WikiCategorySpec, t: Translate, error: unknown): string {
  const key = spec.saveErrorKey;
  const say = (message: string) => t(key, { message });
  if (spec.saveErrorStyle === 'server_message') {
    const message = isObject(error) || error instanceof Error ? (error as Row).message : error;
    return say(typeof message === 'string' ? message : wikiErrorText(error, t));
  }
  if (spec.saveErrorStyle === 'exception_message') {
    const message = error instanceof Error || isObject(error) ? (error as Row).message : null;
    return say(
      typeof message === 'string' && message !== '' ? message : t('wiki.common.err_unknown'),
    );
  }
  return say(wikiErrorText(error, t));
}

/**
 * Saves the form. On success the saved entry is returned (as the server
 * stored it), the replaced picture is removed, the location cover cache is
 * brought up to date and the revision signal raised. On failure the message
 * to show; nothing was written and any picture uploaded for it is gone again.
 */
export async function saveEntry(ctx: RecordsContext, request: SaveRequest): Promise<SaveOutcome> {
  const { cloud, t } = ctx;
  const { spec, projectId, form, image } = request;
  if (projectId.trim() === '') return { ok: false, message: t(spec.missingProjectKey) };
  if (spec.nameRequiredKey && (form.texts[spec.nameColumn] ?? '').trim() === '') {
    return { ok: false, message: t(spec.nameRequiredKey) };
  }
  const userId = await writerId(cloud, spec);
  if (userId === undefined) return { ok: false, message: t('wiki.common.err_no_session') };

  const id = form.id !== '' ? form.id : spec.serverMakesId ? null : (ctx.newId ?? newEntryId)();
  let imageUrl: string | null = form.imageUrl === '' ? null : form.imageUrl;
  let uploaded: string | null = null;
  if (spec.image && image.kind === 'replace' && id !== null) {
    const upload = await uploadWikiImage(cloud, spec.image, projectId, id, image.file, ctx.now);
    if (!upload.ok) return { ok: false, message: saveErrorMessage(spec, t, upload.error) };
    imageUrl = uploaded = upload.url;
  } else if (image.kind === 'remove') {
    imageUrl = null;
  }

  const row = rowOf(spec, form, id, projectId, userId, imageUrl, t('wiki.free_notes.untitled'));
  const answer = await writeRow(cloud, spec, row, form.id, form.updatedAt);
  const saved = 'row' in answer ? entryFromRow(spec, answer.row) : null;
  if (!saved) {
    if (uploaded !== null) void removeStoredFile(cloud, ctx.cloudUrl, uploaded);
    if ('conflict' in answer) {
      const key =
        answer.conflict.kind === 'gone'
          ? 'wiki.common.conflict_gone_message'
          : 'wiki.common.conflict_changed_message';
      return { ok: false, message: t(key), conflict: answer.conflict };
    }
    // An answer without a row saved nothing the writer could see again.
    const error = 'error' in answer ? answer.error : new Error(t('wiki.common.err_db_no_row'));
    return { ok: false, message: saveErrorMessage(spec, t, error) };
  }
  if (saved.projectId === '') saved.projectId = projectId;

  const before = form.imageUrl;
  if (spec.image && before !== '' && before !== saved.imageUrl) {
    void removeStoredFile(cloud, ctx.cloudUrl, before);
  }
  if (spec.kind === 'location') rememberLocationCover(saved.id, shownImage(saved));
  useWikiRevision.getState().raise(projectId);
  return { ok: true, entry: saved };
}

/** A random version-4 id for a new entry. */
export function newEntryId(): string {
  return crypto.randomUUID();
}
