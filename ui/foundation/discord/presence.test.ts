import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DiscordActivity } from './composition';
import { clearDiscordActivity, publishDiscordActivity } from './presence';

const APP = '1234567890123456789';
const activity: DiscordActivity = {
  details: 'Nerith Studio',
  state: null,
  largeImage: null,
  largeText: 'Nerith Studio',
  startTimestamp: 1,
  buttons: null,
};

/** A stand-in bridge recording every call; answers are scripted per command. */
function installBridge(answers: Partial<Record<string, () => Promise<unknown>>> = {}) {
  const calls: { cmd: string; args: unknown }[] = [];
  window.__NERITH_HOST__ = {
    invoke: (cmd, args) => {
      calls.push({ cmd, args });
      return answers[cmd]?.() ?? Promise.resolve(null);
    },
    listen: () => () => undefined,
  };
  return calls;
}

describe('Discord presence calls', () => {
  let warn: ReturnType<typeof vi.spyOn>;
  beforeEach(async () => {
    warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    // Each test starts from a page that has not connected yet.
    installBridge();
    await clearDiscordActivity(APP);
  });
  afterEach(() => {
    delete window.__NERITH_HOST__;
    warn.mockRestore();
  });

  it('connects once for the page and fills in the image key', async () => {
    const calls = installBridge();
    await publishDiscordActivity(activity, APP);
    await publishDiscordActivity({ ...activity, state: 'Browsing' }, APP);
    expect(calls.map((c) => c.cmd)).toEqual([
      'discord_presence_connect',
      'discord_presence_set_activity',
      'discord_presence_set_activity',
    ]);
    expect(calls[0]!.args).toEqual({ clientId: APP });
    expect(calls[1]!.args).toEqual({
      clientId: APP,
      activity: { ...activity, largeImage: 'nerith' },
    });
  });

  it('forgets a failed connect so the next publish tries again, and logs the failure', async () => {
    let fail = true;
    const calls = installBridge({
      discord_presence_connect: () =>
        fail ? Promise.reject(new Error('find_pipe: could not find pipe')) : Promise.resolve(null),
    });
    await publishDiscordActivity(activity, APP);
    expect(warn).toHaveBeenCalledWith(
      '[discord-presence] no se pudo actualizar la actividad:',
      expect.objectContaining({ message: 'find_pipe: could not find pipe' }),
    );
    fail = false;
    await publishDiscordActivity(activity, APP);
    expect(calls.map((c) => c.cmd)).toEqual([
      'discord_presence_connect',
      'discord_presence_connect',
      'discord_presence_set_activity',
    ]);
  });

  it('a clear forgets the connection, and a publish overtaken by it stays unsent', async () => {
    let release: () => void = () => undefined;
    const calls = installBridge({
      discord_presence_connect: () => new Promise((resolve) => (release = () => resolve(null))),
    });
    const pending = publishDiscordActivity(activity, APP);
    await clearDiscordActivity(APP);
    release();
    await pending;
    expect(calls.map((c) => c.cmd)).toEqual(['discord_presence_connect', 'discord_presence_clear']);

    installBridge();
    const after = installBridge();
    await publishDiscordActivity(activity, APP);
    expect(after.map((c) => c.cmd)).toEqual([
      'discord_presence_connect',
      'discord_presence_set_activity',
    ]);
  });

  it('logs a failed clear and carries on', async () => {
    installBridge({ discord_presence_clear: () => Promise.reject(new Error('gone')) });
    await expect(clearDiscordActivity(APP)).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith(
      '[discord-presence] no se pudo limpiar la actividad:',
      expect.objectContaining({ message: 'gone' }),
    );
  });

  it.each([
    ['in a browser', APP, false],
    ['without an application id', '  ', true],
  ])('does nothing %s', async (_name, appId, inHost) => {
    const calls = installBridge();
    if (!inHost) delete window.__NERITH_HOST__;
    await publishDiscordActivity(activity, appId);
    await clearDiscordActivity(appId);
    expect(calls).toEqual([]);
  });
});
