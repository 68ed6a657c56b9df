import { describe, expect, it } from 'vitest';
import { normaliseEventSettings } from '../access';
import { emptyForm, formFromEvent, formToFields, fromLocalInput, type EventForm } from './form';
import type { EventRecord } from './records';

function form(change: (f: EventForm) => void): EventForm {
  const f = emptyForm();
  f.name = 'Sprint';
  change(f);
  return f;
}

describe('formToFields', () => {
  it.each([
    ['a name of blanks', (f: EventForm) => (f.name = '   '), 'name'],
    ['a cover that is no address', (f: EventForm) => (f.coverUrl = 'cover.png'), 'cover_url'],
    [
      'a cover of another scheme',
      (f: EventForm) => (f.coverUrl = 'javascript:alert(1)'),
      'cover_url',
    ],
    [
      'an end before the start',
      (f: EventForm) => {
        f.start = '2026-05-02T10:00';
        f.end = '2026-05-01T10:00';
      },
      'dates',
    ],
    ['a negative word goal', (f: EventForm) => (f.numbers.max_words = '-3'), 'numbers'],
    ['a chapter limit in words', (f: EventForm) => (f.numbers.chapter_limit = 'ten'), 'numbers'],
    ['a fraction', (f: EventForm) => (f.numbers.max_projects_per_user = '1.5'), 'numbers'],
  ] as [string, (f: EventForm) => void, string][])('refuses %s', (_label, change, problem) => {
    expect(formToFields(form(change))).toEqual({ ok: false, problem });
  });

  it('keeps blanks as null, trims texts and carries switches and limits', () => {
    const result = formToFields(
      form((f) => {
        f.name = '  Sprint ';
        f.description = '   ';
        f.coverUrl = ' https://example.test/c.png ';
        f.password = '  ';
        f.start = '2026-05-01T10:00';
        f.end = '2026-05-01T10:00';
        f.switches.disable_wiki = true;
        f.numbers.max_words = ' 0 ';
        f.numbers.chapter_limit = '12';
      }),
    );
    expect(result).toEqual({
      ok: true,
      fields: {
        name: 'Sprint',
        description: null,
        cover_url: 'https://example.test/c.png',
        is_public: false,
        start_date: fromLocalInput('2026-05-01T10:00'),
        end_date: fromLocalInput('2026-05-01T10:00'),
        password: null,
        settings: {
          disable_wiki: true,
          disable_blueprint: false,
          disable_name_generator: false,
          disable_height_comparator: false,
          disable_pomodoro: false,
          max_words: 0,
          chapter_limit: 12,
          max_projects_per_user: null,
        },
      },
    });
  });

  it('sends a typed password trimmed; unreadable dates count as none', () => {
    const result = formToFields(
      form((f) => {
        f.password = ' gate ';
        f.start = 'garbage';
        f.end = '2026-05-01T10:00';
      }),
    );
    expect(result.ok && result.fields).toMatchObject({ password: 'gate', start_date: null });
  });
});

describe('formFromEvent', () => {
  it('fills every field but the password, dates as local time and limits from 0', () => {
    const event: EventRecord = {
      id: 'e',
      name: 'Sprint',
      description: 'Write',
      cover_url: null,
      creator_id: 'c',
      status: 'active',
      is_public: true,
      hasPassword: true,
      start_date: '2026-05-01T08:30:00.000Z',
      end_date: null,
      settings: normaliseEventSettings({
        disable_pomodoro: true,
        max_words: 0,
        chapter_limit: '4',
        max_projects_per_user: -1,
      }),
      projectIds: [],
      hostIds: [],
    };
    const f = formFromEvent(event);
    expect(f).toMatchObject({
      name: 'Sprint',
      description: 'Write',
      password: '',
      isPublic: true,
      end: '',
    });
    expect(fromLocalInput(f.start)).toBe('2026-05-01T08:30:00.000Z');
    expect(f.switches.disable_pomodoro).toBe(true);
    expect(f.numbers).toEqual({ max_words: '0', chapter_limit: '4', max_projects_per_user: '' });
  });
});
