/**
 * The writing canvas end to end: a writer opens a project, writes, and the
 * words survive a reload, a closed window, a save the cloud refused, the cloud
 * going away and its database being killed.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page, Route } from 'playwright-core';
import { killDatabase, startDatabase } from '../harness/faults';
import { ARTIFACTS, startApp, type App } from './support/app';
import { makeFriends, serviceClient } from './support/service';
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
import {
  editorText,
  openCanvas,
  storedChapters,
  toastsSeen,
  typeAtEnd,
  watchToast,
} from './support/canvas';

let app: App;
beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

async function signInAndOpen(page: Page, writer: Writer, projectId: string): Promise<void> {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.goto(`${app.baseUrl}/project/${projectId}`);
  await openCanvas(page);
}

const storedContents = async (writer: Writer, projectId: string) =>
  (await storedChapters(app.cloud, writer, projectId)).map((c) => c.content);

/** How many unsent chapter changes the page's database keeps. */
const keptChanges = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<number>((resolve, reject) => {
        const open = indexedDB.open('nerith-coediting');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          if (!db.objectStoreNames.contains('pending')) return resolve(0);
          const count = db.transaction('pending').objectStore('pending').count();
          count.onsuccess = () => resolve(count.result);
          count.onerror = () => reject(count.error);
        };
      }),
  );

/** The browser's own calendar day, as the tallies are dated. */
const browserToday = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    const pad = (n: number) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
  });

describe('words written', () => {
  it('are logged after the pause under the writer who typed them, even when another signs in next', async () => {
    const { page } = app;
    const author = newWriter();
    const authorId = await createAccount(app.cloud, author);
    const projectId = await createProject(app.cloud, author, 'Tally Marks');
    // The next writer could write in this project too: words must still not move to them.
    const next = newWriter();
    const nextId = await createAccount(app.cloud, next);
    const service = serviceClient(app.cloud);
    await service
      .from('project_members')
      .insert({ project_id: projectId, user_id: nextId, role: 'editor' })
      .throwOnError();
    const tallies = async (userId: string) =>
      (
        await service
          .from('writing_sessions')
          .select('session_date, words_added')
          .eq('project_id', projectId)
          .eq('user_id', userId)
          .throwOnError()
      ).data ?? [];

    await signInAndOpen(page, author, projectId);
    await typeAtEnd(page, 'one two three four five');
    const today = await browserToday(page);
    // The heading "Chapter 1" was there to read; tags leave no space, so its
    // "1" and the typed "one" are one word by the word count: 4 words gained.
    await expect
      .poll(() => tallies(authorId), { timeout: 15_000 })
      .toEqual([{ session_date: today, words_added: 4 }]);

    // Words still waiting when the author signs out go out under the author.
    await page.keyboard.type(' six seven');
    // Signed out from inside the project, before the tally's pause is over.
    await page.locator('.nav-item--settings').click();
    await page.locator('.settings-panel').getByRole('tab', { name: 'Account' }).click();
    await page.locator('.settings-signout').click();
    await page.getByTestId('sign-in-book').waitFor();
    await signInWith(page, next.username, next.password);
    await waitForShell(page);
    await page.goto(`${app.baseUrl}/project/${projectId}`);
    await openCanvas(page);
    const written = (await tallies(authorId)).reduce((sum, row) => sum + row.words_added, 0);
    expect(written).toBe(6);
    expect(await tallies(nextId)).toEqual([]);
  });
});

describe('the writing canvas', () => {
  it('seeds the first chapter, saves typed text with its toasts, and shows it again after a reload', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Salt Roads');
    await signInAndOpen(page, writer, projectId);

    expect(await page.locator('.chapter-row').allTextContents()).toEqual(['Chapter 1⋯']);
    expect(await editorText(page).locator('h1').textContent()).toBe('Chapter 1');
    await watchToast(page);
    await typeAtEnd(page, 'The tide came in at dusk.');
    await page.getByTestId('canvas-toast').getByText('Saved', { exact: true }).waitFor();
    expect(await toastsSeen(page)).toEqual(['Saving...', 'Saved']);
    // Tags go without leaving a space, so the heading's "1" and "The" join: 7 words.
    await expect.poll(() => page.getByTestId('live-words').textContent()).toBe('7');
    expect(await storedContents(writer, projectId)).toEqual([
      '<h1>Chapter 1</h1><p></p><p>The tide came in at dusk.</p>',
    ]);

    await page.getByTestId('manuscript-toolbar').scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(ARTIFACTS, 'canvas.png') });
    await page.reload();
    await openCanvas(page);
    expect(await editorText(page).textContent()).toContain('The tide came in at dusk.');
  });

  it('a new chapter opens after the open one is saved, and the title heading renames it', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Two Chapters');
    await signInAndOpen(page, writer, projectId);

    await typeAtEnd(page, 'First words');
    // No pause: the switch itself must carry the text to the cloud.
    await page.getByRole('button', { name: '+ New chapter' }).click();
    await page.locator('.chapter-row[data-open="true"]').getByText('New chapter').waitFor();
    expect((await storedContents(writer, projectId))[0]).toContain('First words');
    // Leaving a changed chapter keeps a version of its new text.
    const client = await signedInClient(app.cloud, writer);
    const versions = await client.from('chapter_versions').select('content');
    expect(versions.error).toBeNull();
    expect((versions.data as { content: string }[]).map((v) => v.content)).toEqual([
      '<h1>Chapter 1</h1><p></p><p>First words</p>',
    ]);

    await editorText(page).locator('h1').click();
    await page.keyboard.press('End');
    await page.keyboard.type(' of Ash');
    await page.locator('.chapter-row').getByText('New chapter of Ash').waitFor();
    await page.reload();
    await openCanvas(page);
    expect(await page.locator('.chapter-title').allTextContents()).toEqual([
      'Chapter 1',
      'New chapter of Ash',
    ]);
  });

  it('text typed just before the window closes is there when the chapter opens again', async () => {
    const { page, context } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Closed Window');
    await signInAndOpen(page, writer, projectId);

    await typeAtEnd(page, 'Last words before closing');
    await page.close({ runBeforeUnload: true });

    const next = await context.newPage();
    app.page = next;
    await next.goto(`${app.baseUrl}/project/${projectId}`);
    await openCanvas(next);
    // Either the last save reached the cloud, or the local copy is offered back.
    const offer = next.getByTestId('recovery-offer');
    if (await offer.isVisible()) await offer.getByRole('button', { name: 'Restore it' }).click();
    await expect.poll(() => editorText(next).textContent()).toContain('Last words before closing');
  });

  it('a refused save is retried and its text kept locally until the cloud has it', async () => {
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Offline Night');
    const page = app.page;
    await signInAndOpen(page, writer, projectId);

    // The cloud refuses every change of a chapter while `refusing` holds.
    let refusing = true;
    const refuse = (route: Route) =>
      refusing && route.request().method() === 'POST' ? route.abort('failed') : route.continue();
    await page.route('**/rest/v1/chapter_updates**', refuse);
    await typeAtEnd(page, 'Words the cloud never saw');
    const toast = page.getByTestId('canvas-toast');
    // The cloud client answers a broken connection as an error, not an exception.
    await toast.getByText('Could not save chapter', { exact: true }).waitFor();
    await toast.getByText(/Trying again in \d+ s/).waitFor();
    expect((await storedContents(writer, projectId))[0]).not.toContain('Words the cloud never saw');
    // Until the cloud takes them, the changes live in this machine's database.
    expect(await keptChanges(page)).toBeGreaterThan(0);

    // Leaving and coming back: the kept changes go out with the opening,
    // nothing to offer back or to retype.
    await page.goto('about:blank');
    await page.goto(`${app.baseUrl}/project/${projectId}`);
    await openCanvas(page);
    refusing = false;
    await expect
      .poll(
        async () =>
          (await storedContents(writer, projectId))[0]?.includes('Words the cloud never saw') ??
          false,
        { timeout: 30_000 },
      )
      .toBe(true);
    expect(await editorText(page).textContent()).toContain('Words the cloud never saw');
    expect(await page.getByTestId('recovery-offer').count()).toBe(0);
    // Stored: the local changes are gone.
    await expect.poll(() => keptChanges(page)).toBe(0);
    await page.unroute('**/rest/v1/chapter_updates**', refuse);
  });

  it('text typed while the cloud is away is saved once it is back, without retyping', async () => {
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Storm Night');
    const page = app.page;
    await signInAndOpen(page, writer, projectId);

    await app.cloud.pause();
    try {
      await typeAtEnd(page, 'Written in the blackout');
      const toast = page.getByTestId('canvas-toast');
      await toast.getByText(/^Could not save chapter/).waitFor();
      await toast.getByText(/Trying again in \d+ s/).waitFor();
    } finally {
      await app.cloud.resume();
    }
    // Nobody touches the page: the saver's own retry gets the text through.
    await page.getByTestId('canvas-toast').getByText('Saved', { exact: true }).waitFor({
      timeout: 120_000,
    });
    expect((await storedContents(writer, projectId))[0]).toContain('Written in the blackout');
    expect(await editorText(page).textContent()).toContain('Written in the blackout');
  });

  it('text typed while PostgreSQL is killed is saved once it is back, without retyping', async () => {
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Dead Database');
    const page = app.page;
    await signInAndOpen(page, writer, projectId);

    // The cloud stays up and answers; only the database behind it is gone.
    await killDatabase(app.cloud);
    try {
      await typeAtEnd(page, 'Written while the database was dead');
      const toast = page.getByTestId('canvas-toast');
      await toast.getByText(/^Could not save chapter/).waitFor();
      await toast.getByText(/Trying again in \d+ s/).waitFor();
    } finally {
      await startDatabase(app.cloud);
    }
    await page.getByTestId('canvas-toast').getByText('Saved', { exact: true }).waitFor({
      timeout: 120_000,
    });
    expect((await storedContents(writer, projectId))[0]).toContain(
      'Written while the database was dead',
    );
    expect(await editorText(page).textContent()).toContain('Written while the database was dead');
  });

  it('a reader sees the chapter but cannot change it', async () => {
    const { page } = app;
    const owner = newWriter();
    const reader = newWriter();
    await createAccount(app.cloud, owner);
    const readerId = await createAccount(app.cloud, reader);
    const projectId = await createProject(app.cloud, owner, 'Read Only Sea');
    const ownerClient = await signedInClient(app.cloud, owner);
    const created = await ownerClient
      .from('chapters')
      .insert({
        project_id: projectId,
        title: 'Opening',
        content: '<h1>Opening</h1><p>Owner text</p>',
        order_index: 0,
        user_id: (await ownerClient.auth.getUser()).data.user?.id,
      })
      .select('id')
      .single();
    expect(created.error).toBeNull();
    const chapterId = String((created.data as { id: unknown }).id);
    await makeFriends(app.cloud, ownerClient, readerId);
    const shared = await ownerClient
      .from('project_members')
      .insert({ project_id: projectId, user_id: readerId, role: 'reader' });
    expect(shared.error).toBeNull();

    await freshStart(page, app.baseUrl);
    await signInWith(page, reader.username, reader.password);
    await waitForShell(page);
    await page.goto(`${app.baseUrl}/project/${projectId}`);
    await page.locator('.role-badge').getByText('Reader').waitFor();
    await page.locator('[data-testid="writing-canvas"][data-editable="false"]').waitFor();
    await editorText(page).getByText('Owner text').waitFor();
    expect(await editorText(page).getAttribute('contenteditable')).toBe('false');
    expect(await page.getByRole('button', { name: '+ New chapter' }).count()).toBe(0);
    expect(await page.getByTestId('manuscript-toolbar').count()).toBe(0);
    expect(await page.locator('.chapter-menu-button').count()).toBe(0);

    // A write forged from the reader's own session, past the read-only page,
    // is refused by the server: no row changes.
    const forged = await page.evaluate(
      async ({ url, anonKey, id }) => {
        const key = Object.keys(localStorage).find((k) => k.endsWith('-auth-token'));
        const session = JSON.parse(localStorage.getItem(key ?? '') ?? '{}') as {
          access_token?: string;
        };
        const answer = await fetch(`${url}/rest/v1/chapters?id=eq.${id}`, {
          method: 'PATCH',
          headers: {
            apikey: anonKey,
            Authorization: `Bearer ${session.access_token ?? ''}`,
            'Content-Type': 'application/json',
            Prefer: 'return=representation',
          },
          body: JSON.stringify({ content: '<p>Forged</p>' }),
        });
        return {
          status: answer.status,
          body: await answer.text(),
          signedIn: !!session.access_token,
        };
      },
      { url: app.cloud.url, anonKey: app.cloud.anonKey, id: chapterId },
    );
    expect(forged.signedIn).toBe(true);
    expect(forged.status === 200 ? JSON.parse(forged.body) : []).toEqual([]);
    const kept = await ownerClient.from('chapters').select('content').eq('id', chapterId).single();
    expect((kept.data as { content: string }).content).toBe('<h1>Opening</h1><p>Owner text</p>');
  });

  it('restores a version after keeping the current text as a backup, and previews no markup that could run', async () => {
    const { page } = app;
    const writer = newWriter();
    await createAccount(app.cloud, writer);
    const projectId = await createProject(app.cloud, writer, 'Second Thoughts');
    const client = await signedInClient(app.cloud, writer);
    const chapter = await client
      .from('chapters')
      .insert({
        project_id: projectId,
        title: 'Harbour',
        content: '<h1>Harbour</h1><p>Current draft</p>',
        order_index: 0,
        user_id: (await client.auth.getUser()).data.user?.id,
      })
      .select('id')
      .single();
    expect(chapter.error).toBeNull();
    const chapterId = String((chapter.data as { id: unknown }).id);
    const old = '<h1>Harbour</h1><p>Old draft</p><img src="x" onerror="window.__ran = true">';
    expect(
      (await client.from('chapter_versions').insert({ chapter_id: chapterId, content: old })).error,
    ).toBeNull();

    await signInAndOpen(page, writer, projectId);
    await typeAtEnd(page, 'Unsaved thought');
    await page.getByRole('button', { name: 'Open the version history of this chapter' }).click();
    const preview = page.getByTestId('version-preview');
    await preview.getByText('Old draft').waitFor();
    expect(await preview.locator('img').count()).toBe(0);
    await page.screenshot({ path: join(ARTIFACTS, 'canvas-versions.png') });
    await page.getByRole('dialog').getByRole('button', { name: 'Restore', exact: true }).click();
    await page.getByText('Restore this version?').waitFor();
    await page
      .getByRole('dialog')
      .last()
      .getByRole('button', { name: 'Restore', exact: true })
      .click();
    await page.getByTestId('canvas-toast').getByText('Version restored successfully').waitFor();

    await editorText(page).getByText('Old draft').waitFor();
    expect(await editorText(page).textContent()).not.toContain('Unsaved thought');
    expect(
      await page.evaluate(() => (window as unknown as { __ran?: boolean }).__ran),
    ).toBeUndefined();
    // Restored as an edit of the shared document: stored in the editor's own
    // form, so the markup the preview refused is not stored either.
    expect(await storedContents(writer, projectId)).toEqual(['<h1>Harbour</h1><p>Old draft</p>']);
    const versions = await client
      .from('chapter_versions')
      .select('content')
      .eq('chapter_id', chapterId)
      .order('created_at');
    const contents = (versions.data as { content: string }[]).map((v) => v.content);
    expect(contents).toHaveLength(2);
    expect(contents[1]).toContain('Unsaved thought');
  });
});
