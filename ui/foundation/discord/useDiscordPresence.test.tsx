import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createTextService } from '../i18n';
import { useFrame } from '../frame/store';
import { DISCORD_PRESENCE_DEFAULTS, useDiscordPresencePreferences } from './preferences';
import { clearDiscordActivity } from './presence';
import { useDiscordPresence } from './useDiscordPresence';

const APP = '1234567890123456789';

describe('Discord activity in the frame', () => {
  let calls: { cmd: string; args: unknown }[];
  beforeEach(async () => {
    calls = [];
    window.__NERITH_HOST__ = {
      invoke: (cmd, args) => {
        calls.push({ cmd, args });
        return Promise.resolve(null);
      },
      listen: () => () => undefined,
    };
    await clearDiscordActivity(APP);
    calls.length = 0;
    useDiscordPresencePreferences.setState(DISCORD_PRESENCE_DEFAULTS);
    useFrame.getState().setActiveTab('canvas');
  });
  afterEach(() => {
    delete window.__NERITH_HOST__;
  });

  const published = () =>
    calls
      .filter((c) => c.cmd === 'discord_presence_set_activity')
      .map((c) => {
        const a = (c.args as { activity: { details: string; state: string | null } }).activity;
        return [a.details, a.state];
      });

  function mount(signedIn: boolean, path: string) {
    const texts = createTextService('en');
    const wrapper = ({ children }: { children: ReactNode }) => (
      <I18nextProvider i18n={texts}>{children}</I18nextProvider>
    );
    const hook = renderHook(
      ({ signedIn: s, path: p }: { signedIn: boolean; path: string }) =>
        useDiscordPresence(s, p, APP),
      { wrapper, initialProps: { signedIn, path } },
    );
    return { texts, ...hook };
  }

  it('re-publishes when the tab, the switches or the language change', async () => {
    const { texts, rerender } = mount(true, '/');
    await waitFor(() =>
      expect(published()).toEqual([['Nerith Studio', 'On the project dashboard']]),
    );

    act(() => useDiscordPresencePreferences.getState().setPreference('showActiveTab', false));
    await waitFor(() => expect(published().at(-1)).toEqual(['Nerith Studio', null]));

    act(() => useDiscordPresencePreferences.getState().setPreference('showActiveTab', true));
    rerender({ signedIn: true, path: '/somewhere' });
    await waitFor(() => expect(published().at(-1)).toEqual(['Nerith Studio', 'Browsing']));

    await act(() => texts.changeLanguage('es'));
    await waitFor(() => expect(published().at(-1)).toEqual(['Nerith Studio', 'Navegando']));
    // One connect for the whole page.
    expect(calls.filter((c) => c.cmd === 'discord_presence_connect')).toHaveLength(1);
  });

  it('clears when switched off and when the frame goes away, and says nothing signed out', async () => {
    const { unmount, rerender } = mount(false, '/');
    await new Promise((r) => setTimeout(r, 0));
    expect(calls).toEqual([]);

    rerender({ signedIn: true, path: '/' });
    await waitFor(() => expect(published()).toHaveLength(1));
    act(() => useDiscordPresencePreferences.getState().setPreference('activityEnabled', false));
    await waitFor(() => expect(calls.at(-1)?.cmd).toBe('discord_presence_clear'));
    const before = calls.length;
    act(() => useFrame.getState().setActiveTab('wiki'));
    unmount();
    await waitFor(() => expect(calls.length).toBe(before + 1));
    expect(calls.at(-1)?.cmd).toBe('discord_presence_clear');
  });
});
