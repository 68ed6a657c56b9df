import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createProjectEditedMarker, MARK_EDITED_DELAY_MS } from './markEdited';
import { fakeClient } from './testing/fakeClient';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const marked = (calls: { values?: unknown; filters: { value: unknown }[] }[]) =>
  calls.map((call) => call.filters[0]?.value);

describe('createProjectEditedMarker', () => {
  it('waits the full delay after the last edit and sends one mark for a burst', async () => {
    const fake = fakeClient();
    const marker = createProjectEditedMarker(fake.client, () => 'p1');
    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS - 1);
    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS - 1);
    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS - 1);
    expect(fake.calls).toEqual([]);

    await vi.advanceTimersByTimeAsync(1);
    expect(marked(fake.calls)).toEqual(['p1']);
    expect(fake.calls[0]).toMatchObject({ table: 'projects', action: 'update' });
    expect(fake.calls[0]?.values).toHaveProperty('updated_at');
  });

  it('marks the project open when the wait ends, not when it started', async () => {
    const fake = fakeClient();
    let open: string | null = 'p1';
    const marker = createProjectEditedMarker(fake.client, () => open);
    marker.schedule();
    open = 'p2';
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS);
    expect(marked(fake.calls)).toEqual(['p2']);
  });

  it('sends nothing when no project is open any more', async () => {
    const fake = fakeClient();
    const marker = createProjectEditedMarker(fake.client, () => null);
    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS);
    expect(fake.calls).toEqual([]);
  });

  it('drops a pending mark when cancelled, and can be scheduled again', async () => {
    const fake = fakeClient();
    const marker = createProjectEditedMarker(fake.client, () => 'p1');
    marker.schedule();
    marker.cancel();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS * 2);
    expect(fake.calls).toEqual([]);

    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS);
    expect(marked(fake.calls)).toEqual(['p1']);
  });

  it.each<[string, () => { error: { message: string; code: string } }]>([
    ['refused', () => ({ error: { message: 'denied', code: '42501' } })],
    [
      'lost',
      () => {
        throw new TypeError('Failed to fetch');
      },
    ],
  ])('only logs a mark that was %s', async (_name, respond) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fake = fakeClient(respond);
    const marker = createProjectEditedMarker(fake.client, () => 'p1');
    marker.schedule();
    await vi.advanceTimersByTimeAsync(MARK_EDITED_DELAY_MS);
    expect(fake.calls).toHaveLength(1);
    expect(log).toHaveBeenCalledTimes(1);
    expect(String(log.mock.calls[0]?.[0])).toMatch(/^\[canvas\]/);
  });
});
