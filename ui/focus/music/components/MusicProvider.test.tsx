import type { SupabaseClient } from '@supabase/supabase-js';
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { StoreApi } from 'zustand';
import type { Playlist, Track } from '../api';
import type { EmbedEvents, EmbeddedPlayer } from '../embed';
import type { MusicState } from '../store';
import { MusicProvider, useMusicStore } from './MusicProvider';

// The video service's player, as the hidden slot builds it: each one records
// its commands, and the test says when it is ready or has ended.
interface Built {
  videoId: string;
  events: EmbedEvents;
  calls: string[];
  destroyed: boolean;
  player?: EmbeddedPlayer;
}
const built = vi.hoisted(() => [] as Built[]);
vi.mock('../embed', () => ({
  PLAYER_STATE: { ended: 0, playing: 1, paused: 2 },
  createEmbeddedPlayer: vi.fn(
    async (_script: string, _host: HTMLElement, videoId: string, events: EmbedEvents) => {
      const made: Built = { videoId, events, calls: [], destroyed: false };
      built.push(made);
      const player: EmbeddedPlayer = {
        playVideo: () => made.calls.push('play'),
        pauseVideo: () => made.calls.push('pause'),
        setVolume: () => undefined,
        mute: () => undefined,
        unMute: () => undefined,
        destroy: () => {
          made.destroyed = true;
        },
      };
      made.player = player;
      return player;
    },
  ),
}));

afterEach(() => {
  cleanup();
  built.length = 0;
});

const playlist: Playlist = {
  id: 'p1',
  user_id: 'u',
  name: 'Rain',
  youtube_playlist_id: null,
  created_at: '',
};
const track = (videoId: string): Track => ({
  id: videoId,
  videoId,
  title: videoId,
  channelTitle: '',
  thumbnailUrl: null,
});

async function mounted() {
  let store: StoreApi<MusicState> | null = null;
  function Grab() {
    store = useMusicStore();
    return null;
  }
  render(
    <MusicProvider cloud={{} as SupabaseClient}>
      <Grab />
    </MusicProvider>,
  );
  return store! as StoreApi<MusicState>;
}

/** The newest player reports ready, as the service's player does once loaded. */
async function newestReady() {
  await act(async () => {
    await Promise.resolve();
  });
  const newest = built.at(-1)!;
  act(() => newest.events.onReady(newest.player!));
  return newest;
}

describe('the hidden player', () => {
  it.each([
    {
      name: 'a one-track list plays again when its track ends',
      again: () => built.at(-1)!.events.onStateChange(0),
    },
    {
      name: 'the playing track chosen again plays from the start',
      again: (s: StoreApi<MusicState>) =>
        void s.getState().playPlaylist(playlist, [track('aaaaaaaaaaa')]),
    },
  ])('$name', async ({ again }) => {
    const store = await mounted();
    await act(() => store.getState().playPlaylist(playlist, [track('aaaaaaaaaaa')]));
    const first = await newestReady();
    expect(first.calls).toEqual(['play']);

    act(() => again(store));
    const second = await newestReady();
    expect(built).toHaveLength(2);
    expect(first.destroyed).toBe(true);
    expect(second.videoId).toBe('aaaaaaaaaaa');
    expect(second.calls).toEqual(['play']);
    expect(store.getState()).toMatchObject({ ready: true, playingUi: true });

    // Play works after it: pause, then play again reaches the new player.
    act(() => store.getState().toggle());
    act(() => store.getState().toggle());
    expect(second.calls).toEqual(['play', 'pause', 'play']);
  });
});
