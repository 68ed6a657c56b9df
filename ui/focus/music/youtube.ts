// The video service's data interface: a playlist's first page of items and
// one video's details. Only the first 50 items of a playlist are read.
import type { Track } from './api';
import type { VideoServiceSettings } from './settings';

export class VideoServiceError extends Error {}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The best thumbnail address of a snippet, in the given order of sizes. */
export function thumbnailOf(snippet: Json, sizes: readonly string[]): string | null {
  const thumbs = isObject(snippet.thumbnails) ? snippet.thumbnails : {};
  for (const size of sizes) {
    const entry = thumbs[size];
    if (isObject(entry) && text(entry.url)) return text(entry.url);
  }
  return null;
}

async function getJson(
  settings: VideoServiceSettings,
  path: string,
  query: Record<string, string>,
  fetcher: typeof fetch,
): Promise<Json> {
  const url = new URL(settings.apiBase + path);
  for (const [name, value] of Object.entries(query)) url.searchParams.set(name, value);
  url.searchParams.set('key', settings.key);
  const response = await fetcher(url.toString());
  const body: unknown = await response.json().catch(() => null);
  if (!response.ok) {
    const message = isObject(body) && isObject(body.error) ? text(body.error.message) : '';
    throw new VideoServiceError(message || `HTTP ${response.status}`);
  }
  return isObject(body) ? body : {};
}

/** The playable items of a playlist's first page, as tracks. */
export async function fetchPlaylistTracks(
  settings: VideoServiceSettings,
  playlistId: string,
  fetcher: typeof fetch = fetch,
): Promise<Track[]> {
  const body = await getJson(
    settings,
    '/youtube/v3/playlistItems',
    { part: 'snippet', maxResults: '50', playlistId },
    fetcher,
  );
  const items = Array.isArray(body.items) ? body.items : [];
  const tracks: Track[] = [];
  for (const item of items) {
    if (!isObject(item) || !isObject(item.snippet)) continue;
    const snippet = item.snippet;
    const videoId = text(isObject(snippet.resourceId) ? snippet.resourceId.videoId : '').trim();
    if (videoId === '') continue;
    tracks.push({
      id: text(item.id) || videoId,
      videoId,
      title: text(snippet.title),
      channelTitle: text(snippet.channelTitle),
      thumbnailUrl: thumbnailOf(snippet, ['medium', 'default']),
    });
  }
  return tracks;
}

export interface VideoDetails {
  title: string;
  channelTitle: string;
  thumbnailUrl: string | null;
}

/** One video's title, channel and thumbnail; an unknown video is an error. */
export async function fetchVideo(
  settings: VideoServiceSettings,
  videoId: string,
  fetcher: typeof fetch = fetch,
): Promise<VideoDetails> {
  const body = await getJson(
    settings,
    '/youtube/v3/videos',
    { part: 'snippet', id: videoId },
    fetcher,
  );
  const first: unknown = Array.isArray(body.items) ? body.items[0] : undefined;
  if (!isObject(first) || !isObject(first.snippet))
    throw new VideoServiceError('No se encontró el vídeo');
  const snippet = first.snippet;
  return {
    title: text(snippet.title),
    channelTitle: text(snippet.channelTitle),
    thumbnailUrl: thumbnailOf(snippet, ['medium', 'high', 'default']),
  };
}
