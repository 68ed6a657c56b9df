/**
 * The dashboard against a real cloud: creating, editing and deleting projects
 * with their covers, the "last edited" order, projects shared with the writer,
 * a project address that is not the writer's, and screenshots of the screen
 * with 0, 1 and 12 projects in both languages.
 */
import { mkdir } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Locator, Page } from 'playwright-core';
import { ARTIFACTS, startApp, type App, screenshot } from './support/app';
import { paintCover } from './support/covers';
import { serviceClient, storedObjectExists } from './support/service';
import {
  createAccount,
  createProject,
  expectPath,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';

let app: App;
beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

type Language = 'en' | 'es';

/** Signs a new account in on the dashboard, the welcome dismissed; gives the account id. */
async function signedIn(writer: Writer, language: Language = 'en'): Promise<string> {
  const { page, baseUrl, cloud } = app;
  const id = await createAccount(cloud, writer);
  await freshStart(page, baseUrl);
  if (language !== 'en') {
    await page.evaluate((l) => window.localStorage.setItem('nerith_language', l), language);
    await page.reload();
    await page.getByTestId('sign-in-book').waitFor();
  }
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('dialog').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
  await page.getByTestId('dashboard').waitFor();
  return id;
}

const section = (page: Page, name: 'owned' | 'shared') =>
  page.locator(`[data-testid="dashboard"] [data-section="${name}"]`);
const card = (page: Page, projectId: string) =>
  page.locator(`.project-card[data-project-id="${projectId}"]`);

/** The project ids of a carousel, in the order it shows them. */
function cardOrder(page: Page, name: 'owned' | 'shared'): Promise<string[]> {
  return section(page, name)
    .locator('.project-card[data-project-id]')
    .evaluateAll((cards) => cards.map((c) => c.getAttribute('data-project-id') ?? ''));
}

/** The next alert's text; the alert is accepted. */
function nextAlert(page: Page): Promise<string> {
  return new Promise((resolve) => {
    page.once('dialog', (dialog) => {
      resolve(dialog.message());
      void dialog.accept();
    });
  });
}

async function isCentred(target: Locator): Promise<boolean> {
  return target.evaluate((el) => {
    const slide = el.closest('.swiper-slide');
    const strip = el.closest('.swiper');
    if (!slide || !strip || !slide.classList.contains('swiper-slide-active')) return false;
    const a = slide.getBoundingClientRect();
    const b = strip.getBoundingClientRect();
    // Settled: the card's middle sits on the strip's middle.
    return Math.abs(a.left + a.width / 2 - (b.left + b.width / 2)) < 2;
  });
}

/** Clicks where the card is drawn, as a writer aims at a turned side card. */
async function clickDrawnCard(page: Page, target: Locator): Promise<void> {
  await target
    .locator('xpath=ancestor::div[contains(@class,"swiper")][1]')
    .scrollIntoViewIfNeeded();
  const box = await target.evaluate((el) => {
    const r = (el.closest('.swiper-slide') ?? el).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await page.mouse.click(box.x, box.y);
}

/** Brings a card to the middle of its carousel with one click on it. */
async function centre(page: Page, target: Locator): Promise<void> {
  if (await isCentred(target)) return;
  await clickDrawnCard(page, target);
  await expect.poll(() => isCentred(target)).toBe(true);
}

/** Sets a range input the way dragging its thumb would. */
async function setRange(input: Locator, value: number): Promise<void> {
  await input.evaluate((el, v) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
    setter?.call(el, String(v));
    el.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

async function projectRow(cloud: App['cloud'], projectId: string) {
  const { data, error } = await serviceClient(cloud)
    .from('projects')
    .select('title, description, genre, cover_url, cover_position')
    .eq('id', projectId)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data as {
    title: string;
    description: string | null;
    genre: string | null;
    cover_url: string | null;
    cover_position: number | null;
  } | null;
}

/** The object path of a public cover address. */
function coverPath(address: string): string {
  const marker = '/storage/v1/object/public/covers/';
  expect(address).toContain(marker);
  return decodeURIComponent(address.slice(address.indexOf(marker) + marker.length));
}

describe('the dashboard', () => {
  it('creates a project with its cover, sorts by last edit, replaces the cover and deletes it with its file', async () => {
    const { page, cloud } = app;
    const writer = newWriter();
    await signedIn(writer);

    // No projects: only the create slot, and the hint that nothing is shared.
    await section(page, 'owned').locator('.project-card--create').waitFor();
    expect(await cardOrder(page, 'owned')).toEqual([]);
    await section(page, 'shared')
      .getByText('You have not been invited to any collaborative projects yet.')
      .waitFor();

    await page.locator('.project-card--create').click();
    const dialog = page.getByTestId('project-dialog');
    await dialog.getByRole('heading', { name: 'Create new project' }).waitFor();

    // A file that is not a picture is refused before anything is uploaded.
    let alert = nextAlert(page);
    await dialog.locator('input[name="cover"]').setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('not a picture'),
    });
    expect(await alert).toBe('The cover must be an image file (PNG, JPEG, WebP or GIF).');
    expect(await dialog.locator('.project-dialog-preview').count()).toBe(0);

    // A title of blanks passes the field's own check but is still no title.
    await dialog.locator('input[name="title"]').fill('   ');
    alert = nextAlert(page);
    await dialog.getByRole('button', { name: 'Create project' }).click();
    expect(await alert).toBe('Project title is required.');

    await dialog.locator('input[name="title"]').fill('The Glass Orchard');
    await dialog.locator('textarea[name="description"]').fill('Two sisters and a winter harvest.');
    await dialog.locator('input[name="genre"]').fill('Fantasy');
    await dialog.locator('input[name="cover"]').setInputFiles({
      name: 'Mi Portada Ñandú.PNG',
      mimeType: 'image/png',
      buffer: await paintCover(page, 200),
    });
    await dialog.locator('.project-dialog-preview').waitFor();
    await setRange(dialog.locator('input[name="cover_position"]'), 30);
    await dialog.getByRole('button', { name: 'Create project' }).click();

    // A new project opens at once, in place of the dashboard in the history.
    await page.waitForURL(/\/project\/[^/]+$/);
    const first = new URL(page.url()).pathname.split('/')[2] ?? '';
    await page.locator(`.project-workspace-root[data-project-id="${first}"]`).waitFor();
    const created = await projectRow(cloud, first);
    expect(created).toMatchObject({
      title: 'The Glass Orchard',
      description: 'Two sisters and a winter harvest.',
      genre: 'Fantasy',
      cover_position: 30,
    });
    const firstCover = created?.cover_url ?? '';
    expect(coverPath(firstCover)).toMatch(/^\d{13}-mi-portada-nandu\.PNG$/);
    expect(await storedObjectExists(cloud, 'covers', coverPath(firstCover))).toBe(true);

    await page.getByRole('button', { name: 'Dashboard' }).click();
    await card(page, first).waitFor();
    expect(await card(page, first).locator('img.project-card-cover').getAttribute('src')).toBe(
      firstCover,
    );
    expect(await card(page, first).locator('.project-card-title').textContent()).toBe(
      'The Glass Orchard',
    );

    // A later project comes first by creation, and by last edit while the
    // first one is not touched.
    const second = await createProject(cloud, writer, 'Second Harbour');
    await page.reload();
    await card(page, second).waitFor();
    expect(await cardOrder(page, 'owned')).toEqual([second, first]);
    await page.getByRole('button', { name: 'Sort projects' }).click();
    await page.getByRole('menuitemradio', { name: 'By last edited' }).click();
    expect(await page.evaluate(() => localStorage.getItem('nerith_dashboard_owned_sort'))).toBe(
      'updated_at',
    );
    expect(await cardOrder(page, 'owned')).toEqual([second, first]);

    // Editing the first project with a new cover moves it to the front and
    // removes the old cover file once the row points at the new one.
    await centre(page, card(page, first));
    await card(page, first).getByRole('button', { name: 'Project options' }).click();
    await card(page, first).getByRole('menuitem', { name: 'Edit' }).click();
    await dialog.getByRole('heading', { name: 'Edit project' }).waitFor();
    expect(await dialog.locator('input[name="title"]').inputValue()).toBe('The Glass Orchard');
    await dialog.locator('input[name="title"]').fill('The Glass Orchard, Revised');
    await dialog.locator('input[name="cover"]').setInputFiles({
      name: 'orchard.png',
      mimeType: 'image/png',
      buffer: await paintCover(page, 20),
    });
    await dialog.getByRole('button', { name: 'Save changes' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => cardOrder(page, 'owned')).toEqual([first, second]);
    const edited = await projectRow(cloud, first);
    expect(edited?.title).toBe('The Glass Orchard, Revised');
    const newCover = edited?.cover_url ?? '';
    expect(coverPath(newCover)).toMatch(/^\d{13}-orchard\.png$/);
    expect(await storedObjectExists(cloud, 'covers', coverPath(newCover))).toBe(true);
    expect(await storedObjectExists(cloud, 'covers', coverPath(firstCover))).toBe(false);

    // The order is a kept choice.
    await page.reload();
    await card(page, second).waitFor();
    expect(await cardOrder(page, 'owned')).toEqual([first, second]);

    // Deleting asks first, then removes the row and its cover file.
    await centre(page, card(page, first));
    await card(page, first).getByRole('button', { name: 'Project options' }).click();
    await card(page, first).getByRole('menuitem', { name: 'Delete' }).click();
    const confirm = page.getByRole('dialog', { name: 'Delete project' });
    await confirm
      .getByText('Are you sure you want to delete this project? This action cannot be undone.')
      .waitFor();
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await card(page, first).waitFor({ state: 'detached' });
    expect(await cardOrder(page, 'owned')).toEqual([second]);
    expect(await projectRow(cloud, first)).toBeNull();
    expect(await storedObjectExists(cloud, 'covers', coverPath(newCover))).toBe(false);
  });

  it('sends a writer who opens another writer’s project address back home, and the cloud gives them nothing', async () => {
    const { page, baseUrl, cloud } = app;
    const owner = newWriter();
    await createAccount(cloud, owner);
    const projectId = await createProject(cloud, owner, 'Private Letters');
    const stranger = newWriter();
    await signedIn(stranger);

    const answers: Promise<unknown>[] = [];
    const watch = (response: import('playwright-core').Response) => {
      const url = decodeURIComponent(response.url());
      if (url.includes('/rest/v1/projects') && url.includes(`id=eq.${projectId}`))
        answers.push(response.json().catch(() => null));
    };
    page.on('response', watch);
    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.getByTestId('dashboard').waitFor();
    expectPath(page, '/');
    page.off('response', watch);
    expect(await page.getByText('Private Letters').count()).toBe(0);

    // The screen did ask, and every answer held no row.
    expect(answers.length).toBeGreaterThan(0);
    for (const body of await Promise.all(answers)) {
      expect(Array.isArray(body) ? body : body === null ? [] : [body]).toEqual([]);
    }
    const client = await signedInClient(cloud, stranger);
    const read = await client.from('projects').select('id').eq('id', projectId);
    expect(read.data).toEqual([]);
    const write = await client
      .from('projects')
      .update({ title: 'Mine now' })
      .eq('id', projectId)
      .select('id');
    expect(write.data ?? []).toEqual([]);
    expect((await projectRow(cloud, projectId))?.title).toBe('Private Letters');
  });

  it('lists projects shared with the writer with their owner and role, unless the writer hides them', async () => {
    const { page, cloud } = app;
    const owner = newWriter();
    await createAccount(cloud, owner);
    const atlas = await createProject(cloud, owner, 'Shared Atlas');
    const saga = await createProject(cloud, owner, 'Co-written Saga');
    const reader = newWriter();
    const readerId = await createAccount(cloud, reader);
    const service = serviceClient(cloud);
    const shared = await service.from('project_members').insert([
      { project_id: atlas, user_id: readerId, role: 'reader' },
      // Roles are read in any letter case.
      { project_id: saga, user_id: readerId, role: 'EDITOR' },
    ]);
    expect(shared.error).toBeNull();

    await signInAgain(reader);
    await card(page, atlas).waitFor();
    expect(await cardOrder(page, 'shared')).toEqual([saga, atlas]);
    expect(await cardOrder(page, 'owned')).toEqual([]);
    expect(await card(page, atlas).locator('.project-role-pill').textContent()).toBe('Reader');
    expect(await card(page, saga).locator('.project-role-pill').textContent()).toBe('Editor');
    expect(await card(page, atlas).locator('.project-owner-name').textContent()).toBe(
      owner.username,
    );
    // Shared cards are not the reader's to edit or delete.
    expect(await card(page, atlas).getByRole('button', { name: 'Project options' }).count()).toBe(
      0,
    );

    await section(page, 'shared').locator('.swiper').scrollIntoViewIfNeeded();
    await screenshot(page, 'dashboard-shared-en');

    // The centred shared card opens the project.
    await centre(page, card(page, atlas));
    await clickDrawnCard(page, card(page, atlas));
    await page.locator(`.project-workspace-root[data-project-id="${atlas}"]`).waitFor();
    await page.getByRole('button', { name: 'Dashboard' }).click();
    await card(page, atlas).waitFor();

    // The switcher brings the shared section to the middle and marks it, and
    // keeps it marked all the way there: the scroll passes through positions
    // where Projects is still nearer the middle.
    const switcher = page.getByRole('navigation', { name: 'Dashboard sections' });
    const sharedButton = switcher.getByRole('button', { name: 'Shared projects' });
    await sharedButton.evaluate((button) => {
      const seen: string[] = [];
      (window as unknown as { sharedPressed: string[] }).sharedPressed = seen;
      new MutationObserver(() => seen.push(button.getAttribute('aria-pressed') ?? '')).observe(
        button,
        { attributes: true, attributeFilter: ['aria-pressed'] },
      );
    });
    await sharedButton.click();
    await expect
      .poll(() =>
        section(page, 'shared').evaluate((el) => {
          const area = el.closest('.dashboard-scroll');
          if (!area) return Infinity;
          const a = area.getBoundingClientRect();
          const b = el.getBoundingClientRect();
          // Centred, raised by 50 px, within what the scroll area can reach.
          const wanted = Math.min(
            area.scrollHeight - area.clientHeight,
            area.scrollTop + (b.top + b.height / 2) - (a.top + a.height / 2) + 50,
          );
          return Math.abs(area.scrollTop - wanted);
        }),
      )
      .toBeLessThan(2);
    // Settled: one more frame, so a late scroll event has had its say.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 100))));
    expect(await sharedButton.getAttribute('aria-pressed')).toBe('true');
    expect(
      await page.evaluate(() => (window as unknown as { sharedPressed: string[] }).sharedPressed),
    ).toEqual(['true']);
    // The section's heading and its centred card are in view, not under the switcher.
    const inView = await section(page, 'shared').evaluate((el) => {
      const area = el.closest('.dashboard-scroll')?.getBoundingClientRect();
      const bar = document.querySelector('.dashboard-switcher')?.getBoundingClientRect();
      const heading = el.querySelector('h2')?.getBoundingClientRect();
      const card = el.querySelector('.swiper-slide-active')?.getBoundingClientRect();
      if (!area || !bar || !heading || !card) return 'missing';
      const visible = (r: DOMRect) => r.top >= area.top && r.bottom <= bar.top;
      return { heading: visible(heading), card: visible(card) };
    });
    expect(inView).toEqual({ heading: true, card: true });
    await screenshot(page, 'dashboard-shared-switcher-en');
    await switcher.getByRole('button', { name: 'Projects', exact: true }).click();
    await expect
      .poll(() =>
        switcher
          .getByRole('button', { name: 'Projects', exact: true })
          .getAttribute('aria-pressed'),
      )
      .toBe('true');

    // The social menu switch hides the whole section.
    await page.evaluate(() =>
      localStorage.setItem(
        'nerith-social-menu-preferences',
        JSON.stringify({ state: { visibility: { dashboardSharedProjects: false } }, version: 1 }),
      ),
    );
    await page.reload();
    await section(page, 'owned').locator('.project-card--create').waitFor();
    expect(await section(page, 'shared').count()).toBe(0);
    expect(await page.getByRole('button', { name: 'Shared projects' }).count()).toBe(0);
  });
});

/** Signs an existing account in on a fresh page. */
async function signInAgain(writer: Writer): Promise<void> {
  const { page, baseUrl } = app;
  await freshStart(page, baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('dialog').waitFor();
  await page.keyboard.press('Escape');
  await page.getByRole('dialog').waitFor({ state: 'detached' });
}

/** A project with an optional cover and chapters, made through the owner's own client. */
async function seedProject(
  client: SupabaseClient,
  ownerId: string,
  project: { title: string; genre?: string; description?: string; cover?: Buffer; words?: number },
): Promise<string> {
  let coverUrl: string | null = null;
  if (project.cover) {
    const name = `${Date.now()}-${project.title.toLowerCase().replace(/[^a-z0-9]+/g, '-')}.png`;
    const up = await client.storage
      .from('covers')
      .upload(name, project.cover, { contentType: 'image/png' });
    if (up.error) throw new Error(`cover upload failed: ${up.error.message}`);
    coverUrl = client.storage.from('covers').getPublicUrl(name).data.publicUrl;
  }
  const { data, error } = await client
    .from('projects')
    .insert({
      title: project.title,
      genre: project.genre ?? null,
      description: project.description ?? null,
      cover_url: coverUrl,
      cover_position: 50,
      user_id: ownerId,
    })
    .select('id')
    .single();
  if (error) throw new Error(`project insert failed: ${error.message}`);
  const id = String((data as { id: unknown }).id);
  if (project.words) {
    const text = Array.from({ length: project.words }, (_, i) => `word${i}`).join(' ');
    const chapter = await client
      .from('chapters')
      .insert({ project_id: id, title: 'One', content: `<p>${text}</p>`, order_index: 0 });
    if (chapter.error) throw new Error(`chapter insert failed: ${chapter.error.message}`);
  }
  return id;
}

const SHELF: {
  title: string;
  genre?: string;
  description?: string;
  hue?: number;
  words?: number;
}[] = [
  { title: 'The Lantern Keeper', genre: 'Fantasy', hue: 30, words: 1234 },
  { title: 'Salt and Iron', genre: 'Historical', hue: 190 },
  { title: 'Notes from the Quiet Floor' },
  { title: 'A Map of Small Hours', genre: 'Literary', hue: 280, words: 87 },
  { title: 'Orbit of Ash', genre: 'Science fiction', hue: 10 },
  { title: 'The Ninth Bell', genre: 'Mystery' },
  { title: 'Winter Orchard', hue: 140, words: 5020 },
  { title: 'Paper Rivers', genre: 'Young adult', hue: 220 },
  { title: 'The Cartographer’s Daughter', genre: 'Adventure' },
  { title: 'Hollow Crown', genre: 'Fantasy', hue: 330 },
  { title: 'Glasshouse', genre: 'Thriller', hue: 60 },
];

describe.each(['en', 'es'] as const)('dashboard screenshots in %s', (language) => {
  it('with 0, 1 and 12 projects', async () => {
    const { page, cloud } = app;
    const writer = newWriter();
    const ownerId = await signedIn(writer, language);
    const client = await signedInClient(cloud, writer);

    await section(page, 'owned').locator('.project-card--create').waitFor();
    await screenshot(page, `dashboard-0-${language}`);

    const lonely = await seedProject(client, ownerId, {
      title: language === 'en' ? 'The Salt Road' : 'El camino de la sal',
      genre: language === 'en' ? 'Fantasy' : 'Fantasía',
      description:
        language === 'en'
          ? 'A caravan, a missing map and a desert that remembers.'
          : 'Una caravana, un mapa perdido y un desierto que recuerda.',
      cover: await paintCover(page, 35),
      words: 12480,
    });
    await page.reload();
    await card(page, lonely).waitFor();
    await centre(page, card(page, lonely));
    await card(page, lonely).hover();
    await expect
      .poll(() => card(page, lonely).locator('.project-card-meta').textContent())
      .toBe(language === 'en' ? 'Fantasy · 12,480 words' : 'Fantasía · 12.480 palabras');
    await screenshot(page, `dashboard-1-${language}`);

    await card(page, lonely)
      .getByRole('button', { name: /Project options|Opciones del proyecto/ })
      .click();
    await card(page, lonely)
      .getByRole('menuitem', { name: /^(Edit|Editar)$/ })
      .click();
    await page.getByTestId('project-dialog').locator('.project-dialog-preview').waitFor();
    await page
      .locator('.project-dialog-preview')
      .evaluate((img) => (img as HTMLImageElement).decode());
    await screenshot(page, `dashboard-edit-dialog-${language}`);
    await page.keyboard.press('Escape');
    await page.getByTestId('project-dialog').waitFor({ state: 'detached' });

    for (const entry of SHELF) {
      await seedProject(client, ownerId, {
        ...entry,
        cover: entry.hue === undefined ? undefined : await paintCover(page, entry.hue),
      });
    }
    await page.reload();
    await expect.poll(async () => (await cardOrder(page, 'owned')).length).toBe(12);
    await page.mouse.move(5, 400);
    await screenshot(page, `dashboard-12-${language}`);

    await page.locator('.dashboard-sort-button').click();
    await page.getByRole('menu').waitFor();
    await screenshot(page, `dashboard-sort-menu-${language}`);
    await page.keyboard.press('Escape');
    await page.getByRole('menu').waitFor({ state: 'detached' });

    // The dark theme is the root's `dark` class; the cards must read on it too.
    await page.evaluate(() => document.documentElement.classList.add('dark'));
    await screenshot(page, `dashboard-12-dark-${language}`);
    await page.evaluate(() => document.documentElement.classList.remove('dark'));

    // The newest project is centred; the create slot waits beside it.
    expect(await isCentred(card(page, (await cardOrder(page, 'owned'))[0] ?? ''))).toBe(true);
    const create = page.locator('.project-card--create');
    await centre(page, create);
    await create.press('Enter');
    await page.getByTestId('project-dialog').waitFor();
    await screenshot(page, `dashboard-dialog-${language}`);
    await page.keyboard.press('Escape');
  });
});
