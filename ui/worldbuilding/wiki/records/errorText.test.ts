import { describe, expect, it } from 'vitest';
import { wikiErrorText } from './errorText';

const cyclic: Record<string, unknown> = {};
cyclic.self = cyclic;

describe('wikiErrorText', () => {
  it.each([
    ['a thrown error', new Error('boom'), 'boom'],
    [
      'a server record with details and hint',
      { message: 'm', details: 'd', hint: 'h', code: '1' },
      'm — d — h',
    ],
    ['empty parts are skipped', { message: 'm', details: '', hint: null }, 'm'],
    ['only a code', { code: '42501', message: '' }, 'Código: 42501'],
    ['a plain text', 'plain', 'plain'],
    ['anything else as JSON', 12, '12'],
    ['an object without any of them', { other: 1 }, '{"other":1}'],
    ['something that is not JSON', cyclic, 'Error desconocido'],
    ['undefined', undefined, 'Error desconocido'],
  ])('%s', (_name, error, expected) => {
    expect(wikiErrorText(error)).toBe(expected);
  });

  it('words our own codes and the server’s refusals in the writer’s language', () => {
    const t = (key: string) => `[${key}]`;
    expect(wikiErrorText({ code: 'nothing_saved', message: 'x' }, t)).toBe(
      '[cloud_errors.nothing_saved]',
    );
    expect(
      wikiErrorText(
        { code: 'P0001', message: 'event_ended: the event has ended', details: 'd' },
        t,
      ),
    ).toBe('[cloud_errors.event_ended]');
  });
});
