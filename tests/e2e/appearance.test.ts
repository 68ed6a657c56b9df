/**
 * Appearance in a real browser against the local cloud: a theme chosen on one
 * device is there after a reload and on a second browser profile of the same
 * writer; the chrome moves to the left edge; the floating island dragged past
 * the window's edge, or left outside a window made smaller, stays reachable;
 * the logo picker stores its variant. Screenshots of the dashboard, the canvas
 * and the settings in every theme and every chrome layout go to
 * build/test-artifacts/e2e/appearance.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { launchChromium, type Browser } from '../harness/browser';
import { ARTIFACTS, startApp, type App } from './support/app';
import { openCanvas } from './support/canvas';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';

const SHOTS = join(ARTIFACTS, 'appearance');
const THEMES = ['light', 'dark', 'navy', 'coral', 'sky', 'mint', 'sun'] as const;

let app: App;
let second: Browser;
let admin: SupabaseClient;
const writer: Writer = newWriter();
let writerId: string;
let projectId: string;

beforeAll(async () => {
  app = await startApp();
  second = await launchChromium();
  admin = createClient(app.cloud.url, app.cloud.serviceRoleKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
  writerId = await createAccount(app.cloud, writer);
  projectId = await createProject(app.cloud, writer, 'Salt and Ember');
  await mkdir(SHOTS, { recursive: true });
}, 180_000);

afterAll(async () => {
  await second?.stop();
  await app?.stop();
});

async function profile(): Promise<Record<string, unknown>> {
  const { data, error } = await admin
    .from('user_profiles')
    .select('*')
    .eq('user_id', writerId)
    .single();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown>;
}

/** Waits until the profile row holds `expected` for each named column. */
async function profileHolds(expected: Record<string, unknown>): Promise<void> {
  for (let i = 0; i < 100; i++) {
    const row = await profile();
    if (Object.entries(expected).every(([k, v]) => JSON.stringify(row[k]) === JSON.stringify(v)))
      return;
    await new Promise((r) => setTimeout(r, 100));
  }
  expect(await profile()).toMatchObject(expected);
}

async function signIn(page: Page): Promise<void> {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  const welcome = page.getByRole('button', { name: "Don't show again" });
  await welcome.click();
}

const rootTheme = (page: Page) =>
  page.evaluate(() => ({
    dark: document.documentElement.classList.contains('dark'),
    dataTheme: document.documentElement.getAttribute('data-theme'),
  }));

async function waitForTheme(page: Page, dataTheme: string | null): Promise<void> {
  await page.waitForFunction(
    (want) => document.documentElement.getAttribute('data-theme') === want,
    dataTheme,
  );
}

async function openSettingsTab(page: Page, tab: string): Promise<void> {
  await page.locator('.nav-item--settings').click();
  await page.locator('.settings-panel').waitFor();
  await page.locator('.settings-panel').getByRole('tab', { name: tab }).click();
}

async function closeSettings(page: Page): Promise<void> {
  await page.locator('.settings-close').click();
  await page.locator('.settings-panel').waitFor({ state: 'detached' });
}

async function islandBox(page: Page) {
  const box = await page.getByTestId('floating-island').boundingBox();
  if (!box) throw new Error('the floating island is not shown');
  return box;
}

function expectInside(
  box: { x: number; y: number; width: number; height: number },
  size: { width: number; height: number },
) {
  expect(box.x).toBeGreaterThanOrEqual(0);
  expect(box.y).toBeGreaterThanOrEqual(0);
  expect(box.x + box.width).toBeLessThanOrEqual(size.width + 0.5);
  expect(box.y + box.height).toBeLessThanOrEqual(size.height + 0.5);
}

/**
 * The dashboard by the navigation's own way home: an address typed within half an hour of
 * leaving a project would send the writer back into it.
 */
async function goHome(page: Page): Promise<void> {
  await page.locator('.nav-item', { hasText: 'Dashboard' }).click();
  await page.waitForFunction(() => window.location.pathname === '/');
  await page.getByTestId('dashboard').waitFor();
  await page.locator('.dashboard-loading').waitFor({ state: 'detached' });
}

async function shot(page: Page, name: string): Promise<void> {
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

describe('appearance', () => {
  it('a theme chosen here is there after a reload and on another device of the writer', async () => {
    const { page } = app;
    await signIn(page);
    expect(await rootTheme(page)).toEqual({ dark: false, dataTheme: null });
    await openSettingsTab(page, 'Appearance');
    await page.locator('[data-theme-card="mint"]').click();
    await waitForTheme(page, 'mint');
    expect(await page.locator('[data-theme-card="mint"]').getAttribute('class')).toContain(
      'settings-theme-card--active',
    );
    await profileHolds({ app_theme: 'mint' });

    await page.reload();
    // The pre-paint script has set it before the first screen mounts.
    expect(await rootTheme(page)).toEqual({ dark: false, dataTheme: 'mint' });
    await waitForShell(page);

    const other = second.context.pages()[0] ?? (await second.context.newPage());
    await freshStart(other, app.baseUrl);
    expect(await rootTheme(other)).toEqual({ dark: false, dataTheme: null });
    await signInWith(other, writer.username, writer.password);
    await waitForShell(other);
    await waitForTheme(other, 'mint');
    expect(await other.evaluate(() => localStorage.getItem('nerith_theme'))).toBe('mint');

    // Changed on the second device, followed live on the first.
    await other.getByRole('button', { name: "Don't show again" }).click();
    await openSettingsTab(other, 'Appearance');
    await other.locator('[data-theme-card="navy"]').click();
    await waitForTheme(page, 'navy');
    expect(await rootTheme(page)).toEqual({ dark: true, dataTheme: 'navy' });
    await closeSettings(other);
  });

  it('the logo picker stores the variant, and its reset stores none', async () => {
    const { page } = app;
    await openSettingsTab(page, 'Appearance');
    const carbon = page.locator('[data-logo-variant="carbon"]');
    await carbon.click();
    await page.waitForFunction(
      () =>
        document.querySelector('[data-logo-variant="carbon"]')?.getAttribute('aria-pressed') ===
        'true',
    );
    await profileHolds({ app_logo_variant: 'carbon' });
    const reset = page.getByRole('button', { name: 'Reset logo' });
    await reset.click();
    await profileHolds({ app_logo_variant: null });
    await page.waitForFunction(
      () => (document.querySelector('.settings-logo-reset') as HTMLButtonElement | null)?.disabled,
    );
    await closeSettings(page);
  });

  it('the chrome moves to the left edge, and the profile keeps it', async () => {
    const { page } = app;
    await openSettingsTab(page, 'Personalization');
    await page.getByRole('button', { name: 'Left', exact: true }).click();
    await page.locator('.app-rail--left').waitFor();
    await profileHolds({ app_chrome_position: 'left' });
    await closeSettings(page);
    const rail = await page.locator('.app-rail--left').boundingBox();
    expect(rail?.x).toBe(0);
  });

  it('the floating island stays reachable when dragged off the window and after a resize', async () => {
    const { page } = app;
    await openSettingsTab(page, 'Personalization');
    await page.getByRole('button', { name: 'Floating island' }).click();
    await profileHolds({ app_chrome_appearance: 'floating' });
    await closeSettings(page);
    const start = await islandBox(page);
    expectInside(start, { width: 1280, height: 800 });

    // Pressed on the pill's own padding, not on a button, and dragged far past the corner.
    await page.mouse.move(start.x + 3, start.y + start.height / 2);
    await page.mouse.down();
    await page.mouse.move(2600, 1900, { steps: 5 });
    await page.mouse.up();
    const dragged = await islandBox(page);
    expectInside(dragged, { width: 1280, height: 800 });
    expect(dragged.x + dragged.width).toBeCloseTo(1280, 0);
    const stored = await page.evaluate(
      () => JSON.parse(localStorage.getItem('nerith-chrome-layout') ?? '{}').state,
    );
    expect(stored.floatingIslandPosition).toEqual({ x: dragged.x, y: dragged.y });

    // A press that starts on a button does not drag.
    const button = page.getByTestId('floating-island').locator('button').first();
    const buttonBox = (await button.boundingBox())!;
    await page.mouse.move(buttonBox.x + 5, buttonBox.y + 5);
    await page.mouse.down();
    await page.mouse.move(100, 100, { steps: 3 });
    await page.mouse.up();
    expect(await islandBox(page)).toEqual(dragged);

    await page.setViewportSize({ width: 700, height: 500 });
    await page.waitForFunction(() => window.innerWidth === 700);
    await page.waitForFunction(() => {
      const r = document.querySelector('[data-testid="floating-island"]')!.getBoundingClientRect();
      return r.right <= 700.5 && r.bottom <= 500.5;
    });
    expectInside(await islandBox(page), { width: 700, height: 500 });

    // Started again on the small window with the position stored on the large one.
    await page.reload();
    await waitForShell(page);
    await page.waitForFunction(() => {
      const r = document.querySelector('[data-testid="floating-island"]')?.getBoundingClientRect();
      return !!r && r.width > 0 && r.right <= 700.5 && r.bottom <= 500.5;
    });
    expectInside(await islandBox(page), { width: 700, height: 500 });
    await page.setViewportSize({ width: 1280, height: 800 });
  });

  it('a profile without theme or chrome values gets this device’s', async () => {
    const { page } = app;
    const { error } = await admin
      .from('user_profiles')
      .update({
        app_theme: null,
        app_chrome_position: null,
        app_header_nav_labels: null,
        app_menu_visibility: null,
      })
      .eq('user_id', writerId);
    if (error) throw new Error(error.message);
    await page.evaluate(() => localStorage.setItem('nerith_theme', 'sun'));
    await page.reload();
    await waitForShell(page);
    await profileHolds({
      app_theme: 'sun',
      app_chrome_position: 'left',
      app_chrome_appearance: 'floating',
      app_header_nav_labels: 'icons_hover',
      app_menu_visibility: {
        wiki: true,
        esquema: true,
        timeline: false,
        heightComparator: true,
        nameGenerator: true,
        pomodoro: true,
        music: true,
      },
    });
    expect(await rootTheme(page)).toEqual({ dark: false, dataTheme: 'sun' });
  });

  /** Class names of the canvas panels that overlap the app's bar or rail. */
  const panelsUnderBar = (page: Page) =>
    page.evaluate(() => {
      const bar = document.querySelector('.app-topbar, .app-rail');
      if (!bar) return [];
      const b = bar.getBoundingClientRect();
      return [...document.querySelectorAll('.canvas-floating, .canvas-island')]
        .filter((panel) => {
          const p = panel.getBoundingClientRect();
          return p.left < b.right && p.right > b.left && p.top < b.bottom && p.bottom > b.top;
        })
        .map((panel) => panel.className);
    });

  it('every screen in every theme and chrome layout, for people to look at', async () => {
    const { page } = app;
    const layouts = [
      { name: 'top', app_chrome_position: 'top', app_chrome_appearance: 'fixed' },
      { name: 'bottom', app_chrome_position: 'bottom', app_chrome_appearance: 'fixed' },
      { name: 'left', app_chrome_position: 'left', app_chrome_appearance: 'fixed' },
      { name: 'right', app_chrome_position: 'right', app_chrome_appearance: 'fixed' },
      { name: 'floating', app_chrome_position: 'top', app_chrome_appearance: 'floating' },
    ];
    const layoutShown = (name: string) =>
      page.waitForFunction((want) => {
        const shell = document.querySelector('.app-authenticated-shell');
        if (!shell) return false;
        const appearance = shell.getAttribute('data-app-chrome-appearance');
        if (want === 'floating') return appearance === 'floating';
        return appearance === 'fixed' && shell.getAttribute('data-app-chrome-position') === want;
      }, name);
    // The profile row is changed as another device would: the page follows it live.
    const setProfile = async (values: Record<string, unknown>) => {
      const { error } = await admin.from('user_profiles').update(values).eq('user_id', writerId);
      if (error) throw new Error(error.message);
    };

    await page.evaluate(() =>
      localStorage.setItem(
        'nerith-chrome-layout',
        JSON.stringify({ state: { floatingIslandPosition: null }, version: 3 }),
      ),
    );
    await setProfile({ app_chrome_position: 'top', app_chrome_appearance: 'fixed' });
    await layoutShown('top');
    for (const theme of THEMES) {
      await setProfile({ app_theme: theme });
      await page.waitForFunction((t) => localStorage.getItem('nerith_theme') === t, theme);
      await page.goto(`${app.baseUrl}/project/${projectId}`);
      await openCanvas(page);
      await shot(page, `canvas-${theme}`);
      await goHome(page);
      await shot(page, `dashboard-${theme}`);
      await openSettingsTab(page, 'Appearance');
      await shot(page, `settings-${theme}`);
      await closeSettings(page);
    }
    await setProfile({ app_theme: 'light' });
    for (const layout of layouts) {
      const { name, ...values } = layout;
      await setProfile(values);
      await layoutShown(name);
      await page.goto(`${app.baseUrl}/project/${projectId}`);
      await openCanvas(page);
      await shot(page, `layout-${name}-canvas`);
      // The canvas's panels keep clear of the bar on whichever side it is,
      // so none of them is slid under it out of reach.
      expect(await panelsUnderBar(page)).toEqual([]);
      await goHome(page);
      await shot(page, `layout-${name}-dashboard`);
    }
  }, 300_000);
});
