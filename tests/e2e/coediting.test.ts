/**
 * Writers sharing a chapter, each in a browser of their own: they see each
 * other's words and carets as they type, and every character of each ends up
 * in the stored chapter, through a connection lost and found, a window
 * closed right after the last key, and a writer made reader mid-sentence.
 */
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { launchChromium, type Browser } from '../harness/browser';
import { screenshot, startApp, type App } from './support/app';
import { serviceClient } from './support/service';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  noticeMessage,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';
import { addChapters, editorText, openCanvas, storedChapters } from './support/canvas';

let app: App;
const browsers: Browser[] = [];
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  for (const browser of browsers) await browser.stop();
  await app?.stop();
});

/** A second (third) writer's own browser profile. */
async function anotherBrowser(): Promise<Page> {
  const browser = await launchChromium();
  browsers.push(browser);
  return browser.context.pages()[0] ?? (await browser.context.newPage());
}

async function signInAndOpen(page: Page, writer: Writer, projectId: string): Promise<void> {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.goto(`${app.baseUrl}/project/${projectId}`);
  await openCanvas(page);
}

/** A project of `owner` shared with each of `editors` as an editor, holding one chapter written before sharing. */
async function sharedProject(owner: Writer, editors: Writer[], title: string, content: string) {
  await createAccount(app.cloud, owner);
  const projectId = await createProject(app.cloud, owner, title);
  const service = serviceClient(app.cloud);
  const ids: string[] = [];
  for (const editor of editors) {
    const id = await createAccount(app.cloud, editor);
    ids.push(id);
    await service
      .from('project_members')
      .insert({ project_id: projectId, user_id: id, role: 'editor' })
      .throwOnError();
  }
  const [chapterId] = await addChapters(app.cloud, owner, projectId, [{ title, content }]);
  return { projectId, chapterId: chapterId ?? '', editorIds: ids };
}

/** Puts the caret at the end of the chapter's second block (the first is the title heading). */
async function caretInParagraph(page: Page): Promise<void> {
  await editorText(page).locator('p').first().click();
  await page.keyboard.press('End');
}

/** The chapter's text as the page shows it, without the other writers' caret labels. */
const shownText = (page: Page) =>
  editorText(page).evaluate((root) => {
    const copy = root.cloneNode(true) as HTMLElement;
    copy.querySelectorAll('.coediting-caret').forEach((caret) => caret.remove());
    return copy.textContent ?? '';
  });

const storedText = async (owner: Writer, projectId: string) =>
  (await storedChapters(app.cloud, owner, projectId))[0]?.content ?? '';

const words = (prefix: string, count: number) =>
  Array.from({ length: count }, (_, i) => `${prefix}${i}`).join(' ');

describe('a chapter written by several writers at once', () => {
  it('merges three writers typing into one paragraph, shows each the others live, and stores every word', async () => {
    const [ana, bruno, cora] = [newWriter(), newWriter(), newWriter()];
    const { projectId } = await sharedProject(
      ana,
      [bruno, cora],
      'Harbour',
      '<h1>Harbour</h1><p>The boats came in.</p>',
    );
    // A reader follows along in a fourth browser.
    const dora = newWriter();
    const doraId = await createAccount(app.cloud, dora);
    await serviceClient(app.cloud)
      .from('project_members')
      .insert({ project_id: projectId, user_id: doraId, role: 'reader' })
      .throwOnError();
    const readerPage = await anotherBrowser();
    const pages = [app.page, await anotherBrowser(), await anotherBrowser()];
    const writers = [ana, bruno, cora];
    await Promise.all([
      ...pages.map((page, i) => signInAndOpen(page, writers[i]!, projectId)),
      (async () => {
        await freshStart(readerPage, app.baseUrl);
        await signInWith(readerPage, dora.username, dora.password);
        await waitForShell(readerPage);
        await readerPage.goto(`${app.baseUrl}/project/${projectId}`);
        await openCanvas(readerPage, false);
      })(),
    ]);
    await Promise.all(pages.map((page) => caretInParagraph(page)));

    // All three type at once into the same paragraph.
    const texts = [words(' ana', 12), words(' bruno', 12), words(' cora', 12)];
    await Promise.all(pages.map((page, i) => page.keyboard.type(texts[i]!, { delay: 15 })));

    // Each sees every writer's words, without reloading; so does the reader.
    for (const page of [...pages, readerPage]) {
      await expect
        .poll(
          async () => {
            const shown = await editorText(page).innerText();
            return texts.flatMap((t) => t.trim().split(' ')).filter((w) => !shown.includes(w));
          },
          { timeout: 10_000 },
        )
        .toEqual([]);
    }
    // The others' carets carry their names.
    await expect
      .poll(() => pages[0]!.locator('.coediting-caret-label').allInnerTexts(), {
        timeout: 10_000,
      })
      .toEqual(expect.arrayContaining([bruno.username, cora.username]));
    await screenshot(pages[0]!, 'coediting-three-writers');
    // The reader only reads: the writers see no caret of theirs.
    expect(await pages[0]!.locator('.coediting-caret-label').allInnerTexts()).not.toContain(
      dora.username,
    );
    expect(await editorText(readerPage).getAttribute('contenteditable')).toBe('false');

    // The stored chapter holds every word of each writer, once.
    await expect
      .poll(
        async () => {
          const stored = await storedText(ana, projectId);
          return texts.every((t) =>
            t
              .trim()
              .split(' ')
              .every((w) => stored.includes(w)),
          );
        },
        { timeout: 15_000 },
      )
      .toBe(true);
    const stored = await storedText(ana, projectId);
    expect(stored.split('The boats came in.')).toHaveLength(2);
    // Each word once: no writer's text was stored twice.
    for (const word of ['ana0', 'bruno5', 'cora11']) {
      expect(stored.split(word)).toHaveLength(2);
    }
    // Every window shows the same text.
    await expect
      .poll(
        async () =>
          new Set(await Promise.all([...pages, readerPage].map((page) => shownText(page)))).size,
        { timeout: 10_000 },
      )
      .toBe(1);
  });

  it('keeps the words typed offline and merges them when the connection returns', async () => {
    const [ana, bruno] = [newWriter(), newWriter()];
    const { projectId } = await sharedProject(
      ana,
      [bruno],
      'Lighthouse',
      '<h1>Lighthouse</h1><p>The lamp turned.</p>',
    );
    const brunoPage = await anotherBrowser();
    await signInAndOpen(app.page, ana, projectId);
    await signInAndOpen(brunoPage, bruno, projectId);
    await caretInParagraph(app.page);
    await caretInParagraph(brunoPage);

    await brunoPage.context().setOffline(true);
    await brunoPage.keyboard.type(' bruno typed this offline', { delay: 10 });
    await app.page.keyboard.type(' ana typed this online', { delay: 10 });
    await expect
      .poll(() => storedText(ana, projectId), { timeout: 10_000 })
      .toContain('ana typed this online');
    expect(await storedText(ana, projectId)).not.toContain('offline');

    await brunoPage.context().setOffline(false);
    await expect
      .poll(() => storedText(ana, projectId), { timeout: 30_000 })
      .toContain('bruno typed this offline');
    expect(await storedText(ana, projectId)).toContain('ana typed this online');
    await expect
      .poll(() => editorText(app.page).innerText(), { timeout: 10_000 })
      .toContain('bruno typed this offline');
  });

  it('sends words typed just before the window closed at the next start', async () => {
    const ana = newWriter();
    await createAccount(app.cloud, ana);
    const projectId = await createProject(app.cloud, ana, 'Quick Close');
    await addChapters(app.cloud, ana, projectId, [
      { title: 'Quick Close', content: '<h1>Quick Close</h1><p>Start.</p>' },
    ]);
    const browser = await launchChromium();
    browsers.push(browser);
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await signInAndOpen(page, ana, projectId);
    await caretInParagraph(page);
    // The first key goes through, so the shared document is stored.
    await page.keyboard.type(' the last words', { delay: 5 });
    await page.waitForTimeout(100);
    await page.close({ runBeforeUnload: false });

    const again = await browser.context.newPage();
    await again.goto(`${app.baseUrl}/project/${projectId}`);
    await openCanvas(again);
    await expect
      .poll(() => storedText(ana, projectId), { timeout: 15_000 })
      .toContain('the last words');
    expect(await editorText(again).innerText()).toContain('the last words');
  });

  it('stops a writer made reader mid-sentence, keeps their unsaved words on the page and says so', async () => {
    const [ana, bruno] = [newWriter(), newWriter()];
    const { projectId, editorIds } = await sharedProject(
      ana,
      [bruno],
      'Demotion',
      '<h1>Demotion</h1><p>Before.</p>',
    );
    const brunoPage = await anotherBrowser();
    await signInAndOpen(brunoPage, bruno, projectId);
    await caretInParagraph(brunoPage);
    await brunoPage.keyboard.type(' stored words', { delay: 10 });
    await expect
      .poll(() => storedText(ana, projectId), { timeout: 10_000 })
      .toContain('stored words');

    // The owner makes Bruno a reader while he goes on typing, cut off from
    // the cloud so the refusal meets words the cloud never saw.
    await brunoPage.context().setOffline(true);
    await brunoPage.keyboard.type(' late words', { delay: 10 });
    await serviceClient(app.cloud)
      .from('project_members')
      .update({ role: 'reader' })
      .eq('project_id', projectId)
      .eq('user_id', editorIds[0]!)
      .throwOnError();
    await brunoPage.context().setOffline(false);

    expect(await noticeMessage(brunoPage)).toBe(
      'Your last words were not saved: you can copy them',
    );
    await brunoPage.locator('[data-testid="writing-canvas"][data-editable="false"]').waitFor();
    expect(await editorText(brunoPage).innerText()).toContain('late words');
    expect(await storedText(ana, projectId)).not.toContain('late words');
  });

  it.each([
    ['by its organiser', 'organiser'],
    ['by its end date', 'clock'],
  ] as const)(
    'stops input the moment the event ends %s, and neither loses nor counts what was typed',
    async (_how, endedBy) => {
      const [organiser, writer] = [newWriter(), newWriter()];
      const organiserId = await createAccount(app.cloud, organiser);
      const writerId = await createAccount(app.cloud, writer);
      const service = serviceClient(app.cloud);
      // Ends by the clock 12 s from now, or when the organiser says so.
      const endsAt = new Date(Date.now() + (endedBy === 'clock' ? 12_000 : 3_600_000));
      const event = await service
        .from('events')
        .insert({
          name: `Sprint ${endedBy}`,
          creator_id: organiserId,
          end_date: endsAt.toISOString(),
        })
        .select('id')
        .single()
        .throwOnError();
      const eventId = (event.data as { id: string }).id;
      const project = await service
        .from('projects')
        .insert({ title: 'Sprint', user_id: writerId, event_id: eventId })
        .select('id')
        .single()
        .throwOnError();
      const projectId = (project.data as { id: string }).id;
      await service
        .from('chapters')
        .insert({
          project_id: projectId,
          user_id: writerId,
          title: 'Sprint',
          content: '<h1>Sprint</h1><p>Go.</p>',
        })
        .throwOnError();

      const page = await anotherBrowser();
      await signInAndOpen(page, writer, projectId);
      await caretInParagraph(page);
      await page.keyboard.type(' before the end', { delay: 20 });
      await expect
        .poll(() => storedText(writer, projectId), { timeout: 10_000 })
        .toContain('before the end');

      if (endedBy === 'organiser') {
        await service
          .from('events')
          .update({ status: 'finished' })
          .eq('id', eventId)
          .throwOnError();
      }
      // The page turns read-only with the banner, without a reload.
      await page
        .locator('[data-testid="writing-canvas"][data-editable="false"]')
        .waitFor({ timeout: 20_000 });
      await page.getByText('This event has ended', { exact: false }).waitFor();
      await page.keyboard.type(' after the end', { delay: 20 });
      expect(await shownText(page)).not.toContain('after the end');
      expect(await shownText(page)).toContain('before the end');

      // What was stored is what counts: the words before the end, once.
      const counted = async () => {
        const tallies = await service
          .from('writing_sessions')
          .select('words_added')
          .eq('project_id', projectId)
          .eq('user_id', writerId);
        return ((tallies.data ?? []) as { words_added: number }[]).reduce(
          (sum, row) => sum + row.words_added,
          0,
        );
      };
      await expect.poll(counted, { timeout: 15_000 }).toBe(3);
      expect(await storedText(writer, projectId)).toContain('before the end');
    },
  );
});
