// Packing the Word file in a worker when the web view gives us one. A worker
// that cannot start or answer is not the writer's problem: the file is then
// packed on the page as before, slower to paint but never lost.
import { packManuscript, type PackRequest } from './pack';
import type { PackAnswer } from './packJob';

/** The few parts of a worker the export uses, so a stand-in can take its place. */
export interface PackWorker {
  postMessage(request: PackRequest): void;
  addEventListener(type: 'message', listener: (event: MessageEvent<PackAnswer>) => void): void;
  addEventListener(type: 'error' | 'messageerror', listener: (event: Event) => void): void;
  terminate(): void;
}

export type StartPackWorker = () => PackWorker | null;

/** A fresh worker for one export; none where the environment has no workers. */
export const startPackWorker: StartPackWorker = () => {
  if (typeof Worker === 'undefined') return null;
  return new Worker(new URL('./pack.worker.ts', import.meta.url), { type: 'module' });
};

function packInWorker(worker: PackWorker, request: PackRequest): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    worker.addEventListener('message', (event) => {
      const answer = event.data;
      if (answer.ok) resolve(answer.bytes);
      else reject(new Error(answer.message));
    });
    const failed = () => reject(new Error('the packing worker stopped without an answer'));
    worker.addEventListener('error', failed);
    worker.addEventListener('messageerror', failed);
    worker.postMessage(request);
  });
}

/** The Word file's bytes, packed in a worker if one starts, on the page if not. */
export async function packOffThread(
  request: PackRequest,
  startWorker: StartPackWorker = startPackWorker,
): Promise<Uint8Array> {
  let worker: PackWorker | null = null;
  try {
    worker = startWorker();
  } catch (error) {
    console.error('[export] no se pudo iniciar el empaquetado aparte:', error);
  }
  if (!worker) return packManuscript(request);
  try {
    return await packInWorker(worker, request);
  } catch (error) {
    console.error('[export] el empaquetado aparte falló, se empaqueta en la página:', error);
    return packManuscript(request);
  } finally {
    worker.terminate();
  }
}
