// Every request the music player makes on its two tables. Rows are read into
// plain records on arrival; a track without a video id cannot be played and
// is dropped there.
import type { SupabaseClient } from '@supabase/supabase-js';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { updateIfUnchanged } from '../../foundation/edits/conditionalSave';

export interface Playlist {
  id: string;
  user_id: string;
  name: string;
  /** The video service's playlist id; null for a playlist built track by track. */
  youtube_playlist_id: string | null;
  created_at: string;
  /** The stored version this copy was read at; a rename lands only on that version. */
  updated_at?: string;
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

const PLAYLIST_COLUMNS = 'id,user_id,name,youtube_playlist_id,created_at,updated_at';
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
    ...(text(r.updated_at) !== '' ? { updated_at: text(r.updated_at) } : {}),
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

/** How a rename ended. */
export type PlaylistWrite =
  /** Stored; the playlist as it now is. */
  | { kind: 'saved'; playlist: Playlist }
  /** Another window saved the playlist since it was read; nothing was written. */
  | { kind: 'changed'; current: Playlist }
  /** The playlist no longer exists. */
  | { kind: 'gone' }
  | { kind: 'failed'; error: CloudFailure };

/** Renames a playlist whatever its version; the screen renames through `renameLoadedPlaylist`. */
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

/**
 * Renames the version of the playlist that `base` was read at, so an older
 * window cannot put back a name chosen since, nor bring back a playlist
 * deleted meanwhile.
 */
export async function renameLoadedPlaylist(
  cloud: SupabaseClient,
  base: Playlist,
  name: string,
): Promise<PlaylistWrite> {
  if (base.updated_at === undefined) {
    const { data, error } = await cloud
      .from('user_playlists')
      .update({ name })
      .eq('id', base.id)
      .select(PLAYLIST_COLUMNS);
    if (error) return { kind: 'failed', error: failure(error).error };
    const playlist = toPlaylist(Array.isArray(data) ? data[0] : null);
    return playlist ? { kind: 'saved', playlist } : { kind: 'gone' };
  }
  const outcome = await updateIfUnchanged(cloud, {
    table: 'user_playlists',
    match: { id: base.id },
    loadedAt: base.updated_at,
    fields: { name },
    columns: PLAYLIST_COLUMNS,
  });
  switch (outcome.kind) {
    case 'saved': {
      const playlist = toPlaylist(outcome.row);
      return playlist ? { kind: 'saved', playlist } : { kind: 'gone' };
    }
    case 'changed': {
      const current = toPlaylist(outcome.current);
      return current ? { kind: 'changed', current } : { kind: 'gone' };
    }
    case 'gone':
      return { kind: 'gone' };
    case 'refused':
      return {
        kind: 'failed',
        error: { message: 'the playlist may not be changed', code: CLOUD_ERROR_CODES.nothingSaved },
      };
    case 'failed':
      return { kind: 'failed', error: failure(outcome.error).error };
  }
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
