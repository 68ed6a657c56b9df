// Cutting a converted Word document into chapters. A document with top-level
// or nested first- or second-level headings is cut at its top-level ones;
// one without them is cut at paragraphs that start with the word for
// "chapter". Whatever comes before the first cut is a chapter of its own.
//
// The HTML is read with the page's DOM parser into a separate document: it
// is inert there (no script runs, no image or style sheet is fetched), which
// matters because it came from a file the writer did not necessarily make.

/** Title of the text that comes before the first chapter heading. */
export const LEADING_CHUNK_TITLE = 'Documento';
/** Title of a chapter whose heading holds no text. */
export const EMPTY_TITLE = 'Sin título';
const ROOT_ID = 'nerith-import-root';

/** A paragraph that opens a chapter: "Capítulo", "Capitulo" or "Chapter" as a whole word. */
export const CHAPTER_PARAGRAPH = /^\s*(capítulo|capitulo|chapter)(?![\p{L}\p{N}_])/iu;

export interface RawChapter {
  title: string;
  /** The chapter's HTML as converted, not yet cleaned. */
  content: string;
}

/** Parses HTML into an inert document and returns the element wrapped around it. */
export function parseInert(html: string): HTMLElement | null {
  const doc = new DOMParser().parseFromString(
    `<!doctype html><html><body><div id="${ROOT_ID}">${html}</div></body></html>`,
    'text/html',
  );
  return doc.getElementById(ROOT_ID);
}

function isHeadingSeparator(el: Element): boolean {
  return el.tagName === 'H1' || el.tagName === 'H2';
}

function isChapterParagraph(el: Element): boolean {
  return el.tagName === 'P' && CHAPTER_PARAGRAPH.test((el.textContent ?? '').trim());
}

/** The chapters of a converted document, titles trimmed, contents as converted. */
export function splitChapters(html: string): RawChapter[] {
  const root = parseInert(html);
  if (!root) throw new Error('No se pudo leer el documento convertido.');
  const byHeadings = root.querySelector('h1, h2') !== null;
  const isSeparator = byHeadings ? isHeadingSeparator : isChapterParagraph;

  const chapters: RawChapter[] = [];
  let title = LEADING_CHUNK_TITLE;
  let chunk: string[] = [];
  const close = (last: boolean) => {
    const content = chunk.join('').trim();
    if (content !== '') chapters.push({ title, content });
    else if (last) chapters.push({ title, content: '<p></p>' });
    chunk = [];
  };

  for (const node of [...root.childNodes]) {
    if (node.nodeType === Node.ELEMENT_NODE && isSeparator(node as Element)) {
      close(false);
      const text = (node.textContent ?? '').trim();
      title = byHeadings ? text || EMPTY_TITLE : text;
    } else if (node.nodeType === Node.ELEMENT_NODE) {
      chunk.push((node as Element).outerHTML);
    } else if (node.nodeType === Node.TEXT_NODE) {
      // The converter writes only elements at the top level; loose text is
      // kept rather than lost, as it would read in the document.
      chunk.push(escapeText(node.textContent ?? ''));
    }
  }
  close(true);
  return chapters.filter((c) => c.content.trim() !== '');
}

function escapeText(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}
