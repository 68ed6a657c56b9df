/**
 * Spell checking in the desktop window. The web view marks misspellings only
 * once the host has turned its checker on with a dictionary, so the page tells
 * the host what the writer wants: the open manuscript's spellcheck switch and
 * the interface language (the language the writer works in). In a browser the
 * browser's own checker follows the editor's `spellcheck` attribute and
 * nothing is sent.
 */
import { currentLanguage, textService, type Language } from '../i18n';
import { invokeHost, isInsideHost } from './bridge';

export interface SpellingState {
  enabled: boolean;
  language: Language;
}

export interface SpellingDeps {
  /** Hands the state to the host; rejects with the host's text. */
  send(state: SpellingState): Promise<unknown>;
  language(): Language;
  /** Calls `listener` after every change of the interface language; returns the removal. */
  onLanguageChange(listener: () => void): () => void;
}

export interface SpellingFollower {
  /** The open manuscript's switch. */
  setEnabled(enabled: boolean): void;
  stop(): void;
}

// Off is off in every language: a language change then has nothing to tell.
const keyOf = (s: SpellingState) => (s.enabled ? `on:${s.language}` : 'off');

/**
 * Keeps the host's checker in step with the switch and the language. Sends
 * only changes, one call at a time; changes made while a call is out are
 * folded into the next one, so the host always ends on the latest state. A
 * refusal is logged and not repeated until the state changes again.
 */
export function createSpellingFollower(deps: SpellingDeps): SpellingFollower {
  // Until a manuscript says otherwise: a missing switch means spellcheck is on.
  let enabled = true;
  let stopped = false;
  let settled: string | null = null;
  let sending = false;

  async function sync(): Promise<void> {
    if (sending) return;
    sending = true;
    try {
      while (!stopped) {
        const wanted: SpellingState = { enabled, language: deps.language() };
        const key = keyOf(wanted);
        if (key === settled) break;
        settled = key;
        try {
          await deps.send(wanted);
        } catch (error) {
          console.warn('[spelling] el corrector del escritorio no se pudo ajustar:', error);
        }
      }
    } finally {
      sending = false;
    }
  }

  const unlisten = deps.onLanguageChange(() => void sync());
  void sync();
  return {
    setEnabled(next) {
      enabled = next;
      void sync();
    },
    stop() {
      stopped = true;
      unlisten();
    },
  };
}

let follower: SpellingFollower | null = null;

/** The app's own follower: the bridge and the page's text service. */
export function appSpellingDeps(): SpellingDeps {
  return {
    send: (state) =>
      invokeHost(
        'set_spell_checking',
        state.enabled ? { enabled: true, language: state.language } : { enabled: false },
      ),
    language: currentLanguage,
    onLanguageChange: (listener) => {
      const service = textService();
      service.on('languageChanged', listener);
      return () => service.off('languageChanged', listener);
    },
  };
}

/**
 * Starts telling the host about spelling; outside the desktop host it does
 * nothing. Returns the removal.
 */
export function installHostSpelling(deps: SpellingDeps = appSpellingDeps()): () => void {
  if (!isInsideHost()) return () => undefined;
  follower?.stop();
  const mine = createSpellingFollower(deps);
  follower = mine;
  return () => {
    mine.stop();
    if (follower === mine) follower = null;
  };
}

/** The open manuscript's spellcheck switch, as the editor applies it. */
export function followManuscriptSpellcheck(enabled: boolean): void {
  follower?.setEnabled(enabled);
}
