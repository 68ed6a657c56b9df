// The open project's event, followed live. An event ends by its organiser
// (its status changes) or by the clock (its end date passes); either way the
// open canvas, wiki and board must stop taking input the moment it does, not
// when the project is next loaded, or the writer types words the cloud then
// refuses. The status arrives over the event row's changes; the end date is
// watched with a timer, and the cloud is asked to close the event then.
import type { SupabaseClient } from '@supabase/supabase-js';
import { normaliseEventSettings } from './rules';
import { textOrNull, useEventContext, type EventContext } from './store';

/** Timers cannot wait longer than this; a later end is looked at again then. */
const LONGEST_WAIT_MS = 2 ** 31 - 1;
/** The status the interface shows an event in once its end date has passed. */
const ENDED_BY_TIME = 'finished';

/** The context with the event row's new fields laid over it. */
export function contextWithEventRow(
  context: EventContext,
  row: Record<string, unknown>,
): EventContext {
  return {
    ...context,
    eventSettings: 'settings' in row ? normaliseEventSettings(row.settings) : context.eventSettings,
    eventStatus: 'status' in row ? textOrNull(row.status) : context.eventStatus,
    eventStartDate: 'start_date' in row ? textOrNull(row.start_date) : context.eventStartDate,
    eventEndDate: 'end_date' in row ? textOrNull(row.end_date) : context.eventEndDate,
  };
}

/** Milliseconds until the end date, or null when there is none or it is not a date. */
export function msUntilEnd(endDate: string | null, now: number): number | null {
  if (!endDate) return null;
  const end = Date.parse(endDate);
  return Number.isNaN(end) ? null : end - now;
}

/** Follows the project's event until the answer is called. */
export function followProjectEvent(cloud: SupabaseClient, projectId: string): () => void {
  let live = true;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let eventId: string | null = null;
  let channel: ReturnType<SupabaseClient['channel']> | null = null;

  const current = (): EventContext | null => {
    const context = useEventContext.getState().context;
    return context?.projectId === projectId ? context : null;
  };

  const endByTime = () => {
    const context = current();
    if (!live || !context) return;
    useEventContext.getState().publish({ ...context, eventStatus: ENDED_BY_TIME });
    // The cloud already refuses the event's writes after its end date; this
    // records the end for everyone else too.
    if (eventId) void cloud.rpc('end_expired_event', { p_event_id: eventId }).then(() => undefined);
  };

  const watchClock = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const context = current();
    if (!live || !context || context.eventStatus === ENDED_BY_TIME) return;
    const wait = msUntilEnd(context.eventEndDate, Date.now());
    if (wait === null) return;
    if (wait <= 0) return endByTime();
    timer = setTimeout(
      () => {
        timer = null;
        watchClock();
      },
      Math.min(wait, LONGEST_WAIT_MS),
    );
  };

  const stopContext = useEventContext.subscribe((state, previous) => {
    if (state.context !== previous.context) watchClock();
  });
  watchClock();

  void (async () => {
    const { data } = await cloud
      .from('projects')
      .select('event_id')
      .eq('id', projectId)
      .maybeSingle();
    const row: unknown = data;
    const id =
      row && typeof row === 'object' ? textOrNull((row as Record<string, unknown>).event_id) : null;
    if (!live || !id) return;
    eventId = id;
    channel = cloud
      .channel(`project-event:${projectId}`)
      .on(
        'postgres_changes',
        { event: 'UPDATE', schema: 'public', table: 'events', filter: `id=eq.${id}` },
        (payload) => {
          const context = current();
          const next = payload.new;
          if (!live || !context || !next || typeof next !== 'object') return;
          useEventContext
            .getState()
            .publish(contextWithEventRow(context, next as Record<string, unknown>));
        },
      )
      .subscribe();
  })();

  return () => {
    live = false;
    if (timer !== null) clearTimeout(timer);
    stopContext();
    if (channel) void cloud.removeChannel(channel);
  };
}
