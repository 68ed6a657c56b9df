// A chapter's document as the paragraphs of the Word file. The chapter is
// read through the editor's own schema, so the export sees exactly the
// blocks and marks the writer sees on the page, and the result is plain data
// (no word-processor objects yet): it can be checked in tests and handed to
// the packer wherever that runs.
import type { Mark, Node as DocNode, Schema } from '@tiptap/pm/model';
import { createDocument, getSchema } from '@tiptap/react';
import { chapterExtensions, unwrapPages } from '../editor';
import type { BodyContext } from './bodyContext';
import {
  BULLET_REFERENCE,
  ORDERED_REFERENCE,
  type ExportAlignment,
  type ParagraphSpec,
  type RunSpec,
} from './specs';

export {
  BULLET_REFERENCE,
  ORDERED_REFERENCE,
  type ExportAlignment,
  type ParagraphSpec,
  type RunSpec,
} from './specs';

export const CODE_FONT = 'Consolas';
/** Lists deeper than this stay at the deepest level Word numbers. */
export const MAX_LIST_LEVEL = 8;

interface ListContext {
  reference: string;
  level: number;
}

let chapterSchema: Schema | null = null;

function schema(): Schema {
  chapterSchema ??= getSchema(chapterExtensions());
  return chapterSchema;
}

/** A chapter's stored HTML as the editor's document (legacy pages unwrapped). */
export function parseChapterDocument(html: string): DocNode {
  return createDocument(unwrapPages(html || '<p></p>'), schema());
}

function alignmentOf(node: DocNode): ExportAlignment | undefined {
  switch (node.attrs.textAlign) {
    case 'left':
      return 'left';
    case 'center':
      return 'center';
    case 'right':
      return 'right';
    case 'justify':
      return 'both';
    default:
      return undefined;
  }
}

function has(marks: readonly Mark[], name: string): boolean {
  return marks.some((m) => m.type.name === name);
}

function textRun(text: string, marks: readonly Mark[], ctx: BodyContext): RunSpec {
  const run: RunSpec = { text, font: ctx.font, halfPoints: ctx.halfPoints };
  const dropCap = has(marks, 'dropCap');
  // A drop cap adds weight or slant when the settings ask for it; it never
  // takes away what the letter already had.
  if (has(marks, 'bold') || (dropCap && ctx.dropCapBold)) run.bold = true;
  if (has(marks, 'italic') || (dropCap && ctx.dropCapItalic)) run.italics = true;
  if (has(marks, 'strike')) run.strike = true;
  if (has(marks, 'underline')) run.underline = true;
  if (dropCap) run.halfPoints = Math.max(2, Math.round(ctx.halfPoints * ctx.dropCapSize));
  return run;
}

/** The runs of a textblock; links and inline code are plain text in the body font. */
function runsOf(block: DocNode, ctx: BodyContext): RunSpec[] {
  const runs: RunSpec[] = [];
  block.forEach((child) => {
    if (child.isText) runs.push(textRun(child.text ?? '', child.marks, ctx));
    else if (child.type.name === 'hardBreak') {
      runs.push({ text: '', lineBreak: true, font: ctx.font, halfPoints: ctx.halfPoints });
    }
  });
  if (runs.length === 0) runs.push({ text: '', font: ctx.font, halfPoints: ctx.halfPoints });
  return runs;
}

function bodyParagraph(
  runs: RunSpec[],
  alignment: ExportAlignment | undefined,
  ctx: BodyContext,
  list: ListContext | null,
): ParagraphSpec {
  const spec: ParagraphSpec = { kind: 'body', alignment: alignment ?? 'both', runs };
  if (list) spec.numbering = { reference: list.reference, level: list.level };
  else if (ctx.firstLineIndent !== null) spec.firstLineIndent = ctx.firstLineIndent;
  return spec;
}

function headingLevel(value: unknown): number {
  const level = typeof value === 'number' ? value : Number.parseInt(String(value), 10);
  if (!Number.isFinite(level)) return 1;
  return Math.min(6, Math.max(1, Math.trunc(level)));
}

function mapList(
  list: DocNode,
  reference: string,
  level: number,
  ctx: BodyContext,
  out: ParagraphSpec[],
): void {
  const inner: ListContext = { reference, level: Math.min(level, MAX_LIST_LEVEL) };
  list.forEach((item) => {
    // Each block of an item is mapped in the list's context: every paragraph
    // is a numbered line, nested lists go one level deeper.
    item.forEach((block) => mapBlock(block, ctx, inner, out));
  });
}

function mapBlock(
  node: DocNode,
  ctx: BodyContext,
  list: ListContext | null,
  out: ParagraphSpec[],
): void {
  const nextLevel = list ? list.level + 1 : 0;
  switch (node.type.name) {
    case 'paragraph':
      out.push(bodyParagraph(runsOf(node, ctx), alignmentOf(node), ctx, list));
      return;
    case 'heading':
      out.push({
        kind: 'heading',
        level: headingLevel(node.attrs.level),
        alignment: alignmentOf(node) ?? 'left',
        runs: runsOf(node, ctx),
      });
      return;
    case 'bulletList':
      mapList(node, BULLET_REFERENCE, nextLevel, ctx, out);
      return;
    case 'orderedList':
      mapList(node, ORDERED_REFERENCE, nextLevel, ctx, out);
      return;
    case 'listItem':
      node.forEach((block) => mapBlock(block, ctx, list, out));
      return;
    case 'blockquote':
      node.forEach((block) => mapBlock(block, ctx, list, out));
      return;
    case 'horizontalRule':
      out.push({
        kind: 'rule',
        runs: [{ text: '', font: ctx.font, halfPoints: ctx.halfPoints }],
      });
      return;
    case 'codeBlock':
      out.push({
        kind: 'code',
        runs: [{ text: node.textContent, font: CODE_FONT, halfPoints: ctx.halfPoints }],
      });
      return;
    default: {
      const text = node.textContent;
      if (text === '') return;
      const runs = [{ text, font: ctx.font, halfPoints: ctx.halfPoints }];
      out.push(bodyParagraph(runs, alignmentOf(node), ctx, list));
    }
  }
}

/** The paragraphs of one chapter, in order. */
export function chapterParagraphs(html: string, ctx: BodyContext): ParagraphSpec[] {
  const doc = parseChapterDocument(html);
  const out: ParagraphSpec[] = [];
  if (doc.type.name === 'doc') doc.forEach((block) => mapBlock(block, ctx, null, out));
  if (out.length === 0) {
    out.push(
      bodyParagraph(
        [{ text: '', font: ctx.font, halfPoints: ctx.halfPoints }],
        undefined,
        ctx,
        null,
      ),
    );
  }
  return out;
}

/** The paragraph that starts every chapter after the first on a new page. */
export function pageBreakParagraph(): ParagraphSpec {
  return { kind: 'pageBreak', runs: [] };
}
