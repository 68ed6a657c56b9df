import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { createTextService } from '../../../foundation/i18n';
import { fakeClient, type Responder } from '../../../manuscript/records/testing/fakeClient';
import { SOCIAL_MENU_DEFAULTS, useSocialMenuPreferences } from '../preferences';
import { useProjectCatalogue } from '../store';
import { DashboardScreen } from './DashboardScreen';

const isOwnedRead = (columns?: string) => columns === '*, events(name, status)';

function renderScreen(respond: Responder, uploadError?: string) {
  const { client, calls } = fakeClient(respond);
  Object.assign(client, {
    storage: {
      from: () => ({
        upload: async () => ({ data: null, error: uploadError ? { message: uploadError } : null }),
        getPublicUrl: (name: string) => ({ data: { publicUrl: `http://cloud/${name}` } }),
        remove: async () => ({ data: [], error: null }),
      }),
    },
  });
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <MemoryRouter>
        <DashboardScreen cloud={client as SupabaseClient} userId="me" />
      </MemoryRouter>
    </I18nextProvider>,
  );
  return calls;
}

let alerts: string[] = [];
beforeEach(() => {
  localStorage.clear();
  useProjectCatalogue.getState().reset();
  useSocialMenuPreferences.setState({ visibility: { ...SOCIAL_MENU_DEFAULTS } });
  alerts = [];
  vi.spyOn(window, 'alert').mockImplementation((message?: unknown) => {
    alerts.push(String(message));
  });
  vi.spyOn(console, 'warn').mockImplementation(() => undefined);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe('dashboard screen', () => {
  it('reports a failed load and still offers the create slot', async () => {
    renderScreen((call) =>
      isOwnedRead(call.columns) ? { error: { message: 'denied', code: '42501' } } : { data: [] },
    );
    await waitFor(() => expect(alerts).toEqual(['Error loading projects: denied']));
    expect(screen.getByText('Create New Story')).toBeTruthy();
    expect(
      screen.getByText('You have not been invited to any collaborative projects yet.'),
    ).toBeTruthy();
  });

  it('leaves out the shared section and the switcher when the writer hides shared projects', async () => {
    act(() => useSocialMenuPreferences.getState().toggle('dashboardSharedProjects'));
    renderScreen(() => ({ data: [] }));
    await screen.findByText('Create New Story');
    expect(screen.queryByText('Shared projects')).toBeNull();
    expect(screen.queryByRole('navigation')).toBeNull();
  });

  it('never greets with the tagline shown last time', () => {
    localStorage.setItem('nerith_dashboard_hero_last_idx', '3');
    vi.spyOn(Math, 'random').mockReturnValue(3 / 8);
    renderScreen(() => ({ data: [] }));
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe(
      'A few words today add up to a book',
    );
    expect(localStorage.getItem('nerith_dashboard_hero_last_idx')).toBe('4');
  });

  it('keeps the dialog and what was typed when the cover upload fails, and creates nothing', async () => {
    const calls = renderScreen(() => ({ data: [] }), 'bucket full');
    await screen.findByText('Create New Story');
    // jsdom lays nothing out, so the slot is opened from the keyboard.
    fireEvent.keyDown(document.querySelector('.project-card--create')!, { key: 'Enter' });
    const title = await screen.findByLabelText('Title');
    fireEvent.change(title, { target: { value: 'The Glass Orchard' } });
    fireEvent.change(screen.getByLabelText('Genre'), { target: { value: 'Fantasy' } });
    const cover = new File(['png'], 'cover.png', { type: 'image/png' });
    const chooser = document.querySelector<HTMLInputElement>('input[name="cover"]')!;
    fireEvent.change(chooser, { target: { files: [cover] } });
    fireEvent.click(screen.getByRole('button', { name: 'Create project' }));
    await waitFor(() => expect(alerts).toEqual(['Error uploading cover: bucket full']));
    expect(screen.getByRole('dialog')).toBeTruthy();
    expect((screen.getByLabelText('Title') as HTMLInputElement).value).toBe('The Glass Orchard');
    expect((screen.getByLabelText('Genre') as HTMLInputElement).value).toBe('Fantasy');
    expect(calls.some((call) => call.action === 'insert')).toBe(false);
  });
});
