/**
 * The music player of one open workspace: what the writer is looking at
 * (the viewed playlist and its tracks) and what is playing (a copy of the
 * tracks taken when play started), the wish for music to play, and the
 * hidden embedded player that makes the sound. It lives as long as the
 * workspace, so music goes on while the writer changes tabs.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { readTracks, type Playlist, type Track } from './api';
import type { VideoServiceSettings } from './settings';
import { fetchPlaylistTracks } from './youtube';

/** Pause reports from the player are ignored this long after a track switch. */
export const SWITCH_GUARD_MS = 800;
/** An unasked-for pause is undone after this long, if music is still wanted. */
export const RESUME_DELAY_MS = 120;

/** The commands the hidden player takes. */
export interface PlayerHandle {
  play(): void;
  pause(): void;
  setVolume(percent: number): void;
  mute(): void;
  unMute(): void;
}

/** A text key of the `music_player` group, or a message from a service. */
export type TracksError = { key: string } | { message: string };

export interface MusicState {
  viewedPlaylist: Playlist | null;
  viewedTracks: Track[];
  loadingTracks: boolean;
  tracksError: TracksError | null;
  playingPlaylist: Playlist | null;
  playingTracks: Track[];
  currentTrackIndex: number;
  playingUi: boolean;
  ready: boolean;
  volume: number;
  switching: boolean;
  /**
   * Counts track switches. The hidden player is built anew for each one,
   * even when the video is the same (a one-track list starting over, the
   * playing track chosen again): every switch waits for a ready report, and
   * only a new player sends one.
   */
  trackLoad: number;

  selectViewed(playlist: Playlist | null): void;
  refreshViewed(): Promise<void>;
  playViewedFrom(index: number): void;
  playPlaylist(playlist: Playlist, tracks?: readonly Track[], start?: number): Promise<void>;
  next(): void;
  previous(): void;
  toggle(): void;
  setVolume(value: number): void;
  clearPlayback(): void;
  reconcile(list: readonly Playlist[]): void;
  patchName(id: string, name: string): void;

  attachPlayer(handle: PlayerHandle | null): void;
  playerReady(): void;
  playerPlaying(): void;
  playerPaused(): void;
  playerEnded(): void;
  playerFailed(error: unknown): void;
}

export interface MusicDeps {
  cloud: SupabaseClient;
  settings: VideoServiceSettings;
  fetcher?: typeof fetch;
}

export const clampVolume = (value: number): number =>
  Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0;

/** Next and previous wrap around the playing list. */
export function stepIndex(index: number, by: 1 | -1, count: number): number {
  return (index + by + count) % count;
}

/** The current video id, or null when nothing can be played. */
export function currentVideoId(
  s: Pick<MusicState, 'playingTracks' | 'currentTrackIndex'>,
): string | null {
  return s.playingTracks[s.currentTrackIndex]?.videoId || null;
}

async function loadTracksOf(deps: MusicDeps, playlist: Playlist): Promise<Track[]> {
  if (playlist.youtube_playlist_id !== null) {
    if (deps.settings.key === '') throw new MissingKeyError();
    return fetchPlaylistTracks(deps.settings, playlist.youtube_playlist_id, deps.fetcher);
  }
  const answer = await readTracks(deps.cloud, playlist.id);
  if (answer.error) throw new Error(answer.error.message);
  return answer.data;
}

export class MissingKeyError extends Error {}

export function createMusicStore(deps: MusicDeps): StoreApi<MusicState> {
  let player: PlayerHandle | null = null;
  let guardTimer: ReturnType<typeof setTimeout> | null = null;
  let resumeTimer: ReturnType<typeof setTimeout> | null = null;
  // Every load of the viewed tracks takes a number; only the newest may write.
  let loadSerial = 0;

  return createStore<MusicState>((set, get) => {
    const command = (run: (p: PlayerHandle) => void) => {
      if (!player) return;
      try {
        run(player);
      } catch (error) {
        console.warn('[music] el reproductor rechazó la orden:', error);
      }
    };

    const applyVolume = () => {
      const percent = Math.round(get().volume * 100);
      command((p) => {
        p.setVolume(percent);
        if (percent > 0) p.unMute();
        else p.mute();
      });
    };

    /** A new track is coming: the old player's last reports must not stop it. */
    const startSwitch = () => {
      if (guardTimer) clearTimeout(guardTimer);
      set({ ready: false, switching: true, trackLoad: get().trackLoad + 1 });
      guardTimer = setTimeout(() => {
        guardTimer = null;
        set({ switching: false });
      }, SWITCH_GUARD_MS);
    };

    const playFrom = (playlist: Playlist, tracks: readonly Track[], index: number) => {
      if (tracks.length === 0) return;
      startSwitch();
      set({
        playingPlaylist: playlist,
        playingTracks: [...tracks],
        currentTrackIndex: Math.min(tracks.length - 1, Math.max(0, Math.floor(index) || 0)),
        playingUi: true,
      });
    };

    const step = (by: 1 | -1) => {
      const { playingTracks, currentTrackIndex } = get();
      if (playingTracks.length === 0) return;
      startSwitch();
      set({
        currentTrackIndex: stepIndex(currentTrackIndex, by, playingTracks.length),
        playingUi: true,
      });
    };

    return {
      viewedPlaylist: null,
      viewedTracks: [],
      loadingTracks: false,
      tracksError: null,
      playingPlaylist: null,
      playingTracks: [],
      currentTrackIndex: 0,
      playingUi: false,
      ready: false,
      volume: 0.5,
      switching: false,
      trackLoad: 0,

      selectViewed(playlist) {
        const before = get().viewedPlaylist;
        set({ viewedPlaylist: playlist });
        const same =
          before?.id === playlist?.id &&
          before?.youtube_playlist_id === playlist?.youtube_playlist_id;
        if (!same) void get().refreshViewed();
      },

      async refreshViewed() {
        const serial = ++loadSerial;
        const playlist = get().viewedPlaylist;
        set({ viewedTracks: [], tracksError: null });
        if (!playlist) {
          set({ loadingTracks: false });
          return;
        }
        set({ loadingTracks: true });
        let tracks: Track[] = [];
        let error: TracksError | null = null;
        try {
          tracks = await loadTracksOf(deps, playlist);
          if (playlist.youtube_playlist_id !== null && tracks.length === 0)
            error = { key: 'music_player.no_tracks_in_playlist' };
        } catch (failure) {
          if (failure instanceof MissingKeyError) error = { key: 'music_player.err_api_key' };
          else {
            const message = failure instanceof Error ? failure.message : '';
            error = message ? { message } : { key: 'music_player.err_fetch_tracks' };
          }
        }
        // A newer load (another playlist chosen meanwhile) has the last word.
        if (serial !== loadSerial) return;
        set({ viewedTracks: tracks, tracksError: error, loadingTracks: false });
      },

      playViewedFrom(index) {
        const { viewedPlaylist, viewedTracks } = get();
        if (!viewedPlaylist || viewedTracks.length === 0) return;
        playFrom(viewedPlaylist, viewedTracks, index);
      },

      async playPlaylist(playlist, tracks, start = 0) {
        let list = (tracks ?? []).filter((t) => t.videoId !== '');
        if (list.length === 0) {
          try {
            list = await loadTracksOf(deps, playlist);
          } catch (error) {
            console.warn('[music] no se pudo cargar la lista:', error);
            return;
          }
        }
        playFrom(playlist, list, start);
      },

      next: () => step(1),
      previous: () => step(-1),

      toggle() {
        if (get().playingUi) {
          set({ playingUi: false });
          command((p) => p.pause());
          return;
        }
        set({ playingUi: true });
        if (get().ready) command((p) => p.play());
      },

      setVolume(value) {
        set({ volume: clampVolume(value) });
        if (get().ready) applyVolume();
      },

      clearPlayback() {
        loadSerial += 1;
        set({
          viewedPlaylist: null,
          viewedTracks: [],
          playingPlaylist: null,
          playingTracks: [],
          currentTrackIndex: 0,
          tracksError: null,
          loadingTracks: false,
          playingUi: false,
          ready: false,
        });
        command((p) => p.pause());
      },

      reconcile(list) {
        const byId = new Map(list.map((p) => [p.id, p]));
        const { viewedPlaylist, playingPlaylist } = get();
        const viewed = viewedPlaylist ? (byId.get(viewedPlaylist.id) ?? null) : null;
        const playing = playingPlaylist ? (byId.get(playingPlaylist.id) ?? null) : null;
        set({ viewedPlaylist: viewed, playingPlaylist: playing });
        if (viewedPlaylist && !viewed) set({ viewedTracks: [], tracksError: null });
      },

      patchName(id, name) {
        const { viewedPlaylist, playingPlaylist } = get();
        if (viewedPlaylist?.id === id) set({ viewedPlaylist: { ...viewedPlaylist, name } });
        if (playingPlaylist?.id === id) set({ playingPlaylist: { ...playingPlaylist, name } });
      },

      attachPlayer(handle) {
        player = handle;
        if (handle === null) set({ ready: false });
      },

      playerReady() {
        set({ ready: true });
        if (get().playingUi) {
          applyVolume();
          command((p) => p.play());
        }
      },

      playerPlaying() {
        if (!get().playingUi) command((p) => p.pause());
      },

      playerPaused() {
        if (get().switching) return;
        if (!get().playingUi) return;
        if (resumeTimer) clearTimeout(resumeTimer);
        resumeTimer = setTimeout(() => {
          resumeTimer = null;
          if (get().playingUi && get().ready) command((p) => p.play());
        }, RESUME_DELAY_MS);
      },

      playerEnded() {
        step(1);
      },

      playerFailed(error) {
        console.warn('[music] error del reproductor:', error);
        set({ playingUi: false, ready: false });
      },
    };
  });
}
