/** The music player: its tab, and the workspace-wide player that board cards can start. */
export { MusicScreen } from './components/MusicScreen';
export { MusicProvider, useMusic, useMusicStore } from './components/MusicProvider';
export type { Playlist, Track } from './api';
export { listPlaylists } from './api';
