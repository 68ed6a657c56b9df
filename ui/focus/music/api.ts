// Every request the music player makes on its two tables. Rows are read into
// plain records on arrival; a track without a video id cannot be played and
// is dropped there.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface Playlist {
  id: string;
  user_id: string;
  name: string;
  /** The video service's playlist id; null for a playlist built track by track. */
  youtube_playlist_id: string | null;
  created_at: string;
}

export interface Track {
  id: string;
  videoId: string;
  title: string;
  channelTitle: string;
  thumbnailUrl: string | null;
}

export interface CloudFailure {
  message: string;
  code: string;
}
export type Answer<T> = { data: T; error: null } | { data: null; error: CloudFailure };

const PLAYLIST_COLUMNS = 'id,user_id,name,youtube_playlist_id,created_at';
const TRACK_COLUMNS = 'id,video_id,title,channel_title,thumbnail_url';
export const UNTITLED_TRACK = 'Untitled track';

const text = (value: unknown): string => (typeof value === 'string' ? value : '');
const idText = (value: unknown): string =>
  typeof value === 'string' || typeof value === 'number' ? String(value) : '';

function failure(error: { message?: unknown; code?: unknown }): {
  data: null;
  error: CloudFailure;
} {
  return { data: null, error: { message: text(error.message), code: text(error.code) } };
}

export function toPlaylist(row: unknown): Playlist | null {
  if (typeof row !== 'object' || row === null) return null;
  const r = row as Record<string, unknown>;
  const id = idText(r.id);
  if (id === '') return null;
  const youtubeId = text(r.youtube_playlist_id).trim();
  return {
    id,
    user_id: idText(r.user_id),
    name: text(r.name),
    youtube_playlist_id: youtubeId === '' ? null : youtubeId,
    created_at: text(r.created_at),
  };
}

export function toTrack(row: unknown): Track | null {
  if (typeof row !== 'object' || row === null) return null;
  const r = row as Record<string, unknown>;
  const videoId = text(r.video_id).trim();
  if (videoId === '') return null;
  return {
    id: idText(r.id) || videoId,
    videoId,
    title: text(r.title).trim() || UNTITLED_TRACK,
    channelTitle: text(r.channel_title),
    thumbnailUrl: text(r.thumbnail_url) || null,
  };
}

function listOf<T>(rows: unknown, read: (row: unknown) => T | null): T[] {
  return (Array.isArray(rows) ? rows : []).map(read).filter((x): x is T => x !== null);
}

export async function listPlaylists(
  cloud: SupabaseClient,
  userId: string,
): Promise<Answer<Playlist[]>> {
  const { data, error } = await cloud
    .from('user_playlists')
    .select(PLAYLIST_COLUMNS)
    .eq('user_id', userId)
    .order('created_at', { ascending: false });
  return error ? failure(error) : { data: listOf(data, toPlaylist), error: null };
}

export async function createPlaylist(
  cloud: SupabaseClient,
  userId: string,
  name: string,
  youtubePlaylistId: string | null,
): Promise<Answer<Playlist>> {
  const { data, error } = await cloud
    .from('user_playlists')
    .insert({ user_id: userId, name, youtube_playlist_id: youtubePlaylistId })
    .select(PLAYLIST_COLUMNS)
    .single();
  if (error) return failure(error);
  const playlist = toPlaylist(data);
  return playlist
    ? { data: playlist, error: null }
    : failure({ message: 'user_playlists: fila sin id' });
}

export async function renamePlaylist(
  cloud: SupabaseClient,
  id: string,
  userId: string,
  name: string,
): Promise<Answer<true>> {
  const { error } = await cloud
    .from('user_playlists')
    .update({ name })
    .eq('id', id)
    .eq('user_id', userId);
  return error ? failure(error) : { data: true, error: null };
}

/** Deleting a playlist removes its custom tracks with it (the server cascades). */
export async function deletePlaylist(
  cloud: SupabaseClient,
  id: string,
  userId: string,
): Promise<Answer<true>> {
  const { error } = await cloud.from('user_playlists').delete().eq('id', id).eq('user_id', userId);
  return error ? failure(error) : { data: true, error: null };
}

export async function readTracks(
  cloud: SupabaseClient,
  playlistId: string,
): Promise<Answer<Track[]>> {
  const { data, error } = await cloud
    .from('playlist_tracks')
    .select(TRACK_COLUMNS)
    .eq('playlist_id', playlistId)
    .order('created_at', { ascending: true });
  return error ? failure(error) : { data: listOf(data, toTrack), error: null };
}

export interface TrackRow {
  playlist_id: string;
  video_id: string;
  title: string;
  channel_title: string;
  thumbnail_url: string | null;
}

export async function insertTrack(cloud: SupabaseClient, row: TrackRow): Promise<Answer<true>> {
  const { error } = await cloud.from('playlist_tracks').insert(row);
  return error ? failure(error) : { data: true, error: null };
}
