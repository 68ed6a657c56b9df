import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { createTextService } from '../../i18n';
import { DISCORD_PRESENCE_DEFAULTS, useDiscordPresencePreferences } from '../preferences';
import { DiscordPresenceSettings } from './DiscordPresenceSettings';

const DESKTOP_ONLY = 'Only available in the desktop application.';
const NOT_CONFIGURED = 'Discord integration is not configured in this installation.';
const LABELS = ['Show activity on Discord', 'Show manuscript name', 'Show active tab'];

function show(appId: string) {
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <DiscordPresenceSettings appId={appId} />
    </I18nextProvider>,
  );
  return LABELS.map((name) => screen.getByRole('switch', { name }) as HTMLInputElement);
}

describe('Discord switches', () => {
  beforeEach(() => useDiscordPresencePreferences.setState(DISCORD_PRESENCE_DEFAULTS));
  afterEach(() => {
    cleanup();
    delete window.__NERITH_HOST__;
  });

  it.each([
    ['in a browser', false, '42', DESKTOP_ONLY, [true, true, true]],
    ['in the host without an id', true, ' ', NOT_CONFIGURED, [false, false, false]],
    ['in the host with an id', true, '42', null, [false, false, false]],
  ])('%s', (_name, inHost, appId, note, disabled) => {
    if (inHost)
      window.__NERITH_HOST__ = {
        invoke: () => Promise.resolve(null),
        listen: () => () => undefined,
      };
    const switches = show(appId);
    expect(switches.map((s) => s.disabled)).toEqual(disabled);
    for (const text of [DESKTOP_ONLY, NOT_CONFIGURED]) {
      expect(screen.queryByText(text) !== null).toBe(text === note);
    }
  });

  it('stores each switch and disables the other two while the activity is off', () => {
    window.__NERITH_HOST__ = { invoke: () => Promise.resolve(null), listen: () => () => undefined };
    const [enabled, project, tab] = show('42');
    fireEvent.click(tab!);
    expect(useDiscordPresencePreferences.getState().showActiveTab).toBe(false);
    fireEvent.click(enabled!);
    expect(useDiscordPresencePreferences.getState().activityEnabled).toBe(false);
    expect([project!.disabled, tab!.disabled]).toEqual([true, true]);
    const stored = JSON.parse(localStorage.getItem('nerith-discord-presence-preferences') ?? '{}');
    expect(stored).toEqual({
      state: { activityEnabled: false, showProjectName: true, showActiveTab: false },
      version: 1,
    });
  });
});
