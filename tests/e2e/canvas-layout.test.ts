/**
 * The canvas around the page, end to end: panels that stay where the writer
 * leaves them, notes that reach the cloud, chapters reordered by dragging,
 * the limits of a writing event, and the page in every size and font.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page, Route } from 'playwright-core';
import { ARTIFACTS, screenshot, startApp, type App } from './support/app';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';
import { addChapters, editorText, openCanvas, toastsSeen, watchToast } from './support/canvas';
import { serviceClient } from './support/service';

let app: App;
let service: SupabaseClient;
beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
  service = serviceClient(app.cloud);
});
afterAll(async () => {
  await app?.stop();
});

const LAYOUT_KEY = 'nerith-editor-layout';
async function signIn(page: Page, writer: Writer, language: 'en' | 'es' = 'en'): Promise<void> {
  await freshStart(page, app.baseUrl);
  if (language !== 'en') {
    await page.evaluate((lang) => window.localStorage.setItem('nerith_language', lang), language);
    await page.reload();
  }
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
}

async function openProject(page: Page, projectId: string, editable = true): Promise<void> {
  await page.goto(`${app.baseUrl}/project/${projectId}`);
  await openCanvas(page, editable);
}

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error('the element is not on screen');
  return found;
}

/** Presses at `from`, moves in steps (as a hand would) and releases at `to`. */
async function dragMouse(
  page: Page,
  from: { x: number; y: number },
  to: { x: number; y: number },
): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
}

async function storedLayout(projectId: string): Promise<Record<string, unknown> | null> {
  const { data, error } = await service
    .from('projects')
    .select('layout_settings')
    .eq('id', projectId)
    .single();
  if (error) throw new Error(error.message);
  return (data as { layout_settings: Record<string, unknown> | null }).layout_settings;
}

/** An event and a project entered in it, stored by the operator; the project's id. */
async function eventEntry(
  event: Record<string, unknown>,
  project: Record<string, unknown>,
): Promise<string> {
  const created = await service.from('events').insert(event).select('id').single();
  expect(created.error).toBeNull();
  const entry = await service
    .from('projects')
    .insert({ ...project, event_id: (created.data as { id: string }).id })
    .select('id')
    .single();
  expect(entry.error).toBeNull();
  return String((entry.data as { id: unknown }).id);
}

async function localLayout(page: Page): Promise<Record<string, unknown> | null> {
  const text = await page.evaluate((key) => window.localStorage.getItem(key), LAYOUT_KEY);
  return text === null ? null : (JSON.parse(text) as Record<string, unknown>);
}

describe('the floating panels', () => {
  it('stay where the writer drags them, on this machine and in the project', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Moving Panels');
    await signIn(page, writer);
    await openProject(page, projectId);

    const chapters = page.getByTestId('chapters-panel');
    const start = await box(chapters);
    expect({ x: start.x, y: start.y }).toEqual({ x: 20, y: 88 });
    expect({ w: start.width, h: start.height }).toEqual({ w: 300, h: 420 });
    // The notes sit at the right edge, the chapter notes under them.
    expect(await box(page.getByTestId('project-notes-panel'))).toMatchObject({ x: 960, y: 88 });
    expect(await box(page.getByTestId('chapter-notes-panel'))).toMatchObject({ x: 960, y: 384 });

    // A press on the header moves the panel by the pointer's travel.
    const header = chapters.locator('.canvas-floating-header');
    const grab = await box(header);
    const from = { x: grab.x + grab.width / 2, y: grab.y + 10 };
    await dragMouse(page, from, { x: from.x + 180, y: from.y + 60 });
    expect(await box(chapters)).toMatchObject({ x: 200, y: 148 });
    expect(await localLayout(page)).toMatchObject({ chaptersPosition: { x: 200, y: 148 } });
    await expect
      .poll(() => storedLayout(projectId), { timeout: 10_000 })
      .toMatchObject({
        chaptersPosition: { x: 200, y: 148 },
        canvasConfigVisible: false,
        canvasConfigPosition: null,
      });

    // The resize corner follows the pointer but stops at the panel's minimum.
    const corner = await box(chapters.locator('.canvas-floating-resize'));
    await dragMouse(
      page,
      { x: corner.x + 10, y: corner.y + 10 },
      { x: corner.x - 300, y: corner.y - 400 },
    );
    expect(await box(chapters)).toMatchObject({ width: 260, height: 300 });

    await page.reload();
    await openProject(page, projectId);
    expect(await box(page.getByTestId('chapters-panel'))).toMatchObject({
      x: 200,
      y: 148,
      width: 260,
      height: 300,
    });
    await expect
      .poll(() => storedLayout(projectId), { timeout: 10_000 })
      .toMatchObject({ chaptersFloatingSize: { width: 260, height: 300 } });

    // A fresh machine takes the layout from the project.
    await page.evaluate((key) => window.localStorage.removeItem(key), LAYOUT_KEY);
    await page.reload();
    await openProject(page, projectId);
    expect(await box(page.getByTestId('chapters-panel'))).toMatchObject({ x: 200, y: 148 });
    expect(await localLayout(page)).toMatchObject({ chaptersPosition: { x: 200, y: 148 } });
    await page.screenshot({ path: join(ARTIFACTS, 'canvas-layout-moved.png') });
  });

  it('hide, show and reset from the control island', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Island Controls');
    await signIn(page, writer);
    await openProject(page, projectId);
    const island = page.getByTestId('control-island');

    const hideNotes = island.getByRole('button', { name: 'Hide project notes' });
    expect(await hideNotes.getAttribute('aria-pressed')).toBe('true');
    await hideNotes.click();
    await page.getByTestId('project-notes-panel').waitFor({ state: 'detached' });
    const showNotes = island.getByRole('button', { name: 'Show project notes' });
    expect(await showNotes.getAttribute('aria-pressed')).toBe('false');
    expect(await localLayout(page)).toMatchObject({ notesVisible: false });

    // Move the chapters panel and the toolbar away, then reset.
    const header = await box(page.getByTestId('chapters-panel').locator('.canvas-floating-header'));
    await dragMouse(
      page,
      { x: header.x + 40, y: header.y + 10 },
      { x: header.x + 440, y: header.y + 210 },
    );
    // The docked toolbar floats off from a press beside its buttons, keeping the pointer's offset.
    const holder = page.getByTestId('toolbar-holder');
    const docked = await box(holder);
    const grip = await box(holder.locator('.canvas-toolbar-grip'));
    await dragMouse(page, { x: grip.x + 4, y: grip.y + 9 }, { x: 700, y: 600 });
    expect(await holder.getAttribute('data-floating')).toBe('true');
    expect(await box(holder)).toMatchObject({
      x: 700 - (grip.x + 4 - docked.x),
      y: 600 - (grip.y + 9 - docked.y),
    });
    // The island itself moves from any point that is not a button.
    const islandGrip = await box(island.locator('.canvas-island-grip'));
    const islandBefore = await box(island);
    await dragMouse(page, { x: islandGrip.x + 4, y: islandGrip.y + 9 }, { x: 300, y: 500 });
    expect(await box(island)).toMatchObject({
      x: 300 - (islandGrip.x + 4 - islandBefore.x),
      y: 500 - (islandGrip.y + 9 - islandBefore.y),
    });

    await island.getByRole('button', { name: 'Reset layout' }).click();
    expect(await box(page.getByTestId('chapters-panel'))).toMatchObject({ x: 20, y: 88 });
    expect(await page.getByTestId('toolbar-holder').getAttribute('data-floating')).toBe('false');
    const islandBox = await box(island);
    expect(islandBox.x + islandBox.width).toBeCloseTo(1280 - 20, 0);
    expect(islandBox.y + islandBox.height).toBeCloseTo(800 - 20, 0);
    // Reset leaves the hidden notes hidden and without a place; the chapter notes take the top.
    expect(await page.getByTestId('project-notes-panel').count()).toBe(0);
    expect(await box(page.getByTestId('chapter-notes-panel'))).toMatchObject({ x: 960, y: 88 });
    expect(await localLayout(page)).toMatchObject({ notesVisible: false, notesPosition: null });
    await showNotes.click();
    expect(await box(page.getByTestId('project-notes-panel'))).toMatchObject({ x: 960, y: 88 });

    await island.getByRole('button', { name: 'Hide chapters' }).click();
    await page.getByTestId('chapters-panel').waitFor({ state: 'detached' });
    await expect
      .poll(() => storedLayout(projectId), { timeout: 10_000 })
      .toMatchObject({ chaptersVisible: false, notesVisible: true, toolbarPosition: null });
  });
});

describe('notes', () => {
  it('project and chapter notes reach the cloud, also when the writer moves on at once', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Noted');
    const [first, second] = await addChapters(app.cloud, writer, projectId, [
      { title: 'One', content: '<h1>One</h1><p>First.</p>' },
      { title: 'Two', content: '<h1>Two</h1><p>Second.</p>' },
    ]);
    await signIn(page, writer);
    await openProject(page, projectId);

    await page.getByTestId('project-notes').fill('The map is wrong on purpose.');
    await page.getByTestId('chapter-notes').fill('Check the tide tables');
    // Straight to the next chapter, well inside the notes' pause.
    await page.locator('.chapter-title', { hasText: 'Two' }).click();
    await page.locator('.chapter-row[data-open="true"]').getByText('Two').waitFor();
    expect(await page.getByTestId('chapter-notes').inputValue()).toBe('');
    await page.getByTestId('chapter-notes').fill('Second chapter note');
    await page.getByTestId('chapter-notes').blur();

    const client = await signedInClient(app.cloud, writer);
    const notesOf = async (id: string | undefined) => {
      const { data } = await client.from('chapters').select('notes').eq('id', id).single();
      return (data as { notes: string | null }).notes;
    };
    await expect.poll(() => notesOf(first)).toBe('Check the tide tables');
    await expect.poll(() => notesOf(second)).toBe('Second chapter note');
    await expect
      .poll(async () => {
        const { data } = await client.from('projects').select('notes').eq('id', projectId).single();
        return (data as { notes: string | null }).notes;
      })
      .toBe('The map is wrong on purpose.');

    // Typed and the page left before the pause ended: still stored.
    await page.getByTestId('project-notes').fill('Left in a hurry');
    await page.goto('about:blank');
    await expect
      .poll(async () => {
        const { data } = await client.from('projects').select('notes').eq('id', projectId).single();
        return (data as { notes: string | null }).notes;
      })
      .toBe('Left in a hurry');
    await openProject(page, projectId);
    // The notes arrive with the project, a moment after the chapter.
    await expect.poll(() => page.getByTestId('project-notes').inputValue()).toBe('Left in a hurry');
    expect(await page.getByTestId('chapter-notes').inputValue()).toBe('Check the tide tables');
  });
});

describe('notes the cloud does not take', () => {
  it('are said to be unsaved, kept on the device across a closed page, and stored on return', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Offline notes');
    await addChapters(app.cloud, writer, projectId, [
      { title: 'One', content: '<h1>One</h1><p>First.</p>' },
    ]);
    await signIn(page, writer);
    await openProject(page, projectId);
    const client = await signedInClient(app.cloud, writer);
    const storedNotes = async () => {
      const { data } = await client.from('projects').select('notes').eq('id', projectId).single();
      return (data as { notes: string | null }).notes;
    };

    // Every write of the notes fails as a dropped connection would.
    const refuse = (route: Route) =>
      route.request().method() === 'PATCH' ? route.abort('connectionreset') : route.fallback();
    await page.route('**/rest/v1/projects?**', refuse);
    await page.getByTestId('project-notes').fill('Written on the train');
    await page.getByTestId('project-notes-panel').getByRole('status').waitFor();
    await screenshot(page, 'canvas-notes-unsaved');
    await page.goto('about:blank');
    await page.unroute('**/rest/v1/projects?**', refuse);
    expect(await storedNotes()).toBe('');

    await openProject(page, projectId);
    await expect
      .poll(() => page.getByTestId('project-notes').inputValue())
      .toBe('Written on the train');
    await expect.poll(storedNotes).toBe('Written on the train');
    await page
      .getByTestId('project-notes-panel')
      .getByRole('status')
      .waitFor({ state: 'detached' });
  });
});

describe('reordering chapters', () => {
  it('a chapter dropped on the lower half of the last row moves to the end', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Shuffled');
    await addChapters(app.cloud, writer, projectId, [
      { title: 'Alpha', content: '<h1>Alpha</h1>' },
      { title: 'Beta', content: '<h1>Beta</h1>' },
      { title: 'Gamma', content: '<h1>Gamma</h1>' },
    ]);
    await signIn(page, writer);
    await openProject(page, projectId);

    const rows = page.locator('.chapter-row');
    await rows.first().hover();
    const grip = await box(rows.first().getByTestId('chapter-grip'));
    const last = await box(rows.last());
    await dragMouse(
      page,
      { x: grip.x + grip.width / 2, y: grip.y + grip.height / 2 },
      { x: last.x + last.width / 2, y: last.y + last.height * 0.75 },
    );
    await expect
      .poll(() => page.locator('.chapter-title').allTextContents())
      .toEqual(['Beta', 'Gamma', 'Alpha']);
    const client = await signedInClient(app.cloud, writer);
    await expect
      .poll(async () => {
        const { data } = await client
          .from('chapters')
          .select('title, order_index')
          .eq('project_id', projectId)
          .order('order_index');
        return (data as { title: string; order_index: number }[]).map(
          (c) => `${c.order_index}:${c.title}`,
        );
      })
      .toEqual(['0:Beta', '1:Gamma', '2:Alpha']);

    // Dropped on the upper half of the first row: back to the front.
    const alphaGrip = await box(rows.last().getByTestId('chapter-grip'));
    const top = await box(rows.first());
    await dragMouse(
      page,
      { x: alphaGrip.x + alphaGrip.width / 2, y: alphaGrip.y + alphaGrip.height / 2 },
      { x: top.x + top.width / 2, y: top.y + 3 },
    );
    await expect
      .poll(() => page.locator('.chapter-title').allTextContents())
      .toEqual(['Alpha', 'Beta', 'Gamma']);
    await page.reload();
    await openProject(page, projectId);
    expect(await page.locator('.chapter-title').allTextContents()).toEqual([
      'Alpha',
      'Beta',
      'Gamma',
    ]);

    // A row menu near the panel's bottom is shown whole, not cut by the panel.
    await rows.last().hover();
    await rows.last().getByRole('button', { name: 'Chapter options' }).click();
    const menu = await box(page.getByRole('menu'));
    expect(menu.y + menu.height).toBeLessThanOrEqual(800);
    // A trial click fails when something else (or nothing) would receive it.
    await page.getByRole('menuitem', { name: 'Delete' }).click({ trial: true, timeout: 5000 });
    await page.screenshot({ path: join(ARTIFACTS, 'canvas-row-menu.png') });
  });
});

describe('a writing event with limits', () => {
  it('stops new chapters at the limit and new words at the cap', async () => {
    const { page } = app;
    const organiser = newWriter();
    const writer = newWriter();
    const organiserId = await createAccount(app.cloud, organiser);
    const writerId = await createAccount(app.cloud, writer);
    const projectId = await eventEntry(
      {
        name: 'Winter Sprint',
        creator_id: organiserId,
        status: 'active',
        settings: { chapter_limit: '2', max_words: 12 },
      },
      { title: 'Sprint Entry', user_id: writerId },
    );
    // The heading joins the first word of the text: 6 + 6 words, the cap exactly.
    await addChapters(app.cloud, writer, projectId, [
      { title: 'Start', content: '<h1>Start</h1><p>one two three four five six</p>' },
      { title: 'Next', content: '<h1>Next</h1><p>one two three four five six</p>' },
    ]);

    await signIn(page, writer);
    await openProject(page, projectId);
    const create = page.getByRole('button', { name: '+ New chapter' });
    expect(await create.isDisabled()).toBe(true);
    expect(await create.getAttribute('title')).toBe("This event's chapter limit has been reached");
    expect(await page.getByTestId('chapter-limit-hint').textContent()).toBe(
      "This event's chapter limit has been reached",
    );
    expect(await page.getByTestId('word-cap').textContent()).toBe(' / 12');
    expect(await page.getByTestId('word-figures').getAttribute('data-over-cap')).toBe('true');
    expect(await page.getByTestId('total-words').evaluate((el) => getComputedStyle(el).color)).toBe(
      'rgb(220, 38, 38)',
    );

    await watchToast(page);
    await editorText(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type('x');
    await page.keyboard.press('Enter');
    await page
      .getByTestId('canvas-toast')
      .getByText("You have reached this event's word limit")
      .waitFor();
    expect(await editorText(page).textContent()).toBe('Startone two three four five six');
    // Deleting still works, and frees room for a word again.
    for (let i = 0; i < 4; i += 1) await page.keyboard.press('Backspace');
    await page.keyboard.type(' z');
    await expect.poll(() => editorText(page).textContent()).toBe('Startone two three four five z');
    expect(await toastsSeen(page)).toContain("You have reached this event's word limit");
    await page.screenshot({ path: join(ARTIFACTS, 'canvas-event-limits.png') });
  });
});

describe('the chapter tools on the island', () => {
  it('a name replaced in every chapter rebuilds the open one, and later typing keeps the result', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Renamed Heroine');
    await addChapters(app.cloud, writer, projectId, [
      { title: 'Harbour', content: '<h1>Harbour</h1><p>Maria walked.</p>' },
      { title: 'Sea', content: '<h1>Sea</h1><p>Maria swam with Maria.</p>' },
    ]);
    await signIn(page, writer);
    await openProject(page, projectId);

    // Typed and not yet saved: the replacement must carry it, not lose it.
    await editorText(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Maria slept.');
    await page
      .getByTestId('control-island')
      .getByRole('button', { name: 'Find and replace text in the chapters' })
      .click();
    const dialog = page.getByTestId('replace-dialog');
    await dialog.locator('input[name="find"]').fill('Maria');
    await dialog.locator('input[name="replacement"]').fill('Ines');
    await dialog.getByLabel('All chapters').check();
    await dialog.getByRole('button', { name: 'Replace', exact: true }).click();
    await page.getByTestId('canvas-toast').getByText('Text replaced in 2 chapter(s).').waitFor();
    await expect.poll(() => editorText(page).textContent()).toBe('HarbourInes walked. Ines slept.');

    // Typing after the replacement is saved on top of it.
    await editorText(page).click();
    await page.keyboard.press('Control+End');
    await page.keyboard.type(' Dawn.');
    await page.getByTestId('canvas-toast').getByText('Saved', { exact: true }).waitFor();
    const client = await signedInClient(app.cloud, writer);
    const { data } = await client
      .from('chapters')
      .select('content')
      .eq('project_id', projectId)
      .order('order_index');
    expect((data as { content: string }[]).map((c) => c.content)).toEqual([
      '<h1>Harbour</h1><p>Ines walked. Ines slept. Dawn.</p>',
      '<h1>Sea</h1><p>Ines swam with Ines.</p>',
    ]);
    // The other chapter shows its new text when opened.
    await page.locator('.chapter-title', { hasText: 'Sea' }).click();
    await expect.poll(() => editorText(page).textContent()).toBe('SeaInes swam with Ines.');
  });

  it('a finished event leaves everything readable and nothing changeable', async () => {
    const { page } = app;
    const organiser = newWriter();
    const writer = newWriter();
    const organiserId = await createAccount(app.cloud, organiser);
    const writerId = await createAccount(app.cloud, writer);
    const projectId = await eventEntry(
      { name: 'Autumn Sprint', creator_id: organiserId, status: 'active' },
      { title: 'Finished Entry', user_id: writerId, notes: 'Kept for the record' },
    );
    await addChapters(app.cloud, writer, projectId, [
      { title: 'Only', content: '<h1>Only</h1><p>Done.</p>' },
      { title: 'Other', content: '<h1>Other</h1><p>Also done.</p>' },
    ]);
    // Written while the event ran; once it is finished the server refuses chapter writes.
    const entry = await service.from('projects').select('event_id').eq('id', projectId).single();
    const finished = await service
      .from('events')
      .update({ status: 'finished' })
      .eq('id', (entry.data as { event_id: string }).event_id);
    expect(finished.error).toBeNull();

    await signIn(page, writer);
    await openProject(page, projectId, false);
    await page.getByText('This event has ended. The project is read-only.').waitFor();
    expect(await page.getByTestId('chapter-grip').count()).toBe(0);
    expect(await page.getByRole('button', { name: '+ New chapter' }).count()).toBe(0);
    expect(await page.getByTestId('toolbar-holder').count()).toBe(0);
    const notes = page.getByTestId('project-notes');
    await expect.poll(() => notes.inputValue()).toBe('Kept for the record');
    expect(await notes.getAttribute('readonly')).not.toBeNull();
    expect(await page.getByTestId('chapter-notes').getAttribute('readonly')).not.toBeNull();
    const island = page.getByTestId('control-island');
    expect(await island.getByRole('button', { name: 'Reset layout' }).isDisabled()).toBe(true);
    // The chapter tools are still offered, to look.
    await island
      .getByRole('button', { name: 'Open the version history of this chapter' })
      .waitFor();
    await island.getByRole('button', { name: 'Find and replace text in the chapters' }).click();
    expect(
      await page.getByTestId('replace-dialog').locator('input[name="find"]').isDisabled(),
    ).toBe(true);
    await page.keyboard.press('Escape');
    // Panels still move for reading comfort, but the project's layout is not written.
    const projectWrites: string[] = [];
    page.on('request', (request) => {
      if (request.method() === 'PATCH' && request.url().includes('/rest/v1/projects')) {
        projectWrites.push(request.postData() ?? '');
      }
    });
    const header = await box(page.getByTestId('chapters-panel').locator('.canvas-floating-header'));
    await dragMouse(
      page,
      { x: header.x + 40, y: header.y + 10 },
      { x: header.x + 140, y: header.y + 60 },
    );
    expect(await box(page.getByTestId('chapters-panel'))).toMatchObject({ x: 120, y: 138 });
    // Leaving is when a pending layout would be sent.
    await page.goto('about:blank');
    expect(projectWrites).toEqual([]);
    expect(await storedLayout(projectId)).toBeNull();
  });
});

describe('the page in each size and font', () => {
  const FONTS = [
    { name: 'garamond', family: "'EB Garamond', Garamond, serif", face: 'EB Garamond' },
    {
      name: 'crimson',
      family: "'Crimson Pro', 'Minion Pro', 'Times New Roman', serif",
      face: 'Crimson Pro',
    },
    {
      name: 'baskerville',
      family: "'Libre Baskerville', Baskerville, 'Times New Roman', serif",
      face: 'Libre Baskerville',
    },
    { name: 'cardo', family: "'Cardo', Bembo, 'Palatino Linotype', serif", face: 'Cardo' },
    {
      name: 'ptserif',
      family: "'PT Serif', 'Palatino Linotype', Palatino, serif",
      face: 'PT Serif',
    },
  ];
  const SIZES = [
    { size: 'A4', widthCm: 21 },
    { size: 'A5', widthCm: 14.8 },
    { size: 'folio', widthCm: 21 },
  ];
  const TEXT = {
    en: {
      title: 'The Lighthouse Keeper',
      chapter: 'Low Tide',
      body: 'The lamp had burned for forty years without a single night of darkness. Mara climbed the stairs each evening, counting the steps as her father had, one hundred and twelve of them, each worn smooth in the middle.',
      notes: 'Mara learns the truth about the wreck in chapter five.',
    },
    es: {
      title: 'El guardián del faro',
      chapter: 'Marea baja',
      body: 'La lámpara llevaba cuarenta años encendida sin una sola noche de oscuridad. Mara subía la escalera cada tarde, contando los peldaños como lo hacía su padre, ciento doce, todos gastados en el centro.',
      notes: 'Mara descubre la verdad del naufragio en el capítulo cinco.',
    },
  };

  it.each(['en', 'es'] as const)('in %s', async (language) => {
    const { page } = app;
    const writer = newWriter();
    const writerId = await createAccount(app.cloud, writer);
    const text = TEXT[language];
    const projectId = await createProject(app.cloud, writer, text.title);
    await addChapters(app.cloud, writer, projectId, [
      {
        title: text.chapter,
        content: `<h1>${text.chapter}</h1><p>${text.body}</p><p>${text.body}</p>`,
      },
      { title: language === 'en' ? 'The Wreck' : 'El naufragio', content: '' },
    ]);
    const client = await signedInClient(app.cloud, writer);
    await client.from('projects').update({ notes: text.notes }).eq('id', projectId);
    await signIn(page, writer, language);

    for (const [i, font] of FONTS.entries()) {
      const size = SIZES[i % SIZES.length]!;
      const saved = await client
        .from('project_settings')
        .upsert(
          { project_id: projectId, page_size: size.size, font_family: font.family },
          { onConflict: 'project_id' },
        );
      expect(saved.error).toBeNull();
      await openProject(page, projectId);
      await page.evaluate(() => document.fonts.ready);
      const sheet = page.locator('.manuscript-sheet');
      // The settings arrive after the chapter; 1 cm is 96 / 2.54 CSS pixels.
      const expectedWidth = Math.round((size.widthCm * 96) / 2.54);
      await expect.poll(async () => Math.round((await box(sheet)).width)).toBe(expectedWidth);
      // The face itself gets loaded for the page, not a fallback that happens to
      // look alike; the page asks for it only once the text is laid out.
      await page.waitForFunction(
        (face) =>
          [...document.fonts].some(
            (f) => f.family.replace(/["']/g, '') === face && f.status === 'loaded',
          ),
        font.face,
        { timeout: 15_000 },
      );
      await page.screenshot({
        path: join(ARTIFACTS, `canvas-${language}-${size.size}-${font.name}.png`),
      });
    }
    // The panels take their colours from the theme; the sheet stays paper white.
    // The theme follows the writer's profile, so it is chosen there.
    const theme = async (name: string) => {
      const { error } = await service
        .from('user_profiles')
        .update({ app_theme: name })
        .eq('user_id', writerId);
      expect(error).toBeNull();
      await page.waitForFunction((t) => localStorage.getItem('nerith_theme') === t, name);
    };
    await theme('dark');
    await openProject(page, projectId);
    await page.locator(':root.dark').waitFor({ state: 'attached' });
    expect(
      await page
        .getByTestId('chapters-panel')
        .evaluate((el) => getComputedStyle(el).backgroundColor),
    ).not.toBe('rgb(255, 255, 255)');
    await page.screenshot({ path: join(ARTIFACTS, `canvas-${language}-dark.png`) });
    await theme('light');
  });
});
