import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createTextService } from '../../../foundation/i18n';
import {
  EDITOR_DEFAULTS,
  resetManuscriptRecordCaches,
  useManuscriptSettingsCache,
} from '../../../manuscript/records';
import { fakeClient, type FakeAnswer } from '../../../manuscript/records/testing/fakeClient';
import { ManuscriptPane } from './ManuscriptPane';

/** A cloud whose settings writes wait until the test lets each one through. */
function slowCloud() {
  const written: Record<string, unknown>[] = [];
  const gates: (() => void)[] = [];
  const fake = fakeClient((call) => {
    if (call.action !== 'upsert') return { data: null };
    return new Promise<FakeAnswer>((resolve) => {
      gates.push(() => {
        written.push(call.values as Record<string, unknown>);
        resolve({ data: null });
      });
    });
  });
  const release = async () => {
    await vi.waitFor(() => expect(gates.length).toBeGreaterThan(0));
    await act(async () => {
      gates.shift()!();
      await new Promise((r) => setTimeout(r, 0));
    });
  };
  return { cloud: fake.client, written, gates, release };
}

function renderPane(cloud: ReturnType<typeof slowCloud>['cloud'], reload = vi.fn()) {
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <ManuscriptPane
        cloud={cloud}
        projectId="p1"
        userId="u1"
        settingsLoad="ready"
        reloadSettings={reload}
      />
    </I18nextProvider>,
  );
  return reload;
}

const field = (label: string) => screen.getByLabelText(label) as HTMLInputElement;
const cached = () => useManuscriptSettingsCache.getState().byProjectId.p1!;

beforeEach(() => {
  resetManuscriptRecordCaches();
  useManuscriptSettingsCache.getState().setSnapshot('p1', EDITOR_DEFAULTS);
});
afterEach(cleanup);

describe('manuscript format form', () => {
  it.each([
    ['Font size (pt)', 'fontSize', ''],
    ['Font size (pt)', 'fontSize', '40'],
    ['Paragraph spacing (em)', 'espaciadoParrafos', '-1'],
    ['Inner margin (cm)', 'innerMargin', '-0.5'],
    ['Outer margin (cm)', 'outerMargin', '-2'],
  ] as const)(
    '%s %j is neither applied nor saved, and leaving shows the value in use',
    (label, key, text) => {
      const { cloud, gates } = slowCloud();
      renderPane(cloud);
      const before = cached()[key];
      fireEvent.change(field(label), { target: { value: text } });
      expect(cached()[key]).toBe(before);
      expect(gates).toHaveLength(0);
      fireEvent.blur(field(label));
      expect(field(label).value).toBe(String(before));
    },
  );

  it('restyles at once and ends on the server with the last value typed', async () => {
    const { cloud, written, release } = slowCloud();
    const reload = renderPane(cloud);
    fireEvent.change(field('Font size (pt)'), { target: { value: '20' } });
    expect(cached().fontSize).toBe(20);
    fireEvent.change(field('Font size (pt)'), { target: { value: '24' } });
    fireEvent.change(field('Font size (pt)'), { target: { value: '26' } });
    expect(cached().fontSize).toBe(26);
    await release();
    // The reload waits for the last change to be written.
    expect(reload).not.toHaveBeenCalled();
    await release();
    expect(written.map((row) => row.font_size)).toEqual([20, 26]);
    expect(reload).toHaveBeenCalledTimes(1);
    expect(field('Font size (pt)').value).toBe('26');
  });

  it('turns the spellcheck underline off with a tick', async () => {
    const { cloud, written, release } = slowCloud();
    renderPane(cloud);
    fireEvent.click(screen.getByLabelText('Hide spellcheck underlines in the editor'));
    expect(cached().spellcheckEnabled).toBe(false);
    expect(screen.getByText('Off: no spellcheck underlines in the editor.')).toBeTruthy();
    await release();
    expect(written[0]).toMatchObject({ spellcheck_enabled: false, header_text: '' });
  });
});
