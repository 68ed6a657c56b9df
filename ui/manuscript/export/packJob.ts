// The packer's side of the conversation with the export: one request in, the
// file's bytes or the reason it failed out. Kept apart from the worker's
// entry so the same code can be run and checked outside a worker.
import { packManuscript, type PackRequest } from './pack';

export type PackAnswer = { ok: true; bytes: Uint8Array } | { ok: false; message: string };

export async function runPackJob(request: PackRequest): Promise<PackAnswer> {
  try {
    return { ok: true, bytes: await packManuscript(request) };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : String(error) };
  }
}
