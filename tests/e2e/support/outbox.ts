/** Reads the local cloud's outbox: the mails it would have sent, as files. */
import { readdir, readFile, stat } from 'node:fs/promises';
import { join } from 'node:path';

async function filesUnder(dir: string): Promise<string[]> {
  const out: string[] = [];
  for (const entry of await readdir(dir, { withFileTypes: true }).catch(() => [])) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...(await filesUnder(path)));
    else out.push(path);
  }
  return out;
}

function decodeEntities(text: string): string {
  return text.replace(/&amp;/g, '&').replace(/&#x3D;|&#61;/g, '=');
}

/**
 * The newest verification link of a kind ("recovery", "signup") addressed to
 * an e-mail address, or null if none has been written yet.
 */
export async function newestLink(
  outboxDir: string,
  email: string,
  type: string,
): Promise<string | null> {
  const files = await filesUnder(outboxDir);
  const dated = await Promise.all(files.map(async (f) => ({ f, t: (await stat(f)).mtimeMs })));
  dated.sort((a, b) => b.t - a.t);
  for (const { f } of dated) {
    const text = decodeEntities(await readFile(f, 'utf8'));
    if (!text.toLowerCase().includes(email.toLowerCase())) continue;
    for (const match of text.matchAll(/https?:\/\/[^\s"'<>\\]+\/verify\?[^\s"'<>\\]+/g)) {
      const link = new URL(match[0]);
      if (link.searchParams.get('type') === type) return link.toString();
    }
  }
  return null;
}

/** Polls the outbox until the link shows up (the cloud writes mail after answering). */
export async function waitForLink(outboxDir: string, email: string, type: string): Promise<string> {
  for (;;) {
    const link = await newestLink(outboxDir, email, type);
    if (link) return link;
    await new Promise((r) => setTimeout(r, 200));
  }
}

/**
 * Follows a verification link the way a mail client would and gives back the
 * address the cloud sends the browser to, with the session in its fragment.
 */
export async function followVerifyLink(link: string): Promise<URL> {
  const answer = await fetch(link, { redirect: 'manual' });
  const location = answer.headers.get('location');
  if (!location)
    throw new Error(`the verification link answered ${answer.status} without a redirect`);
  return new URL(location, link);
}
