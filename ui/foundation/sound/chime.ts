/**
 * The application's one alert sound: two soft sine tones, 880 Hz then 660 Hz,
 * synthesised on the spot so no audio file ships with the page. The timer
 * plays it at the end of an interval, friend requests may play it too. A page
 * without audio simply stays silent.
 */

interface Tone {
  frequency: number;
  /** Seconds after the first tone's start. */
  offset: number;
  length: number;
  peak: number;
}

const TONES: readonly Tone[] = [
  { frequency: 880, offset: 0, length: 0.12, peak: 0.06 },
  { frequency: 660, offset: 0.18, length: 0.14, peak: 0.05 },
];
/** Scheduling a little ahead keeps the first tone from being clipped while the context wakes. */
const LEAD_SECONDS = 0.05;
const FLOOR_GAIN = 0.0001;
const ATTACK_SECONDS = 0.02;
const TAIL_SECONDS = 0.02;
/** Long enough for both tones; the context is then closed so none pile up. */
const CLOSE_AFTER_MS = 600;

type AudioContextClass = typeof AudioContext;

function audioContextClass(): AudioContextClass | null {
  if (typeof window === 'undefined') return null;
  const w = window as unknown as {
    AudioContext?: AudioContextClass;
    webkitAudioContext?: AudioContextClass;
  };
  return w.AudioContext ?? w.webkitAudioContext ?? null;
}

/** Plays the two-tone chime; any failure of the audio system is ignored. */
export function playChime(): void {
  try {
    const Context = audioContextClass();
    if (!Context) return;
    const context = new Context();
    if (context.state === 'suspended') void context.resume().catch(() => undefined);
    const start = context.currentTime + LEAD_SECONDS;
    for (const tone of TONES) {
      const at = start + tone.offset;
      const end = at + tone.length;
      const oscillator = context.createOscillator();
      const gain = context.createGain();
      oscillator.type = 'sine';
      oscillator.frequency.setValueAtTime(tone.frequency, at);
      gain.gain.setValueAtTime(FLOOR_GAIN, at);
      gain.gain.exponentialRampToValueAtTime(tone.peak, at + ATTACK_SECONDS);
      gain.gain.exponentialRampToValueAtTime(FLOOR_GAIN, end);
      oscillator.connect(gain);
      gain.connect(context.destination);
      oscillator.start(at);
      oscillator.stop(end + TAIL_SECONDS);
    }
    setTimeout(() => void context.close().catch(() => undefined), CLOSE_AFTER_MS);
  } catch {
    /* no sound is not an error worth showing */
  }
}
