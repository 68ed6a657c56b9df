import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  EDITOR_DEFAULTS,
  resetManuscriptRecordCaches,
  useManuscriptSettingsCache,
  type ManuscriptSettings,
} from '../../manuscript/records';
import { fakeClient } from '../../manuscript/records/testing/fakeClient';
import { publishProjectSettings } from './projectSettings';

const cache = () => useManuscriptSettingsCache.getState();
// What the canvas had cached before the panel opened.
const EARLIER: Partial<ManuscriptSettings> = { fontSize: 22, pageSize: 'A5' };

beforeEach(() => {
  resetManuscriptRecordCaches();
  cache().setSnapshot('p1', EARLIER);
});
afterEach(() => vi.restoreAllMocks());

describe('publishProjectSettings', () => {
  it('replaces the cached entry with the row the cloud holds, cleaned for the cache', async () => {
    const { client, calls } = fakeClient(() => ({
      data: { project_id: 'p1', page_size: 'folio', font_size: '16', drop_cap_bold: false },
    }));
    expect(await publishProjectSettings(client, 'p1')).toBe(true);
    // Folio is laid out as A4; a text number from an older row still counts.
    expect(cache().byProjectId.p1).toEqual({
      ...EDITOR_DEFAULTS,
      pageSize: 'A4',
      fontSize: 16,
      dropCapBold: false,
    });
    expect(calls).toMatchObject([{ table: 'project_settings', action: 'select' }]);
  });

  it('logs a failed read and leaves the cache as it was', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const load = vi.fn(async () => {
      throw new Error('connection reset');
    });
    const before = cache().byProjectId.p1;

    expect(await publishProjectSettings(fakeClient().client, 'p1', { load })).toBe(false);
    expect(load).toHaveBeenCalledWith(expect.anything(), 'p1');
    expect(cache().byProjectId.p1).toBe(before);
    expect(logged).toHaveBeenCalledWith(
      'Error inesperado cargando project_settings:',
      expect.objectContaining({ message: 'connection reset' }),
    );
  });

  it('a read the service refuses publishes no defaults over the cached settings', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { client } = fakeClient(() => ({ error: { message: 'denied', code: '42501' } }));
    const before = cache().byProjectId.p1;
    expect(await publishProjectSettings(client, 'p1')).toBe(false);
    expect(cache().byProjectId.p1).toBe(before);
  });

  it('drops an answer that arrives after the panel closed', async () => {
    const { client } = fakeClient(() => ({ data: { project_id: 'p1', font_size: 11 } }));
    expect(await publishProjectSettings(client, 'p1', { isCurrent: () => false })).toBe(false);
    expect(cache().byProjectId.p1).toMatchObject(EARLIER);
  });

  it('keeps a change the format form made while the row was on its way', async () => {
    let answer: ((value: { data: unknown }) => void) | null = null;
    const { client } = fakeClient(() => new Promise((resolve) => (answer = resolve)));
    const publishing = publishProjectSettings(client, 'p1');
    await vi.waitFor(() => expect(answer).not.toBeNull());
    cache().setSnapshot('p1', { fontSize: 13 });
    answer!({ data: { project_id: 'p1', font_size: 22 } });

    expect(await publishing).toBe(false);
    expect(cache().byProjectId.p1?.fontSize).toBe(13);
  });
});
