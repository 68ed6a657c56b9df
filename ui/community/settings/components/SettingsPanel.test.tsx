import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '../../../foundation/cloud';
import { createTextService } from '../../../foundation/i18n';
import { NOTIFICATION_PREFERENCES_KEY, useNotificationPreferences } from '../preferences';
import { SettingsPanel, type SettingsPanelProps } from './SettingsPanel';

type UpdateResult = { data: { user: null }; error: { message: string } | null };

function fakeCloud(
  updateUser = vi.fn(async (): Promise<UpdateResult> => ({ data: { user: null }, error: null })),
) {
  const auth = {
    getUser: async () => ({
      data: { user: { email: 'ana@example.com', user_metadata: { username: 'Ana Writer' } } },
      error: null,
    }),
    updateUser,
  };
  return { cloud: { auth } as unknown as SupabaseClient, updateUser };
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
  it.each([
    ['dashboard', { projectId: null }],
    ['reader of a project', { projectId: 'p1', isReader: true }],
    ['owner of a project', { projectId: 'p1', ownsProject: true }],
  ])('on the %s it offers the carried panes and opens on General Preferences', (_n, props) => {
    renderPanel(props);
    expect(tabLabels()).toEqual(['General Preferences', 'Account', 'Contact']);
    expect(
      screen.getByRole('tab', { name: 'General Preferences' }).getAttribute('aria-selected'),
    ).toBe('true');
    expect(screen.getByRole('heading', { name: 'Project Settings' })).toBeTruthy();
  });

  it('offers window sizes only inside the desktop host and explains why', () => {
    renderPanel();
    const select = screen.getByLabelText('Window size') as HTMLSelectElement;
    expect(select.disabled).toBe(true);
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
      from: () => ({ insert }),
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
