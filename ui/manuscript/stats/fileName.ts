// The name offered for a statistics export: "nerith_stats_", the project's
// title cleaned by the shared file-name rule, then ".json".
import { cleanFileStem, isReservedFileStem, MAX_STEM_BYTES } from '../../foundation/files/fileName';

/** The statistics file keeps a short name, easy to read in a file list. */
const MAX_STEM_CHARS = 80;
/** Stands in for a title that cleans down to nothing or to a device name. */
const LAST_RESORT = 'proyecto';

/**
 * The file name for the project's statistics. An empty title gives way to
 * the fallback title; a title with nothing usable left after cleaning, or
 * one that is a device name Windows keeps, gives "proyecto".
 */
export function exportFileName(title: string, fallbackTitle: string): string {
  const source = title.trim() || fallbackTitle.trim();
  const stem = cleanFileStem(source, MAX_STEM_BYTES, MAX_STEM_CHARS);
  return `nerith_stats_${stem === '' || isReservedFileStem(stem) ? LAST_RESORT : stem}.json`;
}
