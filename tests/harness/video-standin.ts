/**
 * A loopback stand-in for the video service: the two data endpoints the music
 * player reads (playlist items, one video) and a player script with the part
 * of the embedded player's interface the page uses. Each playlist holds 120
 * generated videos, of which the service hands out the first 50, as the real
 * one does for a single page. The stand-in player records what it was told in
 * `window.__videoStandIn` so a test can see it.
 */
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

export const STANDIN_KEY = 'standin-key';
const PLAYLIST_SIZE = 120;

export function videoIdOf(n: number): string {
  return `vid${String(n).padStart(8, '0')}`;
}

const PLAYER_SCRIPT = `
(function () {
  var record = (window.__videoStandIn = { created: [], current: null });
  function Player(element, options) {
    var self = this;
    this.state = -1;
    this.videoId = options.videoId;
    this.volume = 100;
    this.muted = false;
    this.options = options;
    record.created.push({ videoId: options.videoId, playerVars: options.playerVars });
    record.current = this;
    var frame = document.createElement('div');
    frame.setAttribute('data-standin-video', options.videoId);
    element.replaceWith(frame);
    this.frame = frame;
    setTimeout(function () { options.events.onReady({ target: self }); }, 30);
  }
  Player.prototype.emit = function (state) {
    this.state = state;
    this.options.events.onStateChange({ data: state, target: this });
  };
  Player.prototype.playVideo = function () { this.emit(1); };
  Player.prototype.pauseVideo = function () { this.emit(2); };
  Player.prototype.setVolume = function (v) { this.volume = v; };
  Player.prototype.mute = function () { this.muted = true; };
  Player.prototype.unMute = function () { this.muted = false; };
  Player.prototype.destroy = function () {
    this.frame.remove();
    if (record.current === this) record.current = null;
  };
  window.YT = { Player: Player };
  if (typeof window.onYouTubeIframeAPIReady === 'function') window.onYouTubeIframeAPIReady();
})();
`;

function send(
  res: import('node:http').ServerResponse,
  status: number,
  body: unknown,
  type = 'application/json',
) {
  res.writeHead(status, { 'content-type': type, 'access-control-allow-origin': '*' });
  res.end(typeof body === 'string' ? body : JSON.stringify(body));
}

function snippet(n: number) {
  return {
    title: `Stand-in song ${n + 1}`,
    channelTitle: 'Loopback Orchestra',
    thumbnails: {
      default: { url: `data:image/svg+xml,<svg xmlns='http://www.w3.org/2000/svg'/>` },
    },
  };
}

export interface VideoStandIn {
  base: string;
  playerScript: string;
  stop(): Promise<void>;
}

export async function startVideoStandIn(): Promise<VideoStandIn> {
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    if (url.pathname === '/iframe_api') return send(res, 200, PLAYER_SCRIPT, 'text/javascript');
    if (url.searchParams.get('key') !== STANDIN_KEY)
      return send(res, 400, { error: { message: 'API key not valid.' } });
    if (url.pathname === '/youtube/v3/playlistItems') {
      const id = url.searchParams.get('playlistId') ?? '';
      if (!id.startsWith('PL')) return send(res, 404, { error: { message: 'Playlist not found' } });
      const max = Math.min(50, Number(url.searchParams.get('maxResults') ?? '5'));
      const items = Array.from({ length: Math.min(max, PLAYLIST_SIZE) }, (_, n) => ({
        id: `item${n}`,
        snippet: { ...snippet(n), resourceId: { videoId: videoIdOf(n) } },
      }));
      return send(res, 200, { items });
    }
    if (url.pathname === '/youtube/v3/videos') {
      const id = url.searchParams.get('id') ?? '';
      const n = /^vid(\d{8})$/.exec(id);
      return send(res, 200, { items: n ? [{ id, snippet: snippet(Number(n[1])) }] : [] });
    }
    send(res, 404, { error: { message: 'Not found' } });
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as AddressInfo;
  const base = `http://127.0.0.1:${port}`;
  return {
    base,
    playerScript: `${base}/iframe_api`,
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
