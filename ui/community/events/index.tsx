/** Writing events: the dashboard's Events section and what it needs from outside. */
import type { ComponentType } from 'react';
import type { EventsViewProps } from '../dashboard';
import { EventsView } from './components/EventsView';
import { acceptedFriends, type FriendLister } from './friends';

export type { FriendLister } from './friends';
export type { PersonChip } from './records';

/**
 * The events view for the dashboard, with the co-host picker reading friends
 * through `listFriends`.
 */
export function eventsViewWith(listFriends: FriendLister): ComponentType<EventsViewProps> {
  function BoundEventsView(props: EventsViewProps) {
    return <EventsView {...props} listFriends={listFriends} />;
  }
  return BoundEventsView;
}

/** The events view as the dashboard mounts it, with the writer's accepted friends. */
export const EventsSection = eventsViewWith(acceptedFriends);
