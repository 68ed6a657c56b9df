// The chapter document model: which nodes and marks a chapter may hold and
// how they read from and write to the stored HTML. Stored chapters are parsed
// through this schema only, so markup outside it (scripts, event attributes,
// foreign elements) is dropped on the way in and can never run.
import StarterKit from '@tiptap/starter-kit';
import type { AnyExtension } from '@tiptap/react';
import { CaretBlock } from './extensions/caretBlock';
import { DropCap } from './extensions/dropCap';
import { isAllowedLinkAddress } from './extensions/links';
import { Placeholder } from './extensions/placeholder';
import { PastedHtml, StoredParagraph, storedHeading } from './extensions/storedText';
import { TextAlign } from './extensions/textAlign';
import { Typography } from './extensions/typography';

/** Undo keeps this many steps; changes closer together than the delay form one step. */
export const UNDO_DEPTH = 100;
export const UNDO_GROUP_DELAY_MS = 500;

export interface ChapterExtensionOptions {
  placeholder?: string;
  /**
   * Extensions that bind the editor to a shared document. A shared document
   * brings its own undo, which undoes only this writer's changes; the
   * editor's own would undo a co-writer's too.
   */
  shared?: AnyExtension[];
}

export function chapterExtensions(options: ChapterExtensionOptions = {}): AnyExtension[] {
  return [
    StarterKit.configure({
      // Both read their stored text verbatim (extensions/storedText.ts).
      paragraph: false,
      heading: false,
      undoRedo: options.shared ? false : { depth: UNDO_DEPTH, newGroupDelay: UNDO_GROUP_DELAY_MS },
      // The stored form ends with whatever block the writer wrote last.
      trailingNode: false,
      link: {
        openOnClick: true,
        autolink: true,
        linkOnPaste: true,
        HTMLAttributes: { target: '_blank', rel: 'noopener noreferrer nofollow' },
        isAllowedUri: (url) => isAllowedLinkAddress(url),
        shouldAutoLink: (url) => isAllowedLinkAddress(url),
      },
    }),
    StoredParagraph,
    storedHeading([1, 2, 3, 4, 5, 6]),
    PastedHtml,
    DropCap,
    TextAlign,
    Typography,
    Placeholder.configure({ text: options.placeholder ?? '' }),
    CaretBlock,
    ...(options.shared ?? []),
  ];
}
