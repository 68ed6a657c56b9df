// The manuscript as a Word document: what the settings become in the file,
// the mapping of the chapter blocks, the package and the export action.
export { bodyContext, pageGeometry, exportFontName, type BodyContext } from './bodyContext';
export { chapterParagraphs, BULLET_REFERENCE, ORDERED_REFERENCE } from './blocks';
export { manuscriptFileName } from './fileName';
export { DOCX_MIME } from './pack';
export {
  buildManuscript,
  exportManuscript,
  NoChaptersError,
  type ExportProgress,
} from './exportManuscript';
