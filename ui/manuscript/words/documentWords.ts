// The word count of an open chapter, kept up while the writer types.
//
// Counting the stored HTML of a long chapter on every pause would walk the
// whole book each time. The editor's document is a tree of immutable nodes
// that successive versions share, so a count remembered per node stays true
// for as long as that node lives: after a keystroke only the paragraph that
// changed, and the containers above it, are counted again.
//
// The result must equal countWords() of the chapter's HTML exactly, joins
// included: tags vanish without leaving a space, so the last word of one
// block and the first of the next count as one. Each node therefore keeps,
// besides its count, whether its text starts and ends inside a word, and
// counts are combined the way their texts would be concatenated.
import { DOMSerializer, type Node as DocNode } from '@tiptap/pm/model';
import { countWords } from './wordCount';

/** What the word count needs to know of a stretch of text to join it to its neighbours. */
export interface WordStretch {
  /** Words in the stretch on its own. */
  count: number;
  /** The stretch holds no character at all (only tags), so it joins nothing. */
  empty: boolean;
  /** Its first character belongs to a word. */
  opensInWord: boolean;
  /** Its last character belongs to a word. */
  closesInWord: boolean;
}

const NOTHING: WordStretch = { count: 0, empty: true, opensInWord: false, closesInWord: false };

// The same tag and white-space definitions as countWords().
const TAG = /<[^>]*>?/g;
const STARTS_IN_WORD = /^\S/;
const ENDS_IN_WORD = /\S$/;

/** The stretch of one piece of HTML, counted by the shared rule. */
export function stretchOfHtml(html: string): WordStretch {
  const text = html.replace(TAG, '');
  if (text === '') return NOTHING;
  return {
    count: countWords(text),
    empty: false,
    opensInWord: STARTS_IN_WORD.test(text),
    closesInWord: ENDS_IN_WORD.test(text),
  };
}

/** The stretch of `a` followed directly by `b`. */
export function joinStretches(a: WordStretch, b: WordStretch): WordStretch {
  if (a.empty) return b;
  if (b.empty) return a;
  return {
    count: a.count + b.count - (a.closesInWord && b.opensInWord ? 1 : 0),
    empty: false,
    opensInWord: a.opensInWord,
    closesInWord: b.closesInWord,
  };
}

const stretches = new WeakMap<DocNode, WordStretch>();
let scratch: Document | null = null;

function htmlOfNode(node: DocNode): string {
  scratch ??= document.implementation.createHTMLDocument('');
  const dom = DOMSerializer.fromSchema(node.type.schema).serializeNode(node, { document: scratch });
  return 'outerHTML' in dom ? (dom as Element).outerHTML : (dom.textContent ?? '');
}

// A container's own tags add no text, so its stretch is that of its children
// joined. Only attributes could break this (a ">" inside one ends the tag
// early for the rule), so a container with such characters in its
// attributes is serialised whole like a paragraph.
function attributesAreTagSafe(node: DocNode): boolean {
  for (const value of Object.values(node.attrs)) {
    if (typeof value === 'string' && /[<>]/.test(value)) return false;
  }
  return true;
}

function stretchOfNode(node: DocNode): WordStretch {
  const known = stretches.get(node);
  if (known) return known;
  let stretch: WordStretch;
  if (node.isTextblock || node.isLeaf || node.isInline || !attributesAreTagSafe(node)) {
    stretch = stretchOfHtml(htmlOfNode(node));
  } else {
    stretch = NOTHING;
    node.forEach((child) => {
      stretch = joinStretches(stretch, stretchOfNode(child));
    });
  }
  stretches.set(node, stretch);
  return stretch;
}

/**
 * Words of an editor document, equal to countWords() of its HTML. Only the
 * nodes not seen before are serialised and counted.
 */
export function countDocumentWords(doc: DocNode): number {
  let stretch = NOTHING;
  doc.forEach((block) => {
    stretch = joinStretches(stretch, stretchOfNode(block));
  });
  return stretch.count;
}
