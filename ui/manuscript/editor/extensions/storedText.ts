// A chapter must read back from its stored HTML exactly as it was written.
//
// The serialiser writes each text block's characters as they are, spaces
// included. Read with the HTML rules for white space, a space at the end or
// the start of a paragraph, after a line break, or a paragraph of spaces only
// would vanish on the next opening. That changes the words: the word count
// runs the last word of a block into the first of the next unless white
// space lies between them, so "The end. " followed by "Next" is two words
// while typing and one after a reload, and the chapter list, the live count
// and two versions of the same text disagree. Paragraphs and headings are
// therefore read keeping every white-space character; the code block already
// is. White space between blocks is no text at all and is still dropped.
//
// HTML pasted from elsewhere is not our stored form: web pages indent their
// markup, and that indentation is no text the writer meant. A paste keeps
// the ordinary reading, so only what the editor itself wrote is read
// verbatim.
import { Extension, type AnyExtension } from '@tiptap/react';
import Heading from '@tiptap/extension-heading';
import Paragraph from '@tiptap/extension-paragraph';
import { DOMParser as SchemaParser, type Schema, type TagParseRule } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';

/** The nodes read verbatim from stored HTML (the code block is by its own nature). */
const VERBATIM_NODES = new Set(['paragraph', 'heading']);

function keepingWhiteSpace(rules: readonly TagParseRule[] | undefined): TagParseRule[] {
  return (rules ?? []).map((rule) => ({ ...rule, preserveWhitespace: 'full' }));
}

/** The paragraph, read keeping its white space. */
export const StoredParagraph = Paragraph.extend({
  parseHTML() {
    return keepingWhiteSpace(this.parent?.());
  },
});

/** The headings, read keeping their white space. */
export function storedHeading(levels: (1 | 2 | 3 | 4 | 5 | 6)[]): AnyExtension {
  return Heading.extend({
    parseHTML() {
      return keepingWhiteSpace(this.parent?.());
    },
  }).configure({ levels });
}

const pasteParsers = new WeakMap<Schema, SchemaParser>();

/** The schema's reader with white space handled the ordinary way. */
export function pasteParser(schema: Schema): SchemaParser {
  let parser = pasteParsers.get(schema);
  if (!parser) {
    const rules = SchemaParser.fromSchema(schema).rules.map((rule) => {
      if (!('node' in rule) || !rule.node || !VERBATIM_NODES.has(rule.node)) return rule;
      const { preserveWhitespace: _verbatim, ...ordinary } = rule;
      return ordinary;
    });
    parser = new SchemaParser(schema, rules);
    pasteParsers.set(schema, parser);
  }
  return parser;
}

/** Pasted HTML is read the ordinary way, not as our stored form. */
export const PastedHtml = Extension.create({
  name: 'pastedHtml',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('pastedHtml'),
        props: { clipboardParser: pasteParser(this.editor.schema) },
      }),
    ];
  },
});
