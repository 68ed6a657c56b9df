/**
 * Deleting an entry. Only once the row is gone do its board cards, its
 * pictures and its remembered cover go, and other views hear of it; a delete
 * that removed nothing changes nothing.
 */
// Straight from their files: the cloud's index also builds the page's client.
import { removeStoredFile } from '../../../foundation/cloud/storedFiles';
// Straight from its file: the board's index also holds its screen.
import { removeNodesBySourceId } from '../../blueprint/removeNodes';
import { forgetLocationCover } from '../locationCoverCache';
import type { WikiCategorySpec } from './categories';
import { entryFromRow } from './entry';
import { useWikiRevision } from './revisionSignal';
import type { RecordsContext } from './save';
import type { WikiEntry } from './types';

/** The picture addresses that go with a deleted entry. */
export function picturesOf(spec: WikiCategorySpec, entry: WikiEntry): string[] {
  if (!spec.image) return [];
  if (spec.kind === 'character') return [entry.imageUrl, entry.coverUrl].filter((a) => a !== '');
  // A location shows one cover: its own address, the older one, or the remembered one.
  if (spec.kind === 'location') {
    const shown = entry.imageUrl || entry.coverUrl;
    return shown === '' ? [] : [shown];
  }
  return entry.imageUrl === '' ? [] : [entry.imageUrl];
}

/**
 * Deletes the entry's row; true when it is gone. The row rules hide a row
 * the writer may not delete instead of refusing, so a delete that reached no
 * row is a failure too, not a success that would empty the list on screen.
 */
export async function deleteEntry(
  ctx: Pick<RecordsContext, 'cloud' | 'cloudUrl'>,
  spec: WikiCategorySpec,
  projectId: string,
  entry: WikiEntry,
): Promise<boolean> {
  const { cloud, cloudUrl } = ctx;
  let removedRow: WikiEntry | null;
  try {
    const { data, error } = await cloud.from(spec.table).delete().eq('id', entry.id).select('*');
    if (error) {
      console.error(`[wiki] no se pudo borrar de ${spec.table}:`, error.message);
      return false;
    }
    if (!Array.isArray(data) || data.length === 0) {
      console.error(`[wiki] el borrado en ${spec.table} no alcanzó ninguna fila`);
      return false;
    }
    removedRow = entryFromRow(spec, data[0]);
  } catch (error) {
    console.error(`[wiki] error inesperado al borrar de ${spec.table}:`, error);
    return false;
  }
  await removeNodesBySourceId(cloud, projectId, entry.id);
  // The row as it was deleted names the pictures it pointed at then: another
  // window may have replaced the one this screen loaded.
  const pictures = new Set(picturesOf(spec, entry));
  if (removedRow) for (const address of picturesOf(spec, removedRow)) pictures.add(address);
  for (const address of pictures) void removeStoredFile(cloud, cloudUrl, address);
  if (spec.kind === 'location') forgetLocationCover(entry.id);
  useWikiRevision.getState().raise(projectId);
  return true;
}
