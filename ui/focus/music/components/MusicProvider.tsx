/**
 * The workspace's music: one player store for as long as the workspace is
 * open, and the hidden embedded player, rebuilt for every track switch and
 * kept off-screen. Tabs come and go inside it; the music does not stop.
 */
import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';
import type { SupabaseClient } from '@supabase/supabase-js';
import { useStore, type StoreApi } from 'zustand';
import { createEmbeddedPlayer, PLAYER_STATE, type EmbeddedPlayer } from '../embed';
import { videoServiceSettings } from '../settings';
import { createMusicStore, currentVideoId, type MusicState } from '../store';

const MusicContext = createContext<StoreApi<MusicState> | null>(null);

export function useMusicStore(): StoreApi<MusicState> {
  const store = useContext(MusicContext);
  if (!store) throw new Error('the music player is used outside a workspace');
  return store;
}

/** Reads the workspace's player state through a selector. */
export function useMusic<T>(selector: (s: MusicState) => T): T {
  return useStore(useMusicStore(), selector);
}

function HiddenPlayer({ store }: { store: StoreApi<MusicState> }) {
  const videoId = useStore(store, currentVideoId);
  // A switch to the same video (a one-track list ending, the playing track
  // chosen again) still needs a fresh player: only that one reports ready.
  const trackLoad = useStore(store, (s) => s.trackLoad);
  const slot = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const container = slot.current;
    if (!videoId || !container) return;
    let player: EmbeddedPlayer | null = null;
    let live = true;
    // The player replaces the element it is given; a fresh child keeps the slot.
    const host = document.createElement('div');
    container.appendChild(host);
    const settings = videoServiceSettings();
    createEmbeddedPlayer(settings.playerScript, host, videoId, {
      onReady: (ready) => {
        if (!live) return;
        player = ready;
        store.getState().attachPlayer({
          play: () => player?.playVideo(),
          pause: () => player?.pauseVideo(),
          setVolume: (v) => player?.setVolume(v),
          mute: () => player?.mute(),
          unMute: () => player?.unMute(),
        });
        store.getState().playerReady();
      },
      onStateChange: (state) => {
        if (!live) return;
        if (state === PLAYER_STATE.playing) store.getState().playerPlaying();
        else if (state === PLAYER_STATE.paused) store.getState().playerPaused();
        else if (state === PLAYER_STATE.ended) store.getState().playerEnded();
      },
      onError: (code) => {
        if (live) store.getState().playerFailed(code);
      },
    })
      .then((made) => {
        if (live) player = made;
        else made.destroy();
      })
      .catch((error: unknown) => {
        if (live) store.getState().playerFailed(error);
      });
    return () => {
      live = false;
      store.getState().attachPlayer(null);
      try {
        player?.destroy();
      } catch {
        /* already gone */
      }
      container.replaceChildren();
    };
  }, [store, videoId, trackLoad]);

  return <div ref={slot} className="music-hidden-player" aria-hidden="true" />;
}

export function MusicProvider({ cloud, children }: { cloud: SupabaseClient; children: ReactNode }) {
  const [store] = useState(() => createMusicStore({ cloud, settings: videoServiceSettings() }));
  // Leaving the workspace stops the music.
  useEffect(() => () => store.getState().clearPlayback(), [store]);
  return (
    <MusicContext.Provider value={store}>
      {children}
      <HiddenPlayer store={store} />
    </MusicContext.Provider>
  );
}
