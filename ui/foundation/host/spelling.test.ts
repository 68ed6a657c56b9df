import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createSpellingFollower,
  followManuscriptSpellcheck,
  installHostSpelling,
  type SpellingDeps,
  type SpellingState,
} from './spelling';
import type { Language } from '../i18n';

afterEach(() => {
  delete window.__NERITH_HOST__;
  vi.restoreAllMocks();
});

const flush = () => new Promise((r) => setTimeout(r, 0));

/** A host that answers when told to, and a language the test switches. */
function fakes(start: Language = 'en') {
  let language = start;
  const listeners = new Set<() => void>();
  const sent: SpellingState[] = [];
  const pending: { resolve(): void; reject(e: Error): void }[] = [];
  let answerAtOnce = true;
  const deps: SpellingDeps = {
    send: (state) => {
      sent.push(state);
      if (answerAtOnce) return Promise.resolve();
      return new Promise<void>((resolve, reject) => pending.push({ resolve, reject }));
    },
    language: () => language,
    onLanguageChange: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
  return {
    deps,
    sent,
    pending,
    holdAnswers: () => (answerAtOnce = false),
    setLanguage(next: Language) {
      language = next;
      listeners.forEach((l) => l());
    },
    listenerCount: () => listeners.size,
  };
}

type Step = ['switch', boolean] | ['language', Language];

describe('createSpellingFollower', () => {
  it.each<[string, Step[], SpellingState[]]>([
    ['starts on in the interface language', [], [{ enabled: true, language: 'en' }]],
    [
      'follows the switch and the language',
      [
        ['language', 'es'],
        ['switch', false],
        ['switch', true],
      ],
      [
        { enabled: true, language: 'en' },
        { enabled: true, language: 'es' },
        { enabled: false, language: 'es' },
        { enabled: true, language: 'es' },
      ],
    ],
    [
      'tells nothing that changes nothing',
      [
        ['switch', true],
        ['language', 'en'],
      ],
      [{ enabled: true, language: 'en' }],
    ],
    [
      'a language chosen while off is only told when switched on again',
      [
        ['switch', false],
        ['language', 'es'],
        ['language', 'en'],
        ['language', 'es'],
        ['switch', true],
      ],
      [
        { enabled: true, language: 'en' },
        { enabled: false, language: 'en' },
        { enabled: true, language: 'es' },
      ],
    ],
  ])('%s', async (_name, steps, expected) => {
    const f = fakes();
    const follower = createSpellingFollower(f.deps);
    await flush();
    for (const [kind, value] of steps) {
      if (kind === 'switch') follower.setEnabled(value as boolean);
      else f.setLanguage(value as Language);
      await flush();
    }
    expect(f.sent).toEqual(expected);
  });

  it('sends one call at a time and ends on the latest state', async () => {
    const f = fakes();
    f.holdAnswers();
    const follower = createSpellingFollower(f.deps);
    follower.setEnabled(false);
    f.setLanguage('es');
    follower.setEnabled(true);
    await flush();
    // Only the first call is out while its answer is pending.
    expect(f.sent).toHaveLength(1);
    f.pending.shift()!.resolve();
    await flush();
    expect(f.sent).toEqual([
      { enabled: true, language: 'en' },
      { enabled: true, language: 'es' },
    ]);
  });

  it('logs a refusal, does not repeat it, and tells the next change', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const f = fakes('es');
    f.holdAnswers();
    const follower = createSpellingFollower(f.deps);
    f.pending.shift()!.reject(new Error('spelling dictionary not installed: es_ES'));
    await flush();
    expect(warn).toHaveBeenCalledOnce();
    follower.setEnabled(true);
    await flush();
    expect(f.sent).toHaveLength(1);
    follower.setEnabled(false);
    await flush();
    expect(f.sent.at(-1)).toEqual({ enabled: false, language: 'es' });
  });

  it('stops listening to the language when stopped', async () => {
    const f = fakes();
    const follower = createSpellingFollower(f.deps);
    await flush();
    follower.stop();
    expect(f.listenerCount()).toBe(0);
    follower.setEnabled(false);
    await flush();
    expect(f.sent).toHaveLength(1);
  });
});

describe('installHostSpelling', () => {
  it('does nothing in a browser', async () => {
    const f = fakes();
    const remove = installHostSpelling(f.deps);
    followManuscriptSpellcheck(false);
    await flush();
    expect(f.sent).toEqual([]);
    remove();
  });

  it('sends the host the exact command, and the manuscript switch reaches it', async () => {
    const invoke = vi.fn(async () => ({ enabled: true, dictionaries: ['en_US'] }));
    window.__NERITH_HOST__ = { invoke, listen: () => () => undefined };
    const remove = installHostSpelling();
    await flush();
    followManuscriptSpellcheck(false);
    await flush();
    remove();
    // Removed: the switch no longer reaches the host.
    followManuscriptSpellcheck(true);
    await flush();
    expect(invoke.mock.calls).toEqual([
      ['set_spell_checking', { enabled: true, language: 'en' }],
      ['set_spell_checking', { enabled: false }],
    ]);
  });
});
