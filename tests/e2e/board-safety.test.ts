/**
 * One writer, two windows on the same plot board. Changes of different cards
 * made in each window both reach the stored board without a question; when
 * both windows changed the same card, the window saving second asks its
 * writer, and nothing is overwritten before the answer. A save that cannot
 * reach the cloud during a drag keeps the board on screen and goes out again.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { screenshot, startApp, type App } from './support/app';
import { serviceClient } from './support/service';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
} from './support/writer';

let app: App;
let service: SupabaseClient;
let projectId: string;
let first: Page;
let second: Page;

interface StoredNode {
  id: string;
  position: { x: number; y: number };
  data: Record<string, unknown>;
}

async function storedNodes(): Promise<StoredNode[]> {
  const { data, error } = await service
    .from('blueprint_canvas')
    .select('nodes')
    .eq('project_id', projectId)
    .single();
  if (error) throw new Error(error.message);
  return (data as { nodes: StoredNode[] }).nodes;
}

async function storedTexts(): Promise<Record<string, unknown>> {
  return Object.fromEntries(
    (await storedNodes()).filter((n) => n.id.startsWith('n')).map((n) => [n.id, n.data.text]),
  );
}

async function openBoard(page: Page) {
  await page.goto(`${app.baseUrl}/project/${projectId}`);
  await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
  await page.locator('[data-tab="esquema"]').click();
  await page.locator('[data-tab-panel="esquema"][data-board-status="ready"]').waitFor();
}

const noteField = (page: Page, id: string) =>
  page.locator(`.react-flow__node[data-id="${id}"] textarea`);

async function write(page: Page, id: string, text: string) {
  await page.bringToFront();
  await noteField(page, id).fill(text);
}

const postIt = (id: string, text: string, x: number) => ({
  id,
  type: 'postItNode',
  position: { x, y: 40 },
  data: { title: '', text },
  style: { width: 180, height: 140 },
});

beforeAll(async () => {
  app = await startApp();
  service = serviceClient(app.cloud);
  const writer = newWriter();
  await createAccount(app.cloud, writer);
  projectId = await createProject(app.cloud, writer, 'Two Windows');
  const client = await signedInClient(app.cloud, writer);
  const board = await client.from('blueprint_canvas').insert({
    project_id: projectId,
    nodes: [
      postIt('n1', 'first', 40),
      postIt('n2', 'second', 300),
      { id: 'idea', type: 'default', position: { x: 560, y: 40 }, data: { label: 'Drag me' } },
    ],
    edges: [],
  });
  if (board.error) throw new Error(board.error.message);
  first = app.page;
  await freshStart(first, app.baseUrl);
  await signInWith(first, writer.username, writer.password);
  await waitForShell(first);
  await openBoard(first);
  // The second window of the same browser shares the session, as a second app window does.
  second = await app.context.newPage();
  await openBoard(second);
}, 180_000);

afterAll(async () => {
  await app?.stop();
});

describe('one board in two windows', () => {
  it('keeps both windows’ changes of different cards, without a question', async () => {
    await write(first, 'n1', 'from the first window');
    await expect
      .poll(storedTexts, { timeout: 10_000 })
      .toMatchObject({ n1: 'from the first window' });
    // The second window never saw that change; its own edit of another card joins it.
    await write(second, 'n2', 'from the second window');
    await expect
      .poll(storedTexts, { timeout: 10_000 })
      .toEqual({ n1: 'from the first window', n2: 'from the second window' });
    expect(await second.locator('[data-board-conflict]').count()).toBe(0);
    expect(await noteField(second, 'n1').inputValue()).toBe('from the first window');
  });

  it('asks before one window’s change of a card replaces the other’s, and keeps the answer', async () => {
    await write(first, 'n1', 'first window again');
    await expect.poll(storedTexts, { timeout: 10_000 }).toMatchObject({ n1: 'first window again' });

    await write(second, 'n1', 'second window’s version');
    const question = second.locator('[data-board-conflict]');
    await question.waitFor({ timeout: 10_000 });
    expect(await question.locator('[data-clash="n1"]').count()).toBe(1);
    expect(await question.getByRole('heading').textContent()).toBe(
      'This board changed in another window',
    );
    await screenshot(second, 'board-two-windows-conflict');
    // Nothing was written over the first window's text while the question is open.
    expect((await storedTexts()).n1).toBe('first window again');
    await question.locator('[data-choice="mine"]').click();
    await expect
      .poll(storedTexts, { timeout: 10_000 })
      .toEqual({ n1: 'second window’s version', n2: 'from the second window' });

    // The first window, still showing its own text, changes it again: now it is asked.
    await write(first, 'n1', 'first window, third try');
    const asked = first.locator('[data-board-conflict]');
    await asked.waitFor({ timeout: 10_000 });
    await asked.locator('[data-choice="theirs"]').click();
    await asked.waitFor({ state: 'detached' });
    expect(await noteField(first, 'n1').inputValue()).toBe('second window’s version');
    expect(await noteField(first, 'n2').inputValue()).toBe('from the second window');
    await new Promise((r) => setTimeout(r, 2500));
    expect(await storedTexts()).toEqual({
      n1: 'second window’s version',
      n2: 'from the second window',
    });
  });

  it('keeps a card dragged while the cloud cannot be reached on screen, shows it, and saves it when back', async () => {
    await first.bringToFront();
    const before = (await storedNodes()).find((n) => n.id === 'idea')!.position.x;
    await first.route('**/rest/v1/blueprint_canvas**', (route) =>
      route.request().method() === 'PATCH' ? route.abort('internetdisconnected') : route.continue(),
    );
    const card = first.locator('.react-flow__node[data-id="idea"]');
    const box = (await card.boundingBox())!;
    await first.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await first.mouse.down();
    await first.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2 + 120, { steps: 8 });
    await first.mouse.up();
    await first.locator('[data-save-status="error"]').waitFor({ timeout: 10_000 });
    // The board keeps the card where it was dropped while the save waits.
    const moved = (await card.boundingBox())!;
    expect(moved.y - box.y).toBeGreaterThan(60);
    expect((await storedNodes()).find((n) => n.id === 'idea')!.position.x).toBe(before);

    await first.unroute('**/rest/v1/blueprint_canvas**');
    await first.locator('[data-save-status="idle"]').waitFor({ timeout: 15_000 });
    const stored = (await storedNodes()).find((n) => n.id === 'idea')!.position.x;
    expect(stored).toBeGreaterThan(before);
    expect((await card.boundingBox())!.y).toBe(moved.y);
    expect(await storedTexts()).toEqual({
      n1: 'second window’s version',
      n2: 'from the second window',
    });
  });
});
