import { beforeEach, describe, expect, it } from 'vitest';
import { resetManuscriptRecordCaches, useManuscriptSettingsCache } from './caches';
import { EDITOR_DEFAULTS, settingsFromRow } from './settings';
import { cacheLoadedSettings, saveSettingsChange } from './settingsCache';
import { fakeClient } from './testing/fakeClient';

beforeEach(() => resetManuscriptRecordCaches());

describe('cacheLoadedSettings', () => {
  it('replaces what was cached with the cleaned load', () => {
    useManuscriptSettingsCache
      .getState()
      .setSnapshot('p1', { fontSize: 30, spellcheckEnabled: false });
    const cached = cacheLoadedSettings(
      'p1',
      settingsFromRow({ page_size: 'folio', line_height: '2' }),
    );
    expect(cached).toEqual({ ...EDITOR_DEFAULTS, lineHeight: 2 });
    expect(useManuscriptSettingsCache.getState().byProjectId.p1).toEqual(cached);
  });
});

describe('saveSettingsChange', () => {
  it('merges the change into the cache before saving the whole entry', async () => {
    cacheLoadedSettings('p1', { ...EDITOR_DEFAULTS, pageSize: 'A5', fontSize: 12 });
    const fake = fakeClient();
    const answer = await saveSettingsChange(fake.client, 'p1', { spellcheckEnabled: false });

    expect(answer.error).toBeNull();
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1')).toMatchObject({
      pageSize: 'A5',
      fontSize: 12,
      spellcheckEnabled: false,
    });
    expect(fake.calls).toHaveLength(1);
    expect(fake.calls[0]?.values).toMatchObject({
      project_id: 'p1',
      page_size: 'A5',
      font_size: 12,
      spellcheck_enabled: false,
    });
  });

  it('keeps the change on screen when the save fails', async () => {
    const fake = fakeClient(() => ({ error: { message: 'offline', code: '' } }));
    const answer = await saveSettingsChange(fake.client, 'p1', { fontSize: 16 });
    expect(answer.error?.message).toBe('offline');
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1').fontSize).toBe(16);
  });
});
