import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '../../../foundation/cloud';
import { createTextService } from '../../../foundation/i18n';
import {
  EDITOR_DEFAULTS,
  resetManuscriptRecordCaches,
  useManuscriptSettingsCache,
} from '../../../manuscript/records';
import { fakeClient } from '../../../manuscript/records/testing/fakeClient';
import { NOTIFICATION_PREFERENCES_KEY, useNotificationPreferences } from '../preferences';
import { SettingsPanel, type SettingsPanelProps } from './SettingsPanel';

type UpdateResult = { data: { user: null }; error: { message: string } | null };

function fakeCloud(
  updateUser = vi.fn(async (): Promise<UpdateResult> => ({ data: { user: null }, error: null })),
) {
  const auth = {
    getUser: async () => ({
      data: {
        user: { id: 'u1', email: 'ana@example.com', user_metadata: { username: 'Ana Writer' } },
      },
      error: null,
    }),
    updateUser,
  };
  const profileWrites: unknown[] = [];
  const from = () => ({
    update: (fields: unknown) => ({
      eq: async () => {
        profileWrites.push(fields);
        return { error: null };
      },
    }),
  });
  return { cloud: { auth, from } as unknown as SupabaseClient, updateUser, profileWrites };
}

function renderPanel(overrides: Partial<SettingsPanelProps> = {}) {
  const props: SettingsPanelProps = {
    cloud: fakeCloud().cloud,
    userId: 'u1',
    email: 'ana@example.com',
    projectId: null,
    isReader: false,
    ownsProject: false,
    onClose: vi.fn(),
    onSignOut: vi.fn(async () => true),
    ...overrides,
  };
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <SettingsPanel {...props} />
    </I18nextProvider>,
  );
  return props;
}

const tabLabels = () => screen.getAllByRole('tab').map((tab) => tab.textContent);
const input = (label: string) => screen.getByLabelText(label) as HTMLInputElement;

beforeEach(() => {
  localStorage.clear();
  useNotificationPreferences.setState({ notificationSoundsEnabled: true });
});
afterEach(cleanup);

describe('settings panel', () => {
  const everywhere = ['Roadmap', 'Account', 'Social', 'Privacy', 'Contact'];
  it.each<[string, Partial<SettingsPanelProps>, string[], string]>([
    [
      'dashboard',
      { projectId: null },
      ['General Preferences', 'Personalization', 'Appearance', ...everywhere],
      'General Preferences',
    ],
    [
      'reader of a project',
      { projectId: 'p1', isReader: true },
      ['General Preferences', 'Appearance', ...everywhere],
      'Appearance',
    ],
    [
      'owner of a project',
      { projectId: 'p1', ownsProject: true },
      [
        'Manuscript',
        'General Preferences',
        'Personalization',
        'Appearance',
        'Roadmap',
        'Collaborators',
        'Account',
        'Social',
        'Privacy',
        'Contact',
      ],
      'Manuscript',
    ],
  ])('on the %s it offers the carried panes', (_n, props, tabs, opensOn) => {
    renderPanel(props);
    expect(tabLabels()).toEqual(tabs);
    expect(screen.getByRole('tab', { name: opensOn }).getAttribute('aria-selected')).toBe('true');
    expect(screen.getByRole('heading', { name: 'Project Settings' })).toBeTruthy();
  });

  it('offers window sizes only inside the desktop host and explains why', () => {
    renderPanel();
    const select = screen.getByLabelText('Window size') as HTMLSelectElement;
    expect(select.disabled).toBe(true);
    expect([...select.options].map((o) => [o.value, o.textContent])).toEqual([
      ['maximized', 'Maximized (fills the desktop, taskbar visible)'],
      ['1280x720', '1280 × 720 (HD)'],
      ['1600x900', '1600 × 900'],
      ['fullscreen', 'Fullscreen'],
    ]);
    expect(
      screen.getByText(
        'Desktop app only. Pick a fixed size, maximized window, or fullscreen. The choice is saved for the next launch.',
      ),
    ).toBeTruthy();
    expect(screen.getByText('Only available in the desktop app.')).toBeTruthy();
  });

  it('stores the notification sound switch at once', () => {
    renderPanel();
    const toggle = screen.getByRole('switch', { name: 'Play sound for notifications' });
    fireEvent.click(toggle);
    expect(useNotificationPreferences.getState().notificationSoundsEnabled).toBe(false);
    expect(localStorage.getItem(NOTIFICATION_PREFERENCES_KEY)).toContain('false');
  });

  it('closes from the × button', () => {
    const props = renderPanel();
    fireEvent.click(screen.getByRole('button', { name: 'Close settings' }));
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });
});

describe('the open project’s manuscript settings', () => {
  // The panel's other reads (the profile sync) answer empty; the settings row
  // is the one the test cares about.
  function projectCloud(row: Record<string, unknown> | null) {
    const fake = fakeClient((call) =>
      call.table === 'project_settings' ? { data: row } : { data: null },
    );
    Object.assign(fake.client, { auth: fakeCloud().cloud.auth });
    const settingsReads = () => fake.calls.filter((c) => c.table === 'project_settings');
    return { cloud: fake.client, settingsReads };
  }

  beforeEach(() => resetManuscriptRecordCaches());

  it('reads them when the panel opens inside a project and publishes them to the shared cache', async () => {
    const { cloud, settingsReads } = projectCloud({
      project_id: 'p1',
      page_size: 'A5',
      font_size: 14,
      line_height: '2',
      spellcheck_enabled: false,
    });
    renderPanel({ cloud, projectId: 'p1', ownsProject: true });

    await waitFor(() =>
      expect(useManuscriptSettingsCache.getState().byProjectId.p1).toEqual({
        ...EDITOR_DEFAULTS,
        pageSize: 'A5',
        fontSize: 14,
        lineHeight: 2,
        spellcheckEnabled: false,
      }),
    );
    expect(settingsReads()).toEqual([
      expect.objectContaining({
        action: 'select',
        columns: '*',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        single: 'maybeSingle',
      }),
    ]);
  });

  it('reads nothing on the dashboard', async () => {
    const { cloud, settingsReads } = projectCloud({ project_id: 'p1', font_size: 14 });
    renderPanel({ cloud, projectId: null });
    // The profile sync runs on every opening; once it has, the panel has made its reads.
    await waitFor(() => expect(screen.getByRole('tab', { name: 'Account' })).toBeTruthy());
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(settingsReads()).toEqual([]);
    expect(useManuscriptSettingsCache.getState().byProjectId).toEqual({});
  });
});

describe('account pane', () => {
  const openAccount = async (overrides: Partial<SettingsPanelProps> = {}) => {
    const props = renderPanel(overrides);
    fireEvent.click(screen.getByRole('tab', { name: 'Account' }));
    await screen.findByText('Ana Writer');
    return props;
  };

  it('changes the password only with two equal entries of six characters', async () => {
    const { cloud, updateUser } = fakeCloud();
    await openAccount({ cloud });
    fireEvent.click(screen.getByRole('button', { name: 'Change password' }));
    const save = screen.getByRole('button', { name: 'Save' }) as HTMLButtonElement;

    fireEvent.change(input('New password'), { target: { value: 'abcde' } });
    fireEvent.change(input('Confirm password'), { target: { value: 'abcde' } });
    expect(save.disabled).toBe(true);

    fireEvent.change(input('Confirm password'), { target: { value: 'abcdef' } });
    expect(screen.getByText('Passwords do not match.')).toBeTruthy();

    fireEvent.change(input('New password'), { target: { value: 'abcdef' } });
    expect(save.disabled).toBe(false);
    fireEvent.click(save);
    await screen.findByText('Password updated successfully.');
    expect(updateUser).toHaveBeenCalledWith({ password: 'abcdef' });
    expect(screen.queryByLabelText('New password')).toBeNull();
  });

  it('shows the service message when the change is refused and keeps the fields', async () => {
    const { cloud } = fakeCloud(
      vi.fn(async (): Promise<UpdateResult> => ({
        data: { user: null },
        error: { message: 'Password is too weak' },
      })),
    );
    await openAccount({ cloud });
    fireEvent.click(screen.getByRole('button', { name: 'Change password' }));
    fireEvent.change(input('New password'), { target: { value: 'abcdef' } });
    fireEvent.change(input('Confirm password'), { target: { value: 'abcdef' } });
    fireEvent.click(screen.getByRole('button', { name: 'Save' }));
    await screen.findByText('Password is too weak');
    expect(input('New password').value).toBe('abcdef');
  });

  it.each([
    ['succeeds: the panel closes', true, 1],
    ['fails: the panel stays and the button comes back', false, 0],
  ])('sign-out %s', async (_n, ok, closes) => {
    const onClose = vi.fn();
    const onSignOut = vi.fn(async () => ok);
    await openAccount({ onClose, onSignOut });
    const button = screen.getByRole('button', { name: 'Sign out' }) as HTMLButtonElement;
    await act(async () => {
      fireEvent.click(button);
    });
    await waitFor(() => expect(onSignOut).toHaveBeenCalledTimes(1));
    expect(onClose).toHaveBeenCalledTimes(closes);
    if (!ok) expect(button.disabled).toBe(false);
  });
});

describe('contact pane', () => {
  function contactCloud() {
    const insert = vi.fn(async () => ({ error: null }));
    const cloud = {
      auth: { getUser: async () => ({ data: { user: { id: 'u1' } } }) },
      from: () => ({ insert, update: () => ({ eq: async () => ({ error: null }) }) }),
    } as unknown as SupabaseClient;
    return { cloud, insert };
  }

  it('refuses a blank subject with a message and keeps what was typed', async () => {
    const { cloud, insert } = contactCloud();
    renderPanel({ cloud });
    fireEvent.click(screen.getByRole('tab', { name: 'Contact' }));
    fireEvent.change(screen.getByLabelText('Message'), { target: { value: 'It crashed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send message' }));
    await screen.findByText('Please fill in the subject and message.');
    expect(insert).not.toHaveBeenCalled();
    expect((screen.getByLabelText('Message') as HTMLTextAreaElement).value).toBe('It crashed');
  });

  it('clears the form after a ticket is filed', async () => {
    const { cloud, insert } = contactCloud();
    renderPanel({ cloud });
    fireEvent.click(screen.getByRole('tab', { name: 'Contact' }));
    fireEvent.change(screen.getByLabelText('Subject'), { target: { value: 'Export' } });
    fireEvent.change(screen.getByLabelText('Message'), { target: { value: 'It crashed' } });
    fireEvent.click(screen.getByRole('button', { name: 'Send message' }));
    await screen.findByText('Your message was sent successfully.');
    expect(insert).toHaveBeenCalledTimes(1);
    expect((screen.getByLabelText('Subject') as HTMLInputElement).value).toBe('');
    expect((screen.getByLabelText('Message') as HTMLTextAreaElement).value).toBe('');
  });
});

describe('avatar on the account pane', () => {
  function avatarCloud(options: { uploadError?: { message: string } } = {}) {
    const { cloud, profileWrites } = fakeCloud(
      vi.fn(async (attrs: { data?: Record<string, unknown> }) => ({
        data: {
          user: {
            id: 'u1',
            email: 'ana@example.com',
            user_metadata: { username: 'Ana Writer', ...attrs.data },
          },
        },
        error: null,
      })) as never,
    );
    const upload = vi.fn(async () => ({ data: {}, error: options.uploadError ?? null }));
    const storage = {
      from: () => ({
        upload,
        getPublicUrl: (path: string) => ({
          data: { publicUrl: `https://cloud.test/storage/v1/object/public/avatars/${path}` },
        }),
        list: async () => ({ data: [], error: null }),
        remove: async () => ({ data: [], error: null }),
      }),
    };
    return { cloud: { ...cloud, storage } as unknown as SupabaseClient, upload, profileWrites };
  }

  const choose = (file: File) =>
    fireEvent.change(screen.getByTestId('settings-avatar-file'), { target: { files: [file] } });

  it('shows the initial until a picture is chosen, then the stored picture', async () => {
    const { cloud, upload, profileWrites } = avatarCloud();
    renderPanel({ cloud });
    fireEvent.click(screen.getByRole('tab', { name: 'Account' }));
    await screen.findByText('Ana Writer');
    const button = screen.getByRole('button', { name: 'Change profile picture' });
    expect(button.textContent).toContain('A');
    expect(button.querySelector('img')).toBeNull();

    choose(new File(['px'], 'me.png', { type: 'image/png' }));
    await waitFor(() => expect(button.querySelector('img')).not.toBeNull());
    expect(upload).toHaveBeenCalledTimes(1);
    expect(button.querySelector('img')?.getAttribute('src')).toMatch(
      /\/avatars\/u1\/avatar-u1-\d+\.png$/,
    );
    // The public profile now names the same picture.
    expect(profileWrites.at(-1)).toEqual({
      username: 'Ana Writer',
      avatar_url: button.querySelector('img')?.getAttribute('src'),
    });

    // A picture that cannot be loaded falls back to the initial.
    fireEvent.error(button.querySelector('img')!);
    expect(button.querySelector('img')).toBeNull();
    expect(button.textContent).toContain('A');
  });

  it.each([
    [
      'a file that is not an image',
      new File(['x'], 'notes.txt', { type: 'text/plain' }),
      {},
      'Please choose a valid image file.',
    ],
    [
      'a failed upload',
      new File(['x'], 'me.png', { type: 'image/png' }),
      { uploadError: { message: 'no' } },
      'Could not upload the photo. Please try again.',
    ],
  ])('explains %s for 4.8 s and stays usable', async (_n, file, options, message) => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { cloud } = avatarCloud(options);
    renderPanel({ cloud });
    fireEvent.click(screen.getByRole('tab', { name: 'Account' }));
    await screen.findByText('Ana Writer');
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      choose(file);
      await screen.findByText(message);
      const button = screen.getByRole('button', {
        name: 'Change profile picture',
      }) as HTMLButtonElement;
      expect(button.disabled).toBe(false);
      expect(button.querySelector('img')).toBeNull();
      act(() => {
        vi.advanceTimersByTime(4700);
      });
      expect(screen.queryByText(message)).not.toBeNull();
      act(() => {
        vi.advanceTimersByTime(200);
      });
      expect(screen.queryByText(message)).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('roadmap and release notes', () => {
  it('lists the phases and opens the notes newest first; Escape closes the notes, then the panel', async () => {
    const props = renderPanel();
    fireEvent.click(screen.getByRole('tab', { name: 'Roadmap' }));
    expect(screen.getByText('In development').closest('article')?.className).toContain(
      'settings-roadmap-block--current',
    );
    fireEvent.click(screen.getByRole('button', { name: 'Patchnotes' }));
    const notes = screen.getByRole('dialog', { name: 'Release notes' });
    const versions = [...notes.querySelectorAll('[data-version]')].map((el) =>
      el.getAttribute('data-version'),
    );
    expect(versions[0]).toBe('v0.3.10');
    expect(versions.at(-1)).toBe('v0.1.1');
    expect(document.body.style.overflow).toBe('hidden');
    // Within a version the badges follow the type order.
    const badges = [...notes.querySelectorAll('[data-version="v0.3.3"] .settings-badge')].map(
      (el) => el.textContent,
    );
    expect(badges).toEqual(['NEW', 'REMOVED']);

    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Release notes' })).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
    expect(document.body.style.overflow).toBe('');
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(props.onClose).toHaveBeenCalledTimes(1);
  });

  it('closes the notes on a press outside them', () => {
    const props = renderPanel();
    fireEvent.click(screen.getByRole('tab', { name: 'Roadmap' }));
    fireEvent.click(screen.getByRole('button', { name: 'Patchnotes' }));
    fireEvent.mouseDown(screen.getByRole('dialog', { name: 'Release notes' }).parentElement!);
    expect(screen.queryByRole('dialog', { name: 'Release notes' })).toBeNull();
    expect(props.onClose).not.toHaveBeenCalled();
  });
});

describe('panel header drag', () => {
  it('moves the panel by its header and keeps it there; the close button does not drag', () => {
    const props = renderPanel();
    const panel = screen.getByRole('dialog');
    const title = screen.getByRole('heading', { name: 'Project Settings' });
    fireEvent.pointerDown(title, { button: 0, clientX: 400, clientY: 100 });
    fireEvent.pointerMove(window, { clientX: 450, clientY: 160 });
    fireEvent.pointerUp(window);
    expect(panel.style.transform).toBe('translate(50px, 60px)');
    fireEvent.pointerMove(window, { clientX: 900, clientY: 500 });
    expect(panel.style.transform).toBe('translate(50px, 60px)');

    fireEvent.pointerDown(screen.getByRole('button', { name: 'Close settings' }), {
      button: 0,
      clientX: 10,
      clientY: 10,
    });
    fireEvent.pointerMove(window, { clientX: 300, clientY: 300 });
    expect(panel.style.transform).toBe('translate(50px, 60px)');
    expect(props.onClose).not.toHaveBeenCalled();
  });
});
