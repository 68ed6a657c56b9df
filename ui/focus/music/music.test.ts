import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Playlist, Track } from './api';
import { parsePlaylistId, parseVideoId } from './ids';
import {
  RESUME_DELAY_MS,
  SWITCH_GUARD_MS,
  clampVolume,
  createMusicStore,
  stepIndex,
  type PlayerHandle,
} from './store';

describe('parsePlaylistId', () => {
  it.each([
    ['https://www.youtube.com/playlist?list=PLabcdefghij', 'PLabcdefghij'],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PL_a-b1234567', 'PL_a-b1234567'],
    ['youtube.com/playlist?list=PLabcdefghij', 'PLabcdefghij'],
    ['  PLabcdefghij  ', 'PLabcdefghij'],
    ['PLabcdefg', null],
    ['https://www.youtube.com/playlist?list=short', null],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', null],
    ['PL abc defghij', null],
    ['', null],
  ])('%s → %s', (input, expected) => {
    expect(parsePlaylistId(input)).toBe(expected);
  });
});

describe('parseVideoId', () => {
  it.each([
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtube.com/watch?feature=share&v=dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    ['https://youtu.be/dQw4w9WgXcQ?t=3', 'dQw4w9WgXcQ'],
    ['https://www.youtube.com/shorts/dQw4w9WgXcQ', 'dQw4w9WgXcQ'],
    [' dQw4w9WgXcQ ', 'dQw4w9WgXcQ'],
    ['dQw4w9WgXc', null],
    ['https://www.youtube.com/watch?v=dQw4w9WgXcQQ', null],
    ['https://example.com/watch?v=dQw4w9WgXcQ', null],
    ['', null],
  ])('%s → %s', (input, expected) => {
    expect(parseVideoId(input)).toBe(expected);
  });
});

describe('player arithmetic', () => {
  it.each([
    { index: 0, by: 1, count: 3, expected: 1 },
    { index: 2, by: 1, count: 3, expected: 0 },
    { index: 0, by: -1, count: 3, expected: 2 },
    { index: 0, by: 1, count: 1, expected: 0 },
  ] as const)('$index $by of $count → $expected', ({ index, by, count, expected }) => {
    expect(stepIndex(index, by, count)).toBe(expected);
  });
  it.each([
    [0.42, 0.42],
    [-1, 0],
    [3, 1],
    [Number.NaN, 0],
  ])('volume %s → %s', (input, expected) => {
    expect(clampVolume(input)).toBe(expected);
  });
});

const tracks = (n: number): Track[] =>
  Array.from({ length: n }, (_, i) => ({
    id: `t${i}`,
    videoId: `vid${String(i).padStart(8, '0')}`,
    title: `Song ${i}`,
    channelTitle: 'C',
    thumbnailUrl: null,
  }));
const custom: Playlist = {
  id: 'p1',
  user_id: 'u',
  name: 'Mine',
  youtube_playlist_id: null,
  created_at: '',
};
const remote: Playlist = {
  id: 'p2',
  user_id: 'u',
  name: 'Remote',
  youtube_playlist_id: 'PLabcdefghij',
  created_at: '',
};

function fakeCloud(rows: Record<string, unknown[]>, delays: Record<string, number> = {}) {
  return {
    from: () => ({
      select: () => ({
        eq: (_c: string, id: string) => ({
          order: () =>
            new Promise((resolve) =>
              setTimeout(() => resolve({ data: rows[id] ?? [], error: null }), delays[id] ?? 0),
            ),
        }),
      }),
    }),
  } as unknown as SupabaseClient;
}

function fakePlayer() {
  const calls: string[] = [];
  const handle: PlayerHandle = {
    play: () => calls.push('play'),
    pause: () => calls.push('pause'),
    setVolume: (v) => calls.push(`volume ${v}`),
    mute: () => calls.push('mute'),
    unMute: () => calls.push('unmute'),
  };
  return { calls, handle };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe('the workspace player', () => {
  const store = (rows: Record<string, unknown[]> = {}, delays = {}, key = 'k') =>
    createMusicStore({
      cloud: fakeCloud(rows, delays),
      settings: { key, apiBase: 'http://127.0.0.1:1', playerScript: '' },
    });

  it('keeps the newest load when an older one answers later', async () => {
    const s = store(
      {
        slow: [{ id: 'a', video_id: 'aaaaaaaaaaa' }],
        fast: [{ id: 'b', video_id: 'bbbbbbbbbbb' }],
      },
      { slow: 500, fast: 10 },
    );
    s.getState().selectViewed({ ...custom, id: 'slow' });
    s.getState().selectViewed({ ...custom, id: 'fast' });
    await vi.advanceTimersByTimeAsync(600);
    expect(s.getState().viewedTracks.map((t) => t.videoId)).toEqual(['bbbbbbbbbbb']);
    expect(s.getState().loadingTracks).toBe(false);
  });

  it('says the service is not configured without a key, with no request', async () => {
    const s = store({}, {}, '');
    s.getState().selectViewed(remote);
    await vi.runAllTimersAsync();
    expect(s.getState().tracksError).toEqual({ key: 'music_player.err_api_key' });
  });

  it('wraps next and previous, and the end of the last video starts the first', async () => {
    const s = store();
    await s.getState().playPlaylist(custom, tracks(3), 2);
    s.getState().playerEnded();
    expect(s.getState().currentTrackIndex).toBe(0);
    s.getState().previous();
    expect(s.getState().currentTrackIndex).toBe(2);
    s.getState().next();
    expect(s.getState().currentTrackIndex).toBe(0);
  });

  it('ignores the old player’s pause during a switch, and undoes a later unasked pause', async () => {
    const s = store();
    const { calls, handle } = fakePlayer();
    await s.getState().playPlaylist(custom, tracks(3));
    s.getState().attachPlayer(handle);
    s.getState().playerReady();
    expect(calls).toEqual(['volume 50', 'unmute', 'play']);
    calls.length = 0;
    s.getState().next();
    s.getState().playerPaused();
    vi.advanceTimersByTime(SWITCH_GUARD_MS - 1);
    expect(calls).toEqual([]);
    s.getState().playerReady();
    calls.length = 0;
    vi.advanceTimersByTime(1);
    s.getState().playerPaused();
    vi.advanceTimersByTime(RESUME_DELAY_MS - 1);
    expect(calls).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(calls).toEqual(['play']);
  });

  it('does not resume a pause the writer asked for, and pauses a play nobody wanted', async () => {
    const s = store();
    const { calls, handle } = fakePlayer();
    await s.getState().playPlaylist(custom, tracks(2));
    s.getState().attachPlayer(handle);
    s.getState().playerReady();
    vi.advanceTimersByTime(SWITCH_GUARD_MS);
    calls.length = 0;
    s.getState().toggle();
    s.getState().playerPaused();
    vi.advanceTimersByTime(RESUME_DELAY_MS * 2);
    expect(calls).toEqual(['pause']);
    s.getState().playerPlaying();
    expect(calls).toEqual(['pause', 'pause']);
  });

  it.each([
    { volume: 0, expected: ['volume 0', 'mute'] },
    { volume: 0.305, expected: ['volume 31', 'unmute'] },
    { volume: 7, expected: ['volume 100', 'unmute'] },
  ])('volume $volume while ready → $expected', async ({ volume, expected }) => {
    const s = store();
    const { calls, handle } = fakePlayer();
    await s.getState().playPlaylist(custom, tracks(1));
    s.getState().attachPlayer(handle);
    s.getState().playerReady();
    calls.length = 0;
    s.getState().setVolume(volume);
    expect(calls).toEqual(expected);
  });

  it('drops a deleted playlist on reconcile and takes a renamed one', async () => {
    const s = store({ p1: [] });
    s.getState().selectViewed(custom);
    await s.getState().playPlaylist(remote, tracks(2));
    s.getState().reconcile([{ ...custom, name: 'Renamed' }]);
    expect(s.getState().viewedPlaylist?.name).toBe('Renamed');
    expect(s.getState().playingPlaylist).toBeNull();
  });
});
