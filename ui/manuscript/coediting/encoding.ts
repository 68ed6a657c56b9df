// Document changes travel and rest as base64 text: a text column reads and
// writes the same way through every client and the hosted service, where
// binary columns come back in a form each client spells differently.

/** Base64 of the bytes, in chunks so a large document never overflows the call stack. */
export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  const CHUNK = 0x8000;
  for (let i = 0; i < bytes.length; i += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(i, i + CHUNK));
  }
  return btoa(binary);
}

/** The bytes of a base64 text; null when the text is not base64. */
export function fromBase64(text: string): Uint8Array | null {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * A stored document is packed: deflated, then base64 behind this mark. A
 * chapter's merged document spells out every piece of text with the ids
 * that let it merge, which makes it two to three times its HTML; deflated,
 * it is smaller than the HTML. The mark is not a base64 character, so a
 * state stored unpacked (where the page cannot deflate) still reads.
 */
const PACKED = 'z:';

const PIPE_SLICE = 64 * 1024;

async function pipeBytes(
  bytes: Uint8Array,
  through: ReadableWritablePair<Uint8Array, BufferSource>,
): Promise<Uint8Array> {
  // Handed over in slices: the browser deflates each slice in a task of its
  // own on the page's thread, so a long chapter's state is packed between
  // keystrokes instead of holding one back for the whole of it. Each slice is
  // a copy, as the stream may hand its buffer on.
  let sent = 0;
  const source = new ReadableStream<BufferSource>({
    pull(controller) {
      if (sent >= bytes.length) {
        controller.close();
        return;
      }
      controller.enqueue(bytes.slice(sent, sent + PIPE_SLICE));
      sent += PIPE_SLICE;
    },
  });
  const reader = source.pipeThrough(through).getReader();
  const chunks: Uint8Array[] = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    chunks.push(value);
    length += value.length;
  }
  const out = new Uint8Array(length);
  let at = 0;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  return out;
}

/** The stored form of a document's state. */
export async function packState(bytes: Uint8Array): Promise<string> {
  if (typeof CompressionStream === 'undefined') return toBase64(bytes);
  return PACKED + toBase64(await pipeBytes(bytes, new CompressionStream('deflate-raw')));
}

/** A document's state from its stored form; null when the text is not one. */
export async function unpackState(text: string): Promise<Uint8Array | null> {
  if (!text.startsWith(PACKED)) return fromBase64(text);
  const bytes = fromBase64(text.slice(PACKED.length));
  if (!bytes || typeof DecompressionStream === 'undefined') return null;
  try {
    return await pipeBytes(bytes, new DecompressionStream('deflate-raw'));
  } catch {
    return null;
  }
}
