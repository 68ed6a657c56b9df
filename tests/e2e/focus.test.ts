/**
 * The focus tools end to end. The page is built here with the video
 * service's addresses pointed at a loopback stand-in (the build is quick), so
 * the production code path runs without the internet: a pomodoro that keeps
 * time across a reload and completes on the wall clock, and a playlist whose
 * music goes on while the writer changes tabs.
 */
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  STANDIN_KEY,
  startVideoStandIn,
  videoIdOf,
  type VideoStandIn,
} from '../harness/video-standin';
import type { App } from './support/app';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
} from './support/writer';

const run = promisify(execFile);
const ROOT = fileURLToPath(new URL('../..', import.meta.url));

let standIn: VideoStandIn;
let dist: string;
let app: App;
let artifacts: string;
let projectUrl: string;
let writerId: string;
let writerClient: SupabaseClient;

beforeAll(async () => {
  standIn = await startVideoStandIn();
  dist = await mkdtemp(join(tmpdir(), 'nerith-focus-ui-'));
  await run(
    'npx',
    [
      'vite',
      'build',
      '--config',
      'ui/vite.config.ts',
      '--logLevel',
      'error',
      '--outDir',
      dist,
      '--emptyOutDir',
    ],
    {
      cwd: ROOT,
      env: {
        ...process.env,
        NERITH_YOUTUBE_KEY: STANDIN_KEY,
        NERITH_YOUTUBE_API_BASE: standIn.base,
        NERITH_YOUTUBE_PLAYER_SCRIPT: standIn.playerScript,
      },
    },
  );
  // The support module reads the page folder when it is first loaded.
  process.env.NERITH_UI_DIST = dist;
  const support = await import('./support/app');
  artifacts = support.ARTIFACTS;
  await mkdir(artifacts, { recursive: true });
  app = await support.startApp();
  const writer = newWriter();
  writerId = await createAccount(app.cloud, writer);
  const projectId = await createProject(app.cloud, writer, 'Focus Book');
  // Two short modes of the writer's own, so an interval ends within the test.
  const client = await signedInClient(app.cloud, writer);
  writerClient = client;
  const { error } = await client.from('pomodoro_modes').insert([
    {
      user_id: writerId,
      name: 'Sprint',
      duration_minutes: 1,
      duration_seconds: 0,
      color: '#52525b',
      sort_order: 0,
    },
    {
      user_id: writerId,
      name: 'Breather',
      duration_minutes: 0,
      duration_seconds: 30,
      color: '#0ea5e9',
      sort_order: 1,
    },
  ]);
  if (error) throw new Error(error.message);
  await freshStart(app.page, app.baseUrl);
  await signInWith(app.page, writer.username, writer.password);
  await waitForShell(app.page);
  projectUrl = `${app.baseUrl}/project/${projectId}`;
  await app.page.goto(projectUrl);
}, 300_000);

afterAll(async () => {
  await app?.stop();
  await standIn?.stop();
  if (dist) await rm(dist, { recursive: true, force: true });
});

async function openTab(page: Page, tab: 'pomodoro' | 'music' | 'canvas') {
  await page.locator(`[data-tab="${tab}"]`).click();
  if (tab !== 'canvas') await page.locator(`[data-tab-panel="${tab}"]`).waitFor();
}

/** Seconds shown on the ring. */
async function clockSeconds(page: Page): Promise<number> {
  const text = (await page.getByTestId('pomodoro-clock').textContent()) ?? '';
  const [m, s] = text.split(':').map(Number);
  return m! * 60 + s!;
}

/** A still picture: endless animations (the running clock, the bars) are frozen. */
async function still(page: Page, name: string) {
  await page.screenshot({ path: join(artifacts, `${name}.png`), animations: 'disabled' });
}

async function lookAs(page: Page, dark: boolean, language: 'en' | 'es') {
  // The profile's language wins over this machine's at sign-in, so both change.
  const { error } = await writerClient
    .from('user_profiles')
    .update({ app_language: language })
    .eq('user_id', writerId);
  if (error) throw new Error(error.message);
  await page.evaluate(
    ([d, l]) => {
      localStorage.setItem('nerith_theme', d ? 'dark' : 'light');
      localStorage.setItem('nerith_language', l as string);
    },
    [dark, language] as const,
  );
  await page.reload();
  await waitForShell(page);
}

describe('the pomodoro', () => {
  it('keeps time by the wall clock across a reload and completes into the next mode', async () => {
    const { page } = app;
    await openTab(page, 'pomodoro');
    await page.getByRole('button', { name: 'Sprint' }).waitFor();
    // The modes may arrive before the timer's state; the clock shows dashes until both are in.
    await expect.poll(() => page.getByTestId('pomodoro-clock').textContent()).toBe('01:00');
    await page.getByRole('button', { name: 'Start', exact: true }).click();
    await page.waitForFunction(() => {
      const t = document.querySelector('[data-testid="pomodoro-clock"]')?.textContent ?? '';
      return t !== '' && t <= '00:56';
    });
    await page.reload();
    await page.locator('[data-tab="pomodoro"]').click();
    await page.getByRole('button', { name: 'Pause', exact: true }).waitFor();
    await expect.poll(() => clockSeconds(page)).toBeGreaterThan(0);
    expect(await clockSeconds(page)).toBeLessThanOrEqual(56);

    // On another tab the top bar carries the running time.
    await openTab(page, 'canvas');
    await page.getByTestId('pomodoro-mini').waitFor();
    await openTab(page, 'pomodoro');

    await page.getByText('Sessions completed: 1').waitFor({ timeout: 90_000 });
    expect(await page.getByTestId('pomodoro-clock').textContent()).toBe('00:30');
    await page.getByRole('button', { name: 'Start', exact: true }).waitFor();
    await expect.poll(() => page.locator('.pomodoro-pill--current').textContent()).toBe('Breather');
    await page.getByTestId('pomodoro-tab-mark').waitFor();
    const { data } = await (
      await import('./support/service')
    )
      .serviceClient(app.cloud)
      .from('pomodoro_state')
      .select('sessions_completed, is_running, time_left')
      .eq('user_id', writerId)
      .single();
    expect(data).toEqual({ sessions_completed: 1, is_running: false, time_left: 30 });
  }, 180_000);
});

describe('the music player', () => {
  it('lists a playlist by its address, plays, skips and pauses, and plays on across tabs', async () => {
    const { page } = app;
    const alerts: string[] = [];
    page.on('dialog', (d) => {
      alerts.push(d.message());
      void d.dismiss();
    });
    await openTab(page, 'music');
    await page.getByText('Select or add a playlist to get inspired').waitFor();
    await page.getByRole('button', { name: 'Create playlist' }).click();
    await page.getByPlaceholder('e.g. Focus').fill('Deep work');
    await page
      .locator('.music-create input[inputmode="url"]')
      .fill('youtube.com/playlist?list=PLstandin0001');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await page
      .locator('.music-tracks')
      .waitFor({ timeout: 10_000 })
      .catch(() => {
        throw new Error(`no track list; alerts: ${alerts.join(' | ')}`);
      });
    expect(await page.locator('.music-tracks li').count()).toBe(50);

    const player = () =>
      page.evaluate(() => {
        const current = (
          window as unknown as {
            __videoStandIn?: { current: { videoId: string; state: number } | null };
          }
        ).__videoStandIn?.current;
        return current ? { videoId: current.videoId, state: current.state } : null;
      });
    await page.locator('.music-track').first().click();
    await expect.poll(player).toEqual({ videoId: videoIdOf(0), state: 1 });
    await page.getByRole('button', { name: 'Next video' }).click();
    await expect.poll(player).toEqual({ videoId: videoIdOf(1), state: 1 });
    expect(await page.getByTestId('music-now-title').textContent()).toBe('Stand-in song 2');
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    await expect.poll(player).toEqual({ videoId: videoIdOf(1), state: 2 });
    await page.getByRole('button', { name: 'Play', exact: true }).click();
    await expect.poll(player).toEqual({ videoId: videoIdOf(1), state: 1 });

    await openTab(page, 'canvas');
    await openTab(page, 'pomodoro');
    expect(await player()).toEqual({ videoId: videoIdOf(1), state: 1 });
    await openTab(page, 'music');
    expect(await page.getByTestId('music-now-title').textContent()).toBe('Stand-in song 2');
  }, 120_000);
});

describe('how the tools look', () => {
  it('keeps pictures of both tabs and the modes dialog in both themes and languages', async () => {
    const { page } = app;
    for (const dark of [false, true]) {
      for (const language of ['en', 'es'] as const) {
        const tag = `${dark ? 'dark' : 'light'}-${language}`;
        await lookAs(page, dark, language);
        await page.locator('[data-tab="pomodoro"]').click();
        await page.locator('[data-tab-panel="pomodoro"] .pomodoro-pill').first().waitFor();
        // The clock shows dashes until the timer's state has arrived.
        await expect
          .poll(() => page.getByTestId('pomodoro-clock').textContent())
          .toMatch(/^\d+:\d\d$/);
        await still(page, `focus-pomodoro-${tag}`);
        await page.locator('.pomodoro-config').click();
        await page.locator('.pomodoro-card').first().waitFor();
        await still(page, `focus-modes-dialog-${tag}`);
        await page.keyboard.press('Escape');
        await page.locator('[data-tab="music"]').click();
        await page.locator('.music-playlist-name').first().click();
        await page.locator('.music-tracks').waitFor();
        await still(page, `focus-music-${tag}`);
      }
    }
  }, 180_000);
});
