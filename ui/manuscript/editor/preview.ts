// HTML shown outside the editor (a version preview) did not pass through the
// editor, so it is read through the editor's own schema and written back out
// by the schema's serialiser. What comes out is exactly what the editor would
// show for that text: only the chapter's nodes and marks, and only the
// attributes those definitions write (alignment on paragraphs and headings,
// the drop cap's own marker and class, a link's accepted address). A new node
// or mark in the schema shows up here by itself, and anything the schema does
// not know (scripts, event attributes, classes and styles of the page's own,
// a fixed overlay) never reaches the page.
import DOMPurify from 'dompurify';
import { getSchema } from '@tiptap/react';
import { DOMParser as SchemaParser, DOMSerializer, type Mark, type Schema } from '@tiptap/pm/model';
import { chapterExtensions } from './schema';

let chapterSchema: Schema | null = null;
let serializer: DOMSerializer | null = null;

function previewSerializer(schema: Schema): DOMSerializer {
  const base = DOMSerializer.fromSchema(schema);
  const writeLink = base.marks.link;
  if (!writeLink) return base;
  // The schema reads a link's target, rel and class from stored HTML as they
  // were written; a class of the page's own on an anchor could lay it over the
  // dialog. Only the address is the writer's; everything else is written the
  // way the editor writes a new link.
  return new DOMSerializer(base.nodes, {
    ...base.marks,
    link: (mark: Mark, inline: boolean) =>
      writeLink(mark.type.create({ href: mark.attrs.href as unknown }), inline),
  });
}

function schemaAndSerializer(): [Schema, DOMSerializer] {
  chapterSchema ??= getSchema(chapterExtensions());
  serializer ??= previewSerializer(chapterSchema);
  return [chapterSchema, serializer];
}

/** The chapter HTML as the editor would show it, safe to place in the page. */
export function previewHtml(html: string): string {
  const [schema, writer] = schemaAndSerializer();
  // The schema parser only reads the DOM, but the DOM is built first, so
  // anything that could act while it is built (an image's error handler, a
  // script) is removed before the text becomes nodes at all.
  const fragment = DOMPurify.sanitize(html, { RETURN_DOM_FRAGMENT: true });
  if (!fragment) return '';
  const doc = SchemaParser.fromSchema(schema).parse(fragment);
  const holder = document.createElement('div');
  holder.appendChild(writer.serializeFragment(doc.content, { document }));
  return holder.innerHTML;
}
