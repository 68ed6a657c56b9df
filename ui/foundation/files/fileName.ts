// The part of an exported file's name that comes from something the writer
// typed (a project title). Every system the app runs on, and every system a
// file may be copied to later, must accept the name: Windows refuses
// < > : " / \ | ? * and control characters, a slash anywhere would turn the
// name into a path, and most file systems stop at 255 bytes.

/** Characters some file system refuses in a name, and every control character. */
// eslint-disable-next-line no-control-regex
const REFUSED = /[<>:"/\\|?*\u0000-\u001f\u007f]/g;

/** Room left for a prefix and a suffix such as "_manuscrito.docx" within 255 bytes. */
export const MAX_STEM_BYTES = 200;

const encoder = new TextEncoder();

/**
 * A title made safe to stand in a file name: white space runs become "_",
 * refused characters are dropped, and the result is cut on a character
 * boundary to at most `maxBytes` bytes of UTF-8. May be empty; the caller
 * adds its own prefix or suffix, which is what keeps the whole name valid.
 */
export function cleanFileStem(title: string, maxBytes = MAX_STEM_BYTES): string {
  // White space first, so a tab or a line break between two words still
  // separates them once the other control characters are gone.
  const cleaned = title.trim().replace(/\s+/g, '_').replace(REFUSED, '');
  let bytes = 0;
  let out = '';
  for (const char of cleaned) {
    bytes += encoder.encode(char).length;
    if (bytes > maxBytes) break;
    out += char;
  }
  return out;
}
