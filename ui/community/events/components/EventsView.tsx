/**
 * The dashboard's Events section: the lists, or one event's detail. It always
 * starts on the lists when the section is chosen.
 */
import { useState } from 'react';
import type { EventsViewProps } from '../../dashboard';
import type { FriendLister } from '../friends';
import { EventDetail } from './EventDetail';
import { EventLists } from './EventLists';
import './events.css';

export interface EventsViewWithFriendsProps extends EventsViewProps {
  /** Reads the writer's accepted friends for the co-host picker. */
  listFriends: FriendLister;
}

export function EventsView(props: EventsViewWithFriendsProps) {
  const [openEventId, setOpenEventId] = useState<string | null>(null);
  // Lists reload when the writer comes back, so a deletion or an edit shows.
  const [listsKey, setListsKey] = useState(0);
  if (openEventId !== null) {
    return (
      <EventDetail
        {...props}
        eventId={openEventId}
        onBack={(changed) => {
          if (changed) setListsKey((k) => k + 1);
          setOpenEventId(null);
        }}
      />
    );
  }
  return <EventLists key={listsKey} {...props} onOpenEvent={setOpenEventId} />;
}
