/**
 * The sections of the Privacy tab, in the order the pane shows them. Each is
 * a sub-section of the tab: its id is the anchor the sub-navigation jumps to,
 * and the pane draws its heading and description above the section's body.
 * Features add their section here; the pane and the sub-navigation follow.
 */
import type { ComponentType } from 'react';
import { DiscordPresenceSettings } from '../../foundation/discord';
import { PublicProfilePrivacy, SocialPrivacy } from '../social';

export interface PrivacySection {
  /** Sub-section id, one of the ids the Privacy tab lists. */
  id: string;
  titleKey: string;
  descKey: string;
  Body: ComponentType;
}

export const PRIVACY_SECTIONS: readonly PrivacySection[] = [
  {
    id: 'privacy-public-profile',
    titleKey: 'settings.privacy.title',
    descKey: 'settings.privacy.public_profile_desc',
    Body: PublicProfilePrivacy,
  },
  {
    id: 'privacy-social',
    titleKey: 'settings.nav_sub.privacy_social',
    descKey: 'settings.privacy.social_desc',
    Body: SocialPrivacy,
  },
  {
    id: 'privacy-connections',
    titleKey: 'settings.nav_sub.privacy_connections',
    descKey: 'settings.connections.discord_presence_desc',
    Body: DiscordPresenceSettings,
  },
];
