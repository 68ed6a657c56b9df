/**
 * The writing canvas as tests drive it: opening it, typing into the page,
 * watching the toast, and the chapters behind it as the cloud keeps them.
 */
import type { Page } from 'playwright-core';
import type { Cloud } from './app';
import { signedInClient, type Writer } from './writer';

export const editorText = (page: Page) => page.locator('.manuscript-text');

/** Waits until the canvas shows the page, editable or read-only as expected. */
export async function openCanvas(page: Page, editable = true): Promise<void> {
  await page.locator(`[data-testid="writing-canvas"][data-editable="${editable}"]`).waitFor();
  await editorText(page).waitFor();
}

/** A new paragraph at the end of the open chapter, typed key by key. */
export async function typeAtEnd(page: Page, text: string): Promise<void> {
  await editorText(page).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Enter');
  await page.keyboard.type(text);
}

/** Records every text the toast shows, however briefly, from now on. */
export async function watchToast(page: Page): Promise<void> {
  await page.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { __toasts: string[] }).__toasts = seen;
    const toast = document.querySelector('[data-testid="canvas-toast"]');
    if (!toast) throw new Error('no toast');
    new MutationObserver(() => {
      const text = toast.querySelector('.canvas-toast-text')?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(toast, { childList: true, subtree: true, characterData: true });
  });
}

export const toastsSeen = (page: Page) =>
  page.evaluate(() => (window as unknown as { __toasts: string[] }).__toasts);

/** Stores chapters in a project, in the given order, as their writer; returns their ids. */
export async function addChapters(
  cloud: Cloud,
  writer: Writer,
  projectId: string,
  chapters: { title: string; content: string }[],
): Promise<string[]> {
  const client = await signedInClient(cloud, writer);
  const userId = (await client.auth.getUser()).data.user?.id;
  const { data, error } = await client
    .from('chapters')
    .insert(
      chapters.map((c, i) => ({ ...c, project_id: projectId, order_index: i, user_id: userId })),
    )
    .select('id, order_index')
    .order('order_index');
  if (error) throw new Error(error.message);
  return (data as { id: unknown }[]).map((row) => String(row.id));
}

/** The project's chapters as the cloud keeps them, in their order. */
export async function storedChapters(
  cloud: Cloud,
  writer: Writer,
  projectId: string,
): Promise<{ title: string; content: string }[]> {
  const client = await signedInClient(cloud, writer);
  const { data, error } = await client
    .from('chapters')
    .select('title, content')
    .eq('project_id', projectId)
    .order('order_index');
  if (error) throw new Error(error.message);
  return data as { title: string; content: string }[];
}
