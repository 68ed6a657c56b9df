// The Word package built from the export's paragraphs: the numbering of the
// two list references, the document defaults that make the body text look
// like the page on screen, one A4 or A5 section with the writer's margins,
// and the flag that makes word processors offer to update fields on opening.
import {
  AlignmentType,
  BorderStyle,
  Document,
  HeadingLevel,
  LevelFormat,
  LineRuleType,
  Packer,
  PageBreak,
  PageOrientation,
  Paragraph,
  ShadingType,
  TextRun,
  UnderlineType,
  convertInchesToTwip,
  type ILevelsOptions,
  type IParagraphOptions,
} from 'docx';
import type { BodyContext, PageGeometry } from './bodyContext';
import {
  BULLET_REFERENCE,
  ORDERED_REFERENCE,
  type ExportAlignment,
  type ParagraphSpec,
  type RunSpec,
} from './specs';

export const DOCX_MIME = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';

const BULLETS = ['•', '◦', '▪', '▫', '‣', '⁃', '•', '◦', '▪'];
const HANGING_TWIPS = 316;

/**
 * Left indent of a list level: 0.35 inch per level, in twips, rounded down
 * the way the writer library converts inches (the seventh level lands on
 * 3527, not 3528, and existing documents were made with exactly these).
 */
export function listIndent(level: number): number {
  return convertInchesToTwip(0.35 * (level + 1));
}

function levels(ordered: boolean): ILevelsOptions[] {
  return BULLETS.map((bullet, level) => ({
    level,
    format: ordered ? LevelFormat.DECIMAL : LevelFormat.BULLET,
    text: ordered ? `%${level + 1}.` : bullet,
    alignment: AlignmentType.LEFT,
    style: { paragraph: { indent: { left: listIndent(level), hanging: HANGING_TWIPS } } },
  }));
}

const ALIGNMENT = {
  left: AlignmentType.LEFT,
  center: AlignmentType.CENTER,
  right: AlignmentType.RIGHT,
  both: AlignmentType.BOTH,
} as const satisfies Record<ExportAlignment, unknown>;

const HEADINGS = [
  HeadingLevel.HEADING_1,
  HeadingLevel.HEADING_2,
  HeadingLevel.HEADING_3,
  HeadingLevel.HEADING_4,
  HeadingLevel.HEADING_5,
  HeadingLevel.HEADING_6,
];

function run(spec: RunSpec): TextRun {
  // Every run states its font and size, so a heading shows at the body size
  // in its style's colour, as on the page.
  return new TextRun({
    ...(spec.lineBreak ? { break: 1 } : { text: spec.text }),
    font: spec.font,
    size: spec.halfPoints,
    ...(spec.bold ? { bold: true } : {}),
    ...(spec.italics ? { italics: true } : {}),
    ...(spec.strike ? { strike: true } : {}),
    ...(spec.underline ? { underline: { type: UnderlineType.SINGLE } } : {}),
  });
}

function paragraph(spec: ParagraphSpec, ctx: BodyContext): Paragraph {
  const spacing = { line: ctx.line, lineRule: LineRuleType.AUTO, after: ctx.spaceAfter };
  const base: IParagraphOptions = { spacing, children: spec.runs.map(run) };
  switch (spec.kind) {
    case 'pageBreak':
      return new Paragraph({ spacing, children: [new PageBreak()] });
    case 'heading':
      return new Paragraph({
        ...base,
        heading: HEADINGS[(spec.level ?? 1) - 1],
        alignment: ALIGNMENT[spec.alignment ?? 'left'],
      });
    case 'rule':
      return new Paragraph({
        ...base,
        spacing: { ...spacing, before: 160, after: 160 },
        border: { bottom: { style: BorderStyle.SINGLE, color: '999999', size: 6, space: 1 } },
      });
    case 'code':
      return new Paragraph({
        ...base,
        shading: { type: ShadingType.CLEAR, color: 'auto', fill: 'F4F4F5' },
      });
    default:
      return new Paragraph({
        ...base,
        alignment: ALIGNMENT[spec.alignment ?? 'both'],
        ...(spec.numbering ? { numbering: spec.numbering } : {}),
        ...(spec.firstLineIndent !== undefined
          ? { indent: { firstLine: spec.firstLineIndent } }
          : {}),
      });
  }
}

/** The whole document as a Word package. */
export function manuscriptDocument(
  paragraphs: readonly ParagraphSpec[],
  ctx: BodyContext,
  page: PageGeometry,
): Document {
  return new Document({
    creator: 'Un-named',
    lastModifiedBy: 'Un-named',
    revision: 1,
    features: { updateFields: true },
    numbering: {
      config: [
        { reference: BULLET_REFERENCE, levels: levels(false) },
        { reference: ORDERED_REFERENCE, levels: levels(true) },
      ],
    },
    styles: {
      default: {
        document: {
          run: { font: ctx.font, size: ctx.halfPoints, sizeComplexScript: ctx.halfPoints },
          paragraph: {
            alignment: AlignmentType.BOTH,
            spacing: { line: ctx.line, lineRule: LineRuleType.AUTO, after: ctx.spaceAfter },
            ...(ctx.firstLineIndent !== null ? { indent: { firstLine: ctx.firstLineIndent } } : {}),
          },
        },
      },
    },
    sections: [
      {
        properties: {
          page: {
            size: { width: page.width, height: page.height, orientation: PageOrientation.PORTRAIT },
            margin: {
              top: page.top,
              bottom: page.bottom,
              left: page.left,
              right: page.right,
              header: 708,
              footer: 708,
              gutter: 0,
            },
          },
        },
        children: paragraphs.map((p) => paragraph(p, ctx)),
      },
    ],
  });
}

/** The package's bytes, deflate-compressed. */
export async function packDocument(doc: Document): Promise<Uint8Array> {
  return new Uint8Array(await Packer.toArrayBuffer(doc));
}

/** Everything the packer needs: plain data, so it can cross to a worker. */
export interface PackRequest {
  paragraphs: readonly ParagraphSpec[];
  ctx: BodyContext;
  page: PageGeometry;
}

/** The Word file's bytes for a request, built where this is called. */
export function packManuscript(request: PackRequest): Promise<Uint8Array> {
  return packDocument(manuscriptDocument(request.paragraphs, request.ctx, request.page));
}
