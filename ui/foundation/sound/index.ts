/** Sounds the interface makes. */
export { playChime } from './chime';
