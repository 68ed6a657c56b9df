import { createContext } from 'react';

/** Whether the board sits inside a workspace with its music player (not so in a bare preview). */
export const MusicAvailable = createContext(true);
