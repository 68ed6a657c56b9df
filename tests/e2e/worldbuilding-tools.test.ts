/**
 * The height comparator and the name generator, end to end: figures reach
 * the cloud and leave it, a failed request keeps what the writer typed, and
 * names are generated, copied and forgotten on request.
 */
import { mkdir } from 'node:fs/promises';
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ARTIFACTS, screenshot, startApp, type App } from './support/app';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';
import { serviceClient } from './support/service';

let app: App;
let service: SupabaseClient;
let writer: Writer;
let writerId: string;
let projectId: string;

beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
  service = serviceClient(app.cloud);
  writer = newWriter();
  writerId = await createAccount(app.cloud, writer);
  projectId = await createProject(app.cloud, writer, 'Tall Tales');
  const { page } = app;
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.goto(`${app.baseUrl}/project/${projectId}`);
}, 120_000);

afterAll(async () => {
  await app?.stop();
});

async function openTab(page: Page, tab: 'heightComparator' | 'nameGenerator' | 'canvas') {
  await page.locator(`[data-tab="${tab}"]`).click();
  if (tab !== 'canvas') await page.locator(`[data-tab-panel="${tab}"]`).waitFor();
}

async function storedFigures(): Promise<{ id: string; name: string; height: number }[]> {
  const { data, error } = await service
    .from('comparator_characters')
    .select('id, name, height, user_id')
    .eq('project_id', projectId)
    .order('created_at');
  if (error) throw new Error(error.message);
  return (data as { id: string; name: string; height: number | string; user_id: string }[]).map(
    (row) => {
      expect(row.user_id).toBe(writerId);
      return { id: row.id, name: row.name, height: Number(row.height) };
    },
  );
}

async function addFigure(page: Page, name: string, height: string, female = false) {
  const form = page.locator('form.hc-form');
  await form.locator('input').first().fill(name);
  await form.locator('input[type="number"]').fill(height);
  if (female) {
    await form.locator('.hc-select-button').click();
    await page.getByRole('option', { name: 'Female' }).click();
  }
  await form.getByRole('button', { name: 'Add character' }).click();
}

const heading = (page: Page) => page.locator('.hc-list-heading');
const chartFigures = (page: Page) => page.locator('[data-testid="comparator-chart"] .hc-figure');

async function setTheme(page: Page, dark: boolean) {
  await page.evaluate((on) => document.documentElement.classList.toggle('dark', on), dark);
}

describe('the height comparator', () => {
  it('adds, hides, zooms and deletes figures kept in the cloud', async () => {
    const { page } = app;
    await openTab(page, 'heightComparator');
    await page.getByText('There are no characters in this comparator yet.').waitFor();

    await addFigure(page, 'Giant', '1000');
    await page.locator('.hc-row[data-character="Giant"]').waitFor();
    // The form is back to its defaults after a save.
    expect(await page.locator('form.hc-form input').first().inputValue()).toBe('');
    expect(await page.locator('form.hc-form input[type="number"]').inputValue()).toBe('170');
    await addFigure(page, 'Aelin', '168', true);
    await page.locator('.hc-row[data-character="Aelin"]').waitFor();
    await addFigure(page, 'Pip', '95');
    await page.locator('.hc-row[data-character="Pip"]').waitFor();

    expect(await heading(page).textContent()).toBe('Characters (3)');
    expect(await storedFigures()).toMatchObject([
      { name: 'Giant', height: 600 },
      { name: 'Aelin', height: 168 },
      { name: 'Pip', height: 95 },
    ]);
    expect(await page.locator('.hc-row[data-character="Giant"] .hc-row-detail').textContent()).toBe(
      '600 cm · Male',
    );
    // Each figure is drawn from the drawing nearest its height.
    const drawings = await chartFigures(page).evaluateAll((nodes) =>
      nodes.map((n) => n.getAttribute('data-drawing')),
    );
    expect(drawings).toEqual(['male-200', 'female-170', 'male-95']);
    const chart = page.locator('svg.hc-chart');
    expect(await chart.getAttribute('data-range')).toBe('650');

    // Hiding the tallest takes it off the chart and the scale back to its minimum.
    await page.locator('.hc-row[data-character="Giant"] input[type="checkbox"]').uncheck();
    expect(await chartFigures(page).count()).toBe(2);
    expect(await chart.getAttribute('data-range')).toBe('450');
    expect(await heading(page).textContent()).toBe('Characters (3)');

    await page.getByRole('button', { name: 'Zoom in' }).click();
    await page.getByRole('button', { name: 'Zoom in' }).click();
    expect(await page.getByTestId('comparator-zoom').textContent()).toBe('120%');
    expect(await chart.getAttribute('data-range')).toBe('400');
    // A wheel turn down over the chart zooms out by 5 points.
    const area = await page.getByTestId('comparator-chart').boundingBox();
    await page.mouse.move(area!.x + area!.width / 2, area!.y + area!.height / 2);
    await page.mouse.wheel(0, 120);
    await expect.poll(() => page.getByTestId('comparator-zoom').textContent()).toBe('115%');
    await page.getByRole('button', { name: '100%' }).click();
    expect(await page.getByTestId('comparator-zoom').textContent()).toBe('100%');

    // Dragging a figure far to the right stops it inside the chart.
    const pip = page.locator('.hc-figure[data-figure="Pip"] path');
    const before = await pip.boundingBox();
    const chartBox = await chart.boundingBox();
    await page.mouse.move(before!.x + before!.width / 2, before!.y + before!.height / 2);
    await page.mouse.down();
    await page.mouse.move(chartBox!.x + chartBox!.width + 400, before!.y + 10, { steps: 6 });
    await page.mouse.up();
    const after = await page.locator('.hc-figure[data-figure="Pip"] svg').boundingBox();
    expect(after!.x + after!.width).toBeLessThanOrEqual(chartBox!.x + chartBox!.width - 24 + 0.5);
    expect(after!.x).toBeGreaterThan(before!.x);

    await page
      .locator('.hc-row[data-character="Pip"]')
      .getByRole('button', { name: 'Delete' })
      .click();
    const dialog = page.getByRole('dialog');
    expect(await dialog.locator('.modal-message').textContent()).toBe(
      'Are you sure you want to remove "Pip" from the comparator?',
    );
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await page.locator('.hc-row[data-character="Pip"]').waitFor({ state: 'detached' });
    expect(await heading(page).textContent()).toBe('Characters (2)');
    expect((await storedFigures()).map((f) => f.name)).toEqual(['Giant', 'Aelin']);
  });

  it('keeps what the writer typed when the cloud refuses', async () => {
    const { page } = app;
    await page.route('**/rest/v1/comparator_characters**', (route) =>
      route.request().method() === 'POST' ? route.abort('failed') : route.continue(),
    );
    try {
      await addFigure(page, 'Lost Soul', '181');
      const alert = page.locator('.hc-error');
      await alert.waitFor();
      expect(await alert.textContent()).toMatch(/^The character was not added: /);
      expect(await page.locator('form.hc-form input').first().inputValue()).toBe('Lost Soul');
      expect(await page.locator('form.hc-form input[type="number"]').inputValue()).toBe('181');
      expect(await heading(page).textContent()).toBe('Characters (2)');
    } finally {
      await page.unroute('**/rest/v1/comparator_characters**');
    }
    // The same form, sent again, now reaches the cloud.
    await page.locator('form.hc-form').getByRole('button', { name: 'Add character' }).click();
    await page.locator('.hc-row[data-character="Lost Soul"]').waitFor();
    expect(await page.locator('.hc-error').count()).toBe(0);
    expect((await storedFigures()).map((f) => f.name)).toEqual(['Giant', 'Aelin', 'Lost Soul']);
  });

  it('looks right with one and with eight figures, light and dark', async () => {
    const { page } = app;
    const more = [
      ['Bran', 130, 'male', '#0ea5e9'],
      ['Mira', 150, 'female', '#db2777'],
      ['Odo', 115, 'male', '#f59e0b'],
      ['Tess', 125, 'female', '#10b981'],
      ['Ulf', 192, 'male', '#ef4444'],
    ] as const;
    for (const [name, height, gender, color] of more) {
      const { error } = await service
        .from('comparator_characters')
        .insert({ project_id: projectId, user_id: writerId, name, height, gender, color });
      expect(error).toBeNull();
    }
    // Leaving the tab and coming back loads the list afresh.
    await openTab(page, 'canvas');
    await openTab(page, 'heightComparator');
    await page.locator('.hc-row[data-character="Ulf"]').waitFor();
    expect(await heading(page).textContent()).toBe('Characters (8)');
    expect(await chartFigures(page).count()).toBe(8);
    await setTheme(page, false);
    await screenshot(page, 'comparator-8-light');
    await setTheme(page, true);
    await screenshot(page, 'comparator-8-dark');

    const rows = page.locator('.hc-row');
    for (let i = 1; i < 8; i++) await rows.nth(i).locator('input[type="checkbox"]').uncheck();
    expect(await chartFigures(page).count()).toBe(1);
    await screenshot(page, 'comparator-1-dark');
    await setTheme(page, false);
    await screenshot(page, 'comparator-1-light');
  });
});

describe('the name generator', () => {
  it('generates, copies and clears its history', async () => {
    const { page } = app;
    await openTab(page, 'nameGenerator');
    const shown = page.getByTestId('generated-name');
    expect(await shown.textContent()).toBe('Tap “Generate name”');
    const copy = page.getByRole('button', { name: 'Copy to clipboard' });
    expect(await copy.isDisabled()).toBe(true);
    await page.getByText('No names yet. Generate one.').waitFor();

    await page.getByRole('button', { name: 'Generate name' }).click();
    const first = (await shown.textContent()) ?? '';
    expect(first).toMatch(/^\S+ \S+$/);
    await copy.click();
    await page.getByText('Copied to clipboard').waitFor();

    // Weapons take no gender: the drop-down is dimmed and says why.
    await page.locator('[data-menu="subcategory"] button').click();
    await page.getByRole('option', { name: 'Weapons' }).click();
    expect(await page.locator('[data-menu="gender"] button').isDisabled()).toBe(true);
    await page.getByText('Only used for people (fantasy or real world).').waitFor();
    await page.getByRole('button', { name: 'Generate name' }).click();
    // Real-world names reset the subcategory to Spanish.
    await page.locator('[data-menu="category"] button').click();
    await page.getByRole('option', { name: 'Real world' }).click();
    expect(await page.locator('[data-menu="subcategory"] button').textContent()).toContain(
      'Spanish',
    );
    await page.getByRole('button', { name: 'Generate name' }).click();
    const third = (await shown.textContent()) ?? '';

    const history = page.getByTestId('name-history').locator('button');
    await expect.poll(() => history.count()).toBeGreaterThanOrEqual(2);
    expect(await history.first().textContent()).toBe(third);
    const stored = await page.evaluate(() => localStorage.getItem('name-generator-storage'));
    expect(JSON.parse(stored!)).toMatchObject({
      version: 0,
      state: { history: expect.any(Array) },
    });
    expect(JSON.parse(stored!).state.history[0]).toBe(third);
    await screenshot(page, 'names-en');

    await page.getByRole('button', { name: 'Clear history' }).click();
    await page.getByText('No names yet. Generate one.').waitFor();
    expect(
      JSON.parse((await page.evaluate(() => localStorage.getItem('name-generator-storage')))!),
    ).toEqual({ state: { history: [] }, version: 0 });
  });

  it('speaks Spanish and writes Spanish names', async () => {
    const { page } = app;
    // The writer's language lives in their profile, which wins over this device's choice.
    const { error } = await service
      .from('user_profiles')
      .upsert({ user_id: writerId, app_language: 'es' }, { onConflict: 'user_id' });
    expect(error).toBeNull();
    await page.evaluate(() => window.localStorage.setItem('nerith_language', 'es'));
    await page.reload();
    await openTab(page, 'nameGenerator');
    expect(await page.locator('.ng-title').textContent()).toBe('Generador de nombres');
    expect(await page.getByTestId('generated-name').textContent()).toBe('Pulsa «Generar nombre»');
    await page.locator('[data-menu="subcategory"] button').click();
    await page.getByRole('option', { name: 'Libros' }).click();
    for (let i = 0; i < 4; i++) await page.getByRole('button', { name: 'Generar nombre' }).click();
    const title = (await page.getByTestId('generated-name').textContent()) ?? '';
    // Spanish titles use Spanish words and contractions, never "de el".
    expect(title).toMatch(/\b(de|del)\b/);
    expect(title).not.toMatch(/\bde el\b/i);
    await screenshot(page, 'names-es');

    await openTab(page, 'heightComparator');
    await page.locator('.hc-row[data-character="Giant"]').waitFor();
    expect(await page.locator('.hc-title').textContent()).toBe('Comparador de alturas');
    await screenshot(page, 'comparator-es');
  });
});
