// The part of an exported file's name that comes from something the writer
// typed (a project title). Every system the app runs on, and every system a
// file may be copied to later, must accept the name: Windows refuses
// < > : " / \ | ? * and control characters, drops trailing dots on its own
// and keeps a few device names for itself, a slash anywhere would turn the
// name into a path, and most file systems stop at 255 bytes.

/** Characters some file system refuses in a name, and every control character. */
// eslint-disable-next-line no-control-regex
const REFUSED = /[<>:"/\\|?*\u0000-\u001f\u007f]/g;

/** Names Windows refuses for a file whatever its extension. */
const RESERVED = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;

/** Room left for a prefix and a suffix such as "_manuscrito.docx" within 255 bytes. */
export const MAX_STEM_BYTES = 200;

const encoder = new TextEncoder();

/**
 * A title made safe to stand in a file name: white space runs become "_",
 * refused characters are dropped, the result is cut on a character boundary
 * to at most `maxBytes` bytes of UTF-8 (and `maxChars` characters, for a
 * caller that wants a shorter name), and trailing dots and "_" go. A stem of
 * nothing but dots and "_" names nothing and comes back empty ("." and ".."
 * would even name folders). May be empty; the caller adds its own prefix or
 * suffix, which is what keeps the whole name valid.
 */
export function cleanFileStem(
  title: string,
  maxBytes = MAX_STEM_BYTES,
  maxChars = Number.POSITIVE_INFINITY,
): string {
  // White space first, so a tab or a line break between two words still
  // separates them once the other control characters are gone.
  const cleaned = title.trim().replace(/\s+/g, '_').replace(REFUSED, '');
  let bytes = 0;
  let chars = 0;
  let out = '';
  for (const char of cleaned) {
    bytes += encoder.encode(char).length;
    chars += 1;
    if (bytes > maxBytes || chars > maxChars) break;
    out += char;
  }
  // After the cut, which may leave a dot or a "_" at the end.
  return out.replace(/[._]+$/, '');
}

/**
 * Whether a stem is one of the device names Windows keeps (CON, NUL, COM1,
 * ...), which no file may be called, with or without an extension.
 */
export function isReservedFileStem(stem: string): boolean {
  return RESERVED.test(stem);
}
