/** Friends, presence and privacy: what other features may use. */
export { useSocial, displayedPeer, type PresenceProfile } from './store';
export { usePrivacy } from './privacy';
export { listAcceptedFriends, type AcceptedFriend } from './friends';
export { publicProfileUrl } from './publicProfile';
export {
  initialOf,
  peerIdOf,
  acceptedFriendships,
  type Friendship,
  type Peer,
} from './relationship';
export { startSocialSession } from './session';
export { Avatar } from './components/Avatar';
export { SocialPane } from './components/SocialPane';
export { SocialSession } from './components/SocialSession';
export { PublicProfilePrivacy } from './components/PublicProfilePrivacy';
export { SocialPrivacy } from './components/SocialPrivacy';

import { usePrivacy } from './privacy';
import { useSocial } from './store';

/** Sign-out: nothing of one writer's friends or preferences shows to the next. */
export function resetSocialStores(): void {
  useSocial.getState().reset();
  usePrivacy.getState().reset();
}
