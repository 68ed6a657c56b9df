/**
 * The video service's embeddable player, loaded once from its script address
 * (a build setting). Only the small part of its interface the music player
 * uses is described here.
 */

export interface EmbeddedPlayer {
  playVideo(): void;
  pauseVideo(): void;
  setVolume(percent: number): void;
  mute(): void;
  unMute(): void;
  destroy(): void;
}

export interface EmbedEvents {
  onReady(player: EmbeddedPlayer): void;
  onStateChange(state: number): void;
  onError(code: unknown): void;
}

interface PlayerApi {
  Player: new (
    element: HTMLElement,
    options: {
      videoId: string;
      width: number;
      height: number;
      playerVars: Record<string, string | number>;
      events: {
        onReady(event: { target: EmbeddedPlayer }): void;
        onStateChange(event: { data: number }): void;
        onError(event: { data: unknown }): void;
      };
    },
  ) => EmbeddedPlayer;
}

/** Player states reported through onStateChange. */
export const PLAYER_STATE = { ended: 0, playing: 1, paused: 2 } as const;

type ApiWindow = Window & { YT?: PlayerApi; onYouTubeIframeAPIReady?: () => void };

let loading: Promise<PlayerApi> | null = null;

export function loadPlayerApi(scriptAddress: string): Promise<PlayerApi> {
  const w = window as ApiWindow;
  if (w.YT?.Player) return Promise.resolve(w.YT);
  loading ??= new Promise<PlayerApi>((resolve, reject) => {
    const previous = w.onYouTubeIframeAPIReady;
    w.onYouTubeIframeAPIReady = () => {
      previous?.();
      if (w.YT?.Player) resolve(w.YT);
      else reject(new Error('player script loaded without a player'));
    };
    const script = document.createElement('script');
    script.src = scriptAddress;
    script.async = true;
    script.onerror = () => {
      loading = null;
      script.remove();
      reject(new Error(`could not load the player script from ${scriptAddress}`));
    };
    document.head.appendChild(script);
  });
  return loading;
}

/** A player for one video, with the options that keep it a silent, hidden sound source. */
export async function createEmbeddedPlayer(
  scriptAddress: string,
  host: HTMLElement,
  videoId: string,
  events: EmbedEvents,
): Promise<EmbeddedPlayer> {
  const api = await loadPlayerApi(scriptAddress);
  return new api.Player(host, {
    videoId,
    width: 320,
    height: 180,
    playerVars: {
      autoplay: 0,
      controls: 0,
      disablekb: 1,
      rel: 0,
      modestbranding: 1,
      playsinline: 1,
      origin: window.location.origin,
    },
    events: {
      onReady: (event) => events.onReady(event.target),
      onStateChange: (event) => events.onStateChange(event.data),
      onError: (event) => events.onError(event.data),
    },
  });
}
