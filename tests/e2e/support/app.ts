/**
 * Everything an end-to-end file needs: a fresh local cloud, the built
 * interface served to a browser on a free port, and Debian's Chromium with a
 * fresh profile. Nothing is built here; the interface must already be in
 * build/ui-dist.
 */
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import type { BrowserContext, Page } from 'playwright-core';
import { launchChromium, servePage } from '../../harness/browser';
import { startCloud } from '../../harness/cloud';

const ROOT = fileURLToPath(new URL('../../..', import.meta.url));
// A developer working beside others builds the page into a folder of their own.
export const UI_DIST = process.env.NERITH_UI_DIST ?? join(ROOT, 'build/ui-dist');
export const ARTIFACTS = join(ROOT, 'build/test-artifacts/e2e');

export type Cloud = Awaited<ReturnType<typeof startCloud>>;

export interface App {
  cloud: Cloud;
  baseUrl: string;
  context: BrowserContext;
  page: Page;
  stop(): Promise<void>;
}

export async function startApp(): Promise<App> {
  if (!existsSync(join(UI_DIST, 'index.html'))) {
    throw new Error('build/ui-dist is missing: build the interface first (./nerith build)');
  }
  const cloud = await startCloud();
  const stops: (() => Promise<void>)[] = [() => cloud.stop()];
  const stopAll = async () => {
    for (const stop of stops.reverse()) await stop().catch(() => undefined);
  };
  try {
    const served = await servePage(UI_DIST, cloud);
    stops.push(served.stop);
    const browser = await launchChromium();
    stops.push(browser.stop);
    const { context } = browser;
    const page = context.pages()[0] ?? (await context.newPage());
    return { cloud, baseUrl: served.url, context, page, stop: stopAll };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

/**
 * A screenshot for people to look at, taken once every animation has settled.
 * An animation cancelled meanwhile (an element gone, a hover ended) has
 * settled too, though its promise says so by rejecting.
 */
export async function screenshot(page: Page, name: string): Promise<void> {
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}
