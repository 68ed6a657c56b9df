/**
 * The chapter editor end to end: its own context menu (clipboard and drop
 * cap) and find-and-replace across the chapters of a project, from the
 * screen to what the cloud stores.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ARTIFACTS, startApp, type App } from './support/app';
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
import { makeFriends } from './support/service';
import { addChapters, editorText, openCanvas, storedChapters } from './support/canvas';

let app: App;
beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
  await app.context.grantPermissions(['clipboard-read', 'clipboard-write'], {
    origin: app.baseUrl,
  });
});
afterAll(async () => {
  await app?.stop();
});

const menu = (page: Page) => page.getByTestId('editor-context-menu');

/** A project with chapters stored through the cloud, in the given order. */
async function projectWith(
  writer: Writer,
  title: string,
  chapters: { title: string; content: string }[],
): Promise<{ projectId: string; chapterIds: string[] }> {
  const projectId = await createProject(app.cloud, writer, title);
  const chapterIds = await addChapters(app.cloud, writer, projectId, chapters);
  return { projectId, chapterIds };
}

async function openProject(page: Page, writer: Writer, projectId: string, editable = true) {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.goto(`${app.baseUrl}/project/${projectId}`);
  await openCanvas(page, editable);
}

/** Selects characters of a paragraph: from `start` characters in, `length` of them. */
async function selectInParagraph(page: Page, text: string, start: number, length: number) {
  await editorText(page).locator('p', { hasText: text }).click();
  await page.keyboard.press('Home');
  for (let i = 0; i < start; i += 1) await page.keyboard.press('ArrowRight');
  for (let i = 0; i < length; i += 1) await page.keyboard.press('Shift+ArrowRight');
}

/** A secondary click in the middle of the current selection. */
async function rightClickSelection(page: Page) {
  const box = await page.evaluate(() => {
    const rect = window.getSelection()!.getRangeAt(0).getBoundingClientRect();
    return { x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
  });
  await page.mouse.click(box.x, box.y, { button: 'right' });
  await menu(page).waitFor();
}

const item = (page: Page, name: string) => menu(page).getByRole('menuitem', { name });
const savedToast = (page: Page) =>
  page.getByTestId('canvas-toast').getByText('Saved', { exact: true }).waitFor();

describe('the editor context menu', () => {
  it('copies, cuts and pastes through the clipboard and makes and removes a drop cap', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const { projectId } = await projectWith(writer, 'Menu Tides', [
      { title: 'Tides', content: '<h1>Tides</h1><p>Once upon a tide</p>' },
    ]);
    await openProject(page, writer, projectId);

    // " upon": the drop cap goes on the first letter after the space.
    await selectInParagraph(page, 'Once upon', 4, 5);
    await rightClickSelection(page);
    expect(await menu(page).getByRole('menuitem').allTextContents()).toEqual([
      'CopyCtrl+C',
      'CutCtrl+X',
      'PasteCtrl+V',
      'Make drop cap',
    ]);
    await page.screenshot({ path: join(ARTIFACTS, 'editor-context-menu.png') });
    // Escape closes it and leaves the text alone.
    await page.keyboard.press('Escape');
    await menu(page).waitFor({ state: 'detached' });
    await rightClickSelection(page);
    await item(page, 'Make drop cap').click();
    await menu(page).waitFor({ state: 'detached' });
    await savedToast(page);
    expect((await storedChapters(app.cloud, writer, projectId))[0]!.content).toBe(
      '<h1>Tides</h1><p>Once <span data-drop-cap="" class="manuscript-drop-cap">u</span>pon a tide</p>',
    );

    // On the drop cap the menu offers its removal instead.
    await rightClickSelection(page);
    expect(await item(page, 'Make drop cap').count()).toBe(0);
    await item(page, 'Remove drop cap').click();
    await expect.poll(async () => editorText(page).locator('.manuscript-drop-cap').count()).toBe(0);

    // Copy "tide", cut "Once ", paste at the end.
    await selectInParagraph(page, 'Once upon', 12, 4);
    await rightClickSelection(page);
    await item(page, 'Copy').click();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('tide');
    await selectInParagraph(page, 'Once upon', 0, 5);
    await rightClickSelection(page);
    await item(page, 'Cut').click();
    expect(await page.evaluate(() => navigator.clipboard.readText())).toBe('Once ');
    await page.keyboard.press('End');
    await page.keyboard.type(' and ');
    const end = await page.evaluate(() => {
      const rect = window.getSelection()!.getRangeAt(0).getBoundingClientRect();
      return { x: rect.left, y: rect.top + rect.height / 2 };
    });
    await page.mouse.click(end.x, end.y, { button: 'right' });
    await item(page, 'Paste').click();
    await savedToast(page);
    await expect
      .poll(async () => (await storedChapters(app.cloud, writer, projectId))[0]!.content)
      .toBe('<h1>Tides</h1><p>upon a tide and Once </p>');

    // Pressing outside closes the menu.
    await rightClickSelection(page);
    await page.mouse.click(5, 5);
    await menu(page).waitFor({ state: 'detached' });
  });

  it('on a read-only canvas only copying is offered', async () => {
    const { page } = app;
    const owner = newWriter();
    const reader = newWriter();
    await createAccount(app.cloud, owner);
    const readerId = await createAccount(app.cloud, reader);
    const { projectId } = await projectWith(owner, 'Menu Reader', [
      { title: 'Shore', content: '<h1>Shore</h1><p>Quiet water</p>' },
    ]);
    const ownerClient = await signedInClient(app.cloud, owner);
    await makeFriends(app.cloud, ownerClient, readerId);
    const shared = await ownerClient
      .from('project_members')
      .insert({ project_id: projectId, user_id: readerId, role: 'reader' });
    expect(shared.error).toBeNull();
    await openProject(page, reader, projectId, false);

    // No caret on a read-only page: the word is selected with the mouse.
    await editorText(page)
      .locator('p', { hasText: 'Quiet water' })
      .dblclick({
        position: { x: 12, y: 8 },
      });
    await rightClickSelection(page);
    const states = await menu(page)
      .getByRole('menuitem')
      .evaluateAll((items) => items.map((i) => [i.textContent, (i as HTMLButtonElement).disabled]));
    expect(states).toEqual([
      ['CopyCtrl+C', false],
      ['CutCtrl+X', true],
      ['PasteCtrl+V', true],
    ]);
  });
});

describe('replacing text across chapters', () => {
  it('counts matches live, writes the replacement as literal text into every chapter and retitles', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const { projectId } = await projectWith(writer, 'Replace Ana', [
      { title: 'Harbour', content: '<h1>Harbour</h1><p>Ana waits for <strong>Ana</strong>.</p>' },
      { title: 'Ana returns', content: '<h1>Ana returns</h1><p>Ana at the door.</p>' },
      { title: 'Storm', content: '<h1>Storm</h1><p>Maria <em>Ana</em> sleeps.</p>' },
      { title: 'Empty', content: '<h1>Empty</h1><p>No one here.</p>' },
    ]);
    await openProject(page, writer, projectId);

    // Typed and not yet saved: the open chapter is searched as the editor holds it.
    await editorText(page).locator('p').last().click();
    await page.keyboard.press('End');
    await page.keyboard.type(' Ana');
    await page.screenshot({ path: join(ARTIFACTS, 'editor-replace-canvas.png') });
    await page.getByRole('button', { name: 'Find and replace text in the chapters' }).click();
    const dialog = page.getByTestId('replace-dialog');
    const preview = dialog.getByTestId('replace-preview');
    await dialog.getByLabel('Find', { exact: true }).fill('Ana');
    await expect.poll(() => preview.textContent()).toBe('3 matches in this chapter');
    await dialog.getByLabel('All chapters').check();
    await expect.poll(() => preview.textContent()).toBe('6 matches across 3 chapter(s)');
    // "Maria Ana" crosses from plain into italics: no match.
    await dialog.getByLabel('Find', { exact: true }).fill('Maria Ana');
    await expect.poll(() => preview.textContent()).toBe('Type text to find to see matches.');
    await dialog.getByLabel('Find', { exact: true }).fill('Ana');
    await dialog.getByLabel('Replace with', { exact: true }).fill('<Eva & co>');
    await page.screenshot({ path: join(ARTIFACTS, 'editor-replace.png') });
    await dialog.getByRole('button', { name: 'Replace', exact: true }).click();
    await page.getByTestId('canvas-toast').getByText('Text replaced in 3 chapter(s).').waitFor();
    await dialog.waitFor({ state: 'detached' });

    const E = '&lt;Eva &amp; co&gt;';
    expect(await storedChapters(app.cloud, writer, projectId)).toEqual([
      {
        title: 'Harbour',
        content: `<h1>Harbour</h1><p>${E} waits for <strong>${E}</strong>. ${E}</p>`,
      },
      { title: '<Eva & co> returns', content: `<h1>${E} returns</h1><p>${E} at the door.</p>` },
      { title: 'Storm', content: `<h1>Storm</h1><p>Maria <em>${E}</em> sleeps.</p>` },
      { title: 'Empty', content: '<h1>Empty</h1><p>No one here.</p>' },
    ]);
    // The open editor shows the replaced text as characters, not markup.
    await expect
      .poll(() => editorText(page).locator('p').last().textContent())
      .toBe('<Eva & co> waits for <Eva & co>. <Eva & co>');
    await page.locator('.chapter-row').getByText('<Eva & co> returns').waitFor();
  });
});
