// The words of a chapter as its editor will hold it.
//
// When a chapter opens, the editor is built from the stored content with the
// title heading put in front, and the engine reads that HTML into its own
// document: pages left by the old layout are gone, white space between blocks
// is dropped, entities are read as characters and written back in the
// engine's form. Counting the HTML handed to the editor would therefore show
// one figure for the moment between opening and the editor being ready, and
// another as soon as it is. Reading the same HTML through the same schema
// gives, before the editor exists, the very count it will have.
import { createDocument, getSchema } from '@tiptap/react';
import type { Schema } from '@tiptap/pm/model';
import { chapterExtensions } from '../editor/schema';
import { withTitleHeading } from '../editor/chapterHtml';
import { countDocumentWords } from './documentWords';

let chapterSchema: Schema | null = null;

// Every render of the canvas may ask again for the same chapter; a parse of
// a long chapter is not free, so the last answers are kept by value.
const REMEMBERED = 8;
const remembered: { html: string; words: number }[] = [];

/**
 * Words of the document the editor builds from this HTML (what the canvas
 * hands it as the text to show), before the editor exists. Equal to
 * countDocumentWords() of that editor's document once it is ready.
 */
export function countEditorWords(html: string): number {
  const known = remembered.find((e) => e.html === html);
  if (known) return known.words;
  chapterSchema ??= getSchema(chapterExtensions());
  const words = countDocumentWords(createDocument(html, chapterSchema));
  remembered.unshift({ html, words });
  remembered.length = Math.min(remembered.length, REMEMBERED);
  return words;
}

/**
 * Words of a stored chapter as the editor shows it once opened: its content
 * with the title heading, read through the chapter schema.
 */
export function openedChapterWords(content: string | null | undefined, title: string): number {
  return countEditorWords(withTitleHeading(content ?? '', title));
}
