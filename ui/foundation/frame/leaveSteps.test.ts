import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerLeaveStep, runLeaveSteps, type LeaveStep } from './leaveSteps';

const removals: Array<() => void> = [];
function add(step: LeaveStep) {
  removals.push(registerLeaveStep(step));
}

afterEach(() => {
  removals.splice(0).forEach((remove) => remove());
  vi.useRealTimers();
});

describe('leave steps', () => {
  it('runs every step with the leaving writer and names those that did not confirm', async () => {
    const seen: Array<string | undefined> = [];
    add({ name: 'ok', flush: async (userId) => (seen.push(userId), true) });
    add({ name: 'refused', flush: async () => false });
    add({
      name: 'throws',
      flush: () => {
        throw new Error('boom');
      },
    });
    add({ name: 'rejects', flush: () => Promise.reject(new Error('offline')) });

    const outcome = await runLeaveSteps('writer-1', 1000);

    expect(seen).toEqual(['writer-1']);
    expect(outcome.unconfirmed.sort()).toEqual(['refused', 'rejects', 'throws']);
  });

  it('never waits past the bound for a step that hangs', async () => {
    vi.useFakeTimers();
    add({ name: 'hangs', flush: () => new Promise<boolean>(() => {}) });
    add({ name: 'quick', flush: async () => true });

    const running = runLeaveSteps(undefined, 500);
    await vi.advanceTimersByTimeAsync(500);

    await expect(running).resolves.toEqual({ unconfirmed: ['hangs'] });
  });

  it('a step registered again under its name replaces the first, and removal is by identity', async () => {
    const first = vi.fn(async () => true);
    const second = vi.fn(async () => true);
    const removeFirst = registerLeaveStep({ name: 'board', flush: first });
    add({ name: 'board', flush: second });
    // The first registration's removal must not drop its replacement.
    removeFirst();

    await runLeaveSteps('w', 100);

    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledTimes(1);
  });
});
