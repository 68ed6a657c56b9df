import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { followProjectEvent } from './eventFollower';
import { useEventContext, type EventContext } from './store';

type RowListener = (payload: { new: Record<string, unknown> }) => void;

/** Just what the follower asks of the cloud: the project's event, its row changes, the closing call. */
function fakeCloud(eventId: string | null) {
  const calls: string[] = [];
  let listener: RowListener | null = null;
  const channel = {
    on: (_kind: string, filter: { filter: string }, handler: RowListener) => {
      calls.push(`listen ${filter.filter}`);
      listener = handler;
      return channel;
    },
    subscribe: () => channel,
  };
  const cloud = {
    from: () => ({
      select: () => ({
        eq: () => ({
          maybeSingle: () => Promise.resolve({ data: { event_id: eventId }, error: null }),
        }),
      }),
    }),
    channel: () => channel,
    removeChannel: () => Promise.resolve('ok'),
    rpc: (name: string, args: Record<string, unknown>) => {
      calls.push(`${name} ${JSON.stringify(args)}`);
      return Promise.resolve({ data: true, error: null });
    },
  } as unknown as SupabaseClient;
  return {
    cloud,
    calls,
    change: (row: Record<string, unknown>) => listener?.(row ? { new: row } : { new: {} }),
  };
}

const context = (over: Partial<EventContext>): EventContext => ({
  projectId: 'p1',
  eventSettings: null,
  eventStatus: 'active',
  eventStartDate: null,
  eventEndDate: null,
  ...over,
});

const status = () => useEventContext.getState().context?.eventStatus;

describe('the open project follows its event', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date('2026-12-18T10:00:00Z'));
    useEventContext.setState({ pendingProjectId: 'p1', pendingUserId: 'u1', context: null });
  });
  afterEach(() => {
    vi.useRealTimers();
    useEventContext.getState().clear();
  });

  it('ends the event on screen the moment its end date passes, and asks the cloud to close it', async () => {
    const { cloud, calls } = fakeCloud('e1');
    useEventContext.getState().publish(context({ eventEndDate: '2026-12-18T10:00:05Z' }));
    const stop = followProjectEvent(cloud, 'p1');
    await vi.advanceTimersByTimeAsync(4_900);
    expect(status()).toBe('active');
    await vi.advanceTimersByTimeAsync(200);
    expect(status()).toBe('finished');
    expect(calls).toContain('end_expired_event {"p_event_id":"e1"}');
    // A stale load that still says "active" is corrected at once.
    useEventContext.getState().publish(context({ eventEndDate: '2026-12-18T10:00:05Z' }));
    expect(status()).toBe('finished');
    stop();
  });

  it('takes the organiser ending the event from the event row, and follows a moved end date', async () => {
    const { cloud, calls, change } = fakeCloud('e1');
    useEventContext.getState().publish(context({ eventEndDate: '2026-12-18T11:00:00Z' }));
    const stop = followProjectEvent(cloud, 'p1');
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toContain('listen id=eq.e1');
    // Brought forward by the organiser: the new date rules.
    change({ end_date: '2026-12-18T10:00:02Z' });
    await vi.advanceTimersByTimeAsync(2_100);
    expect(status()).toBe('finished');

    useEventContext.getState().publish(context({}));
    expect(status()).toBe('active');
    change({ status: 'cancelled' });
    expect(status()).toBe('cancelled');
    stop();
  });

  it('stops following when the project closes', async () => {
    const { cloud } = fakeCloud('e1');
    useEventContext.getState().publish(context({ eventEndDate: '2026-12-18T10:00:01Z' }));
    const stop = followProjectEvent(cloud, 'p1');
    stop();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(status()).toBe('active');
  });
});
