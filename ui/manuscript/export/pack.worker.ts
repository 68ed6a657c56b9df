// Packs the Word file away from the page: turning a whole novel into
// WordprocessingML and compressing it takes longer than a second in one go,
// and on the page's own thread that second would freeze typing, scrolling
// and the export's own progress bar.
import type { PackRequest } from './pack';
import { runPackJob } from './packJob';

self.onmessage = async (event: MessageEvent<PackRequest>) => {
  const answer = await runPackJob(event.data);
  // The bytes are handed over, not copied.
  self.postMessage(answer, answer.ok ? { transfer: [answer.bytes.buffer] } : {});
};
