import { describe, expect, it, vi } from 'vitest';
import { EDITOR_DEFAULTS, type ManuscriptSettings } from '../../manuscript/records';
import {
  acceptFieldValue,
  createSettingsSaveQueue,
  SETTINGS_RETRY_MS,
  type NumberFieldName,
} from './manuscriptForm';

describe('acceptFieldValue', () => {
  it.each<[NumberFieldName, string, number | null]>([
    ['fontSize', '18', 18],
    ['fontSize', '', null],
    ['fontSize', '0', null],
    ['fontSize', '11', null],
    ['fontSize', '33', null],
    ['fontSize', '12', 12],
    ['lineHeight', '1.55', 1.55],
    ['lineHeight', 'abc', null],
    ['espaciadoParrafos', '-0.1', null],
    ['espaciadoParrafos', '0', 0],
    ['indentValue', '-1', null],
    ['innerMargin', '-2', null],
    ['outerMargin', '2.5', 2.5],
    ['dropCapSize', '1.9', null],
    ['dropCapSize', 'Infinity', null],
  ])('%s %j gives %j', (field, text, value) => {
    expect(acceptFieldValue(field, text)).toBe(value);
  });
});

describe('createSettingsSaveQueue', () => {
  function harness() {
    let entry: ManuscriptSettings = { ...EDITOR_DEFAULTS };
    const saved: number[] = [];
    const gates: (() => void)[] = [];
    const onSaved = vi.fn();
    const queue = createSettingsSaveQueue({
      read: () => entry,
      save: (_, settings) =>
        new Promise((resolve) => {
          gates.push(() => {
            saved.push(settings.fontSize);
            resolve({ data: null, error: null });
          });
        }),
      onSaved,
    });
    const type = (fontSize: number) => {
      entry = { ...entry, fontSize };
      queue.changed('p1');
    };
    const release = async () => {
      gates.shift()?.();
      await new Promise((r) => setTimeout(r, 0));
    };
    return { queue, type, release, saved, gates, onSaved };
  }

  it('sends one save at a time and ends with the last value typed', async () => {
    const h = harness();
    h.type(20);
    h.type(21);
    h.type(22);
    expect(h.gates).toHaveLength(1);
    await h.release();
    await h.release();
    await h.queue.idle();
    expect(h.saved).toEqual([20, 22]);
    expect(h.onSaved).toHaveBeenCalledTimes(1);
  });

  it('reports nothing saved when the last save failed', async () => {
    const onSaved = vi.fn();
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const queue = createSettingsSaveQueue({
      read: () => EDITOR_DEFAULTS,
      save: async () => ({ data: null, error: { message: 'refused', code: '42501' } }),
      onSaved,
    });
    queue.changed('p1');
    await queue.idle();
    expect(onSaved).not.toHaveBeenCalled();
    expect(error).toHaveBeenCalled();
    error.mockRestore();
  });
});

describe('createSettingsSaveQueue after a failure', () => {
  it('says so, tries again with the change still owed, and sends against what was stored', async () => {
    vi.useFakeTimers();
    try {
      let entry: ManuscriptSettings = { ...EDITOR_DEFAULTS, fontSize: 18 };
      const loaded = entry;
      const sent: Array<[number, number]> = [];
      const failing: boolean[] = [];
      const answers = [
        { data: null, error: { message: 'offline', code: '' } },
        { data: null, error: null },
        { data: null, error: null },
      ];
      const error = vi.spyOn(console, 'error').mockImplementation(() => undefined);
      const queue = createSettingsSaveQueue({
        read: () => entry,
        save: async (_, settings, base) => {
          sent.push([settings.fontSize, base.fontSize]);
          return answers.shift() ?? { data: null, error: null };
        },
        onSaved: vi.fn(),
        onFailing: (value) => failing.push(value),
      });
      entry = { ...entry, fontSize: 20 };
      queue.changed('p1', loaded);
      await vi.advanceTimersByTimeAsync(0);
      expect(failing.at(-1)).toBe(true);

      await vi.advanceTimersByTimeAsync(SETTINGS_RETRY_MS[0]);
      expect(failing.at(-1)).toBe(false);
      // The next change is measured against what the cloud now holds.
      entry = { ...entry, fontSize: 22 };
      queue.changed('p1', { ...entry, fontSize: 20 });
      await vi.advanceTimersByTimeAsync(0);
      expect(sent).toEqual([
        [20, 18],
        [20, 18],
        [22, 20],
      ]);
      error.mockRestore();
    } finally {
      vi.useRealTimers();
    }
  });
});
