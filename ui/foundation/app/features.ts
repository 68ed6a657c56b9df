/**
 * Features that follow the open project hook into the canvas here, once, at
 * start: the canvas itself knows none of them.
 */
import { registerCanvasPlugin } from '../../manuscript/canvas';
import { wordLogger, wordLoggingPlugin } from '../../manuscript/sessions';
import { cloudClient } from '../cloud';

let installed = false;

export function installFeatures(): void {
  if (installed) return;
  installed = true;
  const cloud = cloudClient();
  // Without a configured cloud there is nothing to log words to.
  if (cloud) registerCanvasPlugin(wordLoggingPlugin(wordLogger(cloud)));
}
