// Reading a chosen .docx into the chapters the dialog lists: the file is
// checked, converted by the Word reader (loaded only when a file is chosen,
// since most sessions never import), split and cleaned.
import { cleanChapterHtml } from './clean';
import { EMPTY_TITLE, parseInert, splitChapters } from './split';

export interface DetectedChapter {
  title: string;
  content: string;
  selected: boolean;
}

/** Larger files are refused before they are read: a manuscript is a few MB at most. */
export const MAX_DOCX_BYTES = 25 * 1024 * 1024;

/** Why a file could not be read; each has its own message for the writer. */
export type ReadFailure = 'too_large' | 'protected' | 'parse' | 'empty';

export class DocxReadError extends Error {
  constructor(
    readonly reason: ReadFailure,
    cause?: unknown,
  ) {
    super(`docx: ${reason}`, cause === undefined ? undefined : { cause });
    this.name = 'DocxReadError';
  }
}

// A .docx is a zip package. A password-protected Word file is an encrypted
// compound file instead, which starts with this signature.
const ZIP_SIGNATURE = [0x50, 0x4b, 0x03, 0x04];
const COMPOUND_FILE_SIGNATURE = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];

function startsWith(bytes: Uint8Array, signature: readonly number[]): boolean {
  return signature.every((b, i) => bytes[i] === b);
}

export type DocxToHtml = (bytes: ArrayBuffer) => Promise<string>;

/** The Word reader with its standard mapping; images are dropped, not embedded. */
export const mammothToHtml: DocxToHtml = async (bytes) => {
  const mammoth = (await import('mammoth')).default;
  const result = await mammoth.convertToHtml(
    { arrayBuffer: bytes },
    // Images are removed by the cleaning anyway; skipping their data here
    // keeps a picture-heavy file from filling memory with base64 text.
    { convertImage: mammoth.images.imgElement(() => Promise.resolve({ src: '' })) },
  );
  return result.value;
};

/** Whether converted HTML holds any text at all. */
function hasText(html: string): boolean {
  return (parseInert(html)?.textContent ?? '').trim() !== '';
}

/** The chapters of a converted document, titled and cleaned, all selected. */
export function chaptersFromHtml(html: string): DetectedChapter[] {
  return splitChapters(html).map((chapter) => ({
    title: chapter.title.trim() || EMPTY_TITLE,
    content: cleanChapterHtml(chapter.content),
    selected: true,
  }));
}

/** Reads a chosen file into chapters, or throws a DocxReadError saying why not. */
export async function detectChapters(
  file: Blob,
  toHtml: DocxToHtml = mammothToHtml,
): Promise<DetectedChapter[]> {
  if (file.size > MAX_DOCX_BYTES) throw new DocxReadError('too_large');
  const bytes = await file.arrayBuffer();
  const head = new Uint8Array(bytes, 0, Math.min(8, bytes.byteLength));
  if (startsWith(head, COMPOUND_FILE_SIGNATURE)) throw new DocxReadError('protected');
  if (!startsWith(head, ZIP_SIGNATURE)) throw new DocxReadError('parse');
  let html: string;
  try {
    html = await toHtml(bytes);
  } catch (error) {
    throw new DocxReadError('parse', error);
  }
  if (!hasText(html)) throw new DocxReadError('empty');
  return chaptersFromHtml(html);
}

/** The card's preview: the text with white space collapsed, at most 220 characters. */
export function previewText(content: string): string {
  const text = (parseInert(content)?.textContent ?? '').replace(/\s+/g, ' ').trim();
  const chars = Array.from(text);
  return chars.length <= 220 ? text : `${chars.slice(0, 220).join('')}…`;
}
