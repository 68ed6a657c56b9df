// The export's paragraphs as plain data, shared by the conversion on the
// page and the packer in its worker. Nothing here may import the editor:
// the worker's bundle would pull in the whole of it, styles and all, and a
// worker has no document to put styles in.

export const BULLET_REFERENCE = 'nerith-export-bullet';
export const ORDERED_REFERENCE = 'nerith-export-ordered';

export type ExportAlignment = 'left' | 'center' | 'right' | 'both';

export interface RunSpec {
  text: string;
  /** A hard line break; such a run carries no text. */
  lineBreak?: true;
  font: string;
  halfPoints: number;
  bold?: true;
  italics?: true;
  strike?: true;
  underline?: true;
}

export interface ParagraphSpec {
  kind: 'body' | 'heading' | 'rule' | 'code' | 'pageBreak';
  /** Heading level 1–6, headings only. */
  level?: number;
  alignment?: ExportAlignment;
  firstLineIndent?: number;
  numbering?: { reference: string; level: number };
  runs: RunSpec[];
}
