/**
 * The built page served to a browser, and Debian's Chromium with a fresh
 * profile: what end-to-end files and the editor benchmark both drive.
 */
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext } from 'playwright-core';
import { freePort, type Cloud } from './cloud';

const repoRoot = fileURLToPath(new URL('../..', import.meta.url));

export interface Served {
  url: string;
  stop(): Promise<void>;
}

/** Serves a built page on a free port, announcing the given cloud as the local one. */
export async function servePage(dir: string, cloud: Pick<Cloud, 'dataDir'>): Promise<Served> {
  const port = await freePort();
  const child = spawn(
    process.execPath,
    [
      path.join(repoRoot, 'tools/serve-ui.mjs'),
      '--dir',
      dir,
      '--port',
      String(port),
      '--cloud-config',
      path.join(cloud.dataDir, 'public-config.json'),
    ],
    { stdio: ['ignore', 'ignore', 'inherit'] },
  );
  const url = `http://127.0.0.1:${port}`;
  const stop = async () => {
    child.kill();
  };
  for (;;) {
    if (child.exitCode !== null)
      throw new Error(`the page server stopped (exit ${child.exitCode})`);
    try {
      if ((await fetch(`${url}/local-cloud.js`)).ok) return { url, stop };
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

export interface Browser {
  context: BrowserContext;
  stop(): Promise<void>;
}

/** Headless Chromium with a profile of its own, at the size of a laptop window. */
export async function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  const profile = await mkdtemp(path.join(tmpdir(), 'nerith-chromium-'));
  try {
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      viewport: { width: 1280, height: 800 },
      locale: 'en-US',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
        '--disable-sync',
        ...extraArgs,
      ],
    });
    return {
      context,
      async stop() {
        await context.close().catch(() => undefined);
        await rm(profile, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(profile, { recursive: true, force: true });
    throw error;
  }
}
