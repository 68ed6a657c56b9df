/** Reading the video service's ids out of what a writer pastes. */

const PLAYLIST_ID = /^[A-Za-z0-9_-]{10,}$/;

/** A playlist id from an address with `list=…`, or a bare id of ten or more id characters. */
export function parsePlaylistId(input: string): string | null {
  const trimmed = input.trim();
  if (trimmed === '') return null;
  try {
    const url = new URL(trimmed.includes('://') ? trimmed : `https://${trimmed}`);
    const list = url.searchParams.get('list');
    if (list !== null && PLAYLIST_ID.test(list)) return list;
  } catch {
    /* not an address: maybe a bare id */
  }
  return PLAYLIST_ID.test(trimmed) ? trimmed : null;
}

const VIDEO_FORMS: readonly RegExp[] = [
  /(?:^|[/.])youtube\.com\/watch\?(?:[^#\s]*&)?v=([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/,
  /(?:^|[/.])youtu\.be\/([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/,
  /(?:^|[/.])youtube\.com\/shorts\/([A-Za-z0-9_-]{11})(?![A-Za-z0-9_-])/,
  /^([A-Za-z0-9_-]{11})$/,
];

/** An 11-character video id from a watch, short-link or shorts address, or a bare id. */
export function parseVideoId(input: string): string | null {
  const trimmed = input.trim();
  if (trimmed === '') return null;
  for (const form of VIDEO_FORMS) {
    const match = form.exec(trimmed);
    if (match?.[1]) return match[1];
  }
  return null;
}
