/**
 * Features that follow the open project hook into the canvas here, once, at
 * start: the canvas itself knows none of them. Work that must reach the cloud
 * before the writer leaves registers its leave step here too.
 */
import { registerCanvasPlugin } from '../../manuscript/canvas';
import { flushAllNotes } from '../../manuscript/canvas/notesSender';
import { flushAllChapterSavers } from '../../manuscript/saving';
import { flushWordLogging, wordLogger, wordLoggingPlugin } from '../../manuscript/sessions';
import { flushBlueprintSaves } from '../../worldbuilding/blueprint';
import { cloudClient } from '../cloud';
import { registerLeaveStep } from '../frame/leaveSteps';

let installed = false;

export function installFeatures(): void {
  if (installed) return;
  installed = true;
  registerLeaveStep({
    name: 'chapter savers',
    flush: (_userId, timeoutMs) => flushAllChapterSavers(timeoutMs),
  });
  registerLeaveStep({ name: 'word tallies', flush: (userId) => flushWordLogging(userId) });
  registerLeaveStep({ name: 'board', flush: flushBlueprintSaves });
  registerLeaveStep({ name: 'notes', flush: (_userId, timeoutMs) => flushAllNotes(timeoutMs) });
  const cloud = cloudClient();
  // Without a configured cloud there is nothing to log words to.
  if (cloud) registerCanvasPlugin(wordLoggingPlugin(wordLogger(cloud)));
}
