/** Runs the signed-in writer's social session for as long as it is mounted. */
import { useEffect } from 'react';
import type { SupabaseClient } from '../../../foundation/cloud';
import { startSocialSession } from '../session';

export function SocialSession({ cloud, userId }: { cloud: SupabaseClient; userId: string }) {
  useEffect(() => startSocialSession(cloud, userId), [cloud, userId]);
  return null;
}
