import { afterEach, describe, expect, it, vi } from 'vitest';
import { finishBeforeClose, installHostClosing, type ClosingDeps } from './closing';

afterEach(() => {
  delete window.__NERITH_HOST__;
  vi.useRealTimers();
});

function deps(overrides: Partial<ClosingDeps> = {}): ClosingDeps & { log: string[] } {
  const log: string[] = [];
  return {
    log,
    announceLeaving: () => log.push('announced'),
    currentUserId: async () => {
      log.push('asked for the writer');
      return 'writer-1';
    },
    runSteps: async (userId, timeoutMs) => {
      log.push(`steps for ${userId} within ${timeoutMs}`);
      return { unconfirmed: [] };
    },
    ...overrides,
  };
}

describe('finishBeforeClose', () => {
  it('keeps local copies synchronously, before anything is awaited', () => {
    const d = deps();
    void finishBeforeClose(d, 4000);
    // Nothing has been awaited yet: the page may not live past this turn.
    expect(d.log).toEqual(['announced', 'asked for the writer']);
  });

  it('runs the leave steps for the signed-in writer and answers what they could not confirm', async () => {
    const d = deps({ runSteps: async () => ({ unconfirmed: ['board'] }) });
    const outcome = await finishBeforeClose(d, 4000);
    expect(outcome.unconfirmed).toEqual(['board']);
  });

  it('passes the writer and what is left of the bound to the steps', async () => {
    const d = deps();
    await finishBeforeClose(d, 4000);
    const steps = d.log.find((line) => line.startsWith('steps'));
    expect(steps).toMatch(/^steps for writer-1 within (39\d\d|4000)$/);
  });

  it('does not wait on a session lookup that hangs: the steps still run in time', async () => {
    vi.useFakeTimers();
    const runSteps = vi.fn(async (_userId: string | undefined, _timeoutMs: number) => ({
      unconfirmed: [] as string[],
    }));
    const closing = finishBeforeClose(
      deps({ currentUserId: () => new Promise<string | undefined>(() => undefined), runSteps }),
      4000,
    );
    await vi.advanceTimersByTimeAsync(300);
    await closing;
    expect(runSteps).toHaveBeenCalledWith(undefined, expect.any(Number));
    expect(runSteps.mock.calls[0]?.[1]).toBeLessThanOrEqual(3700);
  });

  it('answers even when announcing or the steps throw', async () => {
    const outcome = await finishBeforeClose(
      deps({
        announceLeaving: () => {
          throw new Error('storage full');
        },
        runSteps: () => Promise.reject(new Error('broken step')),
      }),
      4000,
    );
    expect(outcome.unconfirmed).toEqual(['leave steps']);
  });
});

describe('installHostClosing', () => {
  it('answers the host close request with the steps outcome', async () => {
    let handler: ((timeoutMs: number) => Promise<unknown>) | null = null;
    window.__NERITH_HOST__ = {
      invoke: async () => undefined,
      listen: () => () => undefined,
      onBeforeClose: (h) => {
        handler = h;
        return () => {
          handler = null;
        };
      },
    };
    const remove = installHostClosing(deps({ runSteps: async () => ({ unconfirmed: ['notes'] }) }));
    expect(handler).not.toBeNull();
    await expect(handler!(4000)).resolves.toMatchObject({ unconfirmed: ['notes'] });
    remove();
    expect(handler).toBeNull();
  });

  it('does nothing outside the desktop host', () => {
    expect(() => installHostClosing(deps())()).not.toThrow();
  });
});
