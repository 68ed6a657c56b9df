// The name offered for the exported manuscript.
import { cleanFileStem } from '../../foundation/files/fileName';

export const MANUSCRIPT_SUFFIX = '_manuscrito.docx';
const UNNAMED_PROJECT = 'Proyecto';

/**
 * The project title made safe for every file system, then the suffix. A
 * project without a title is "Proyecto"; a title that cleans down to nothing
 * leaves the suffix alone, which is still a valid name.
 */
export function manuscriptFileName(title: string | null | undefined): string {
  const source = title ? title : UNNAMED_PROJECT;
  return `${cleanFileStem(source)}${MANUSCRIPT_SUFFIX}`;
}
