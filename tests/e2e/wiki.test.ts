/**
 * The world wiki end to end: a character made with a picture and a crop, found
 * by search, edited, given a new picture and deleted, each step checked in
 * the cloud; unsaved edits are not left without asking; a reader sees entries
 * without any edit control and cannot write from their session; a category of
 * 2,000 entries opens, scrolls and filters; and every category's view and
 * edit modes are pictured in both languages.
 */
import { mkdir } from 'node:fs/promises';
import { randomUUID } from 'node:crypto';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ARTIFACTS, screenshot, startApp, type App } from './support/app';
import { paintCover } from './support/covers';
import { serviceClient, storedObjectExists } from './support/service';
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

let app: App;
let service: SupabaseClient;
let owner: Writer;
let ownerId: string;
let reader: Writer;
let projectId: string;
/** Every blocking alert the page raised, in order. */
const alerts: string[] = [];

beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
  service = serviceClient(app.cloud);
  owner = newWriter();
  reader = newWriter();
  ownerId = await createAccount(app.cloud, owner);
  const readerId = await createAccount(app.cloud, reader);
  projectId = await createProject(app.cloud, owner, 'World of Ash');
  const shared = await service
    .from('project_members')
    .insert({ project_id: projectId, user_id: readerId, role: 'viewer' });
  if (shared.error) throw new Error(shared.error.message);
  app.page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  await signInAndOpenWiki(app.page, owner);
}, 120_000);

afterAll(async () => {
  await app?.stop();
});

async function signInAndOpenWiki(page: Page, writer: Writer, project = projectId) {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await openWiki(page, project);
}

async function openWiki(page: Page, project: string) {
  await page.goto(`${app.baseUrl}/project/${project}`);
  await page.locator('[data-tab="wiki"]').click();
  await page.locator('[data-tab-panel="wiki"]').waitFor();
}

const wiki = (page: Page) => page.locator('[data-tab-panel="wiki"]');
const detailTitle = (page: Page) => wiki(page).locator('.wiki-detail-title');
const rows = (page: Page) => wiki(page).locator('.wiki-list-row');
const field = (page: Page, column: string) => wiki(page).locator(`[data-column="${column}"]`);
const button = (page: Page, name: string) => wiki(page).getByRole('button', { name, exact: true });

async function storedCharacters() {
  const { data, error } = await service
    .from('wiki_characters')
    .select('id, name, role, image_url, image_pos_x, image_shape, user_id')
    .eq('project_id', projectId);
  if (error) throw new Error(error.message);
  return data as {
    id: string;
    name: string;
    role: string | null;
    image_url: string | null;
    image_pos_x: number | string;
    image_shape: string;
    user_id: string;
  }[];
}

const objectPath = (address: string) =>
  address.split('/storage/v1/object/public/wiki_assets/')[1] ?? '';

async function choosePicture(page: Page, hue: number, name: string) {
  const png = await paintCover(page, hue);
  await wiki(page)
    .locator('input[type="file"]')
    .setInputFiles({ name, mimeType: 'image/png', buffer: png });
}

describe('a writer keeps a character', () => {
  it('creates, finds, edits, re-pictures and deletes it, with the cloud following each step', async () => {
    const { page, cloud } = app;
    await button(page, 'Add character').click();
    await field(page, 'name').fill('Aelin');
    await field(page, 'role').fill('Heir');
    await choosePicture(page, 20, 'first.png');
    await wiki(page).locator('input[type="range"]').fill('30');
    await wiki(page).getByRole('radio', { name: 'Round' }).click();
    await button(page, 'Save').click();
    await expect.poll(() => detailTitle(page).textContent()).toBe('Aelin');
    await button(page, 'Edit').waitFor();

    const [made] = await storedCharacters();
    expect(made).toMatchObject({
      name: 'Aelin',
      role: 'Heir',
      image_shape: 'round',
      user_id: ownerId,
    });
    expect(Number(made!.image_pos_x)).toBe(30);
    const firstPicture = objectPath(made!.image_url ?? '');
    expect(firstPicture).toMatch(
      new RegExp(`^characters/${projectId}/${made!.id}-main-\\d+\\.png$`),
    );
    expect(await storedObjectExists(cloud, 'wiki_assets', firstPicture)).toBe(true);

    const search = wiki(page).getByRole('searchbox');
    await search.fill('  AEL ');
    await expect.poll(() => rows(page).count()).toBe(1);
    await search.fill('nobody');
    await wiki(page).getByText('You haven’t created any characters yet.').waitFor();
    await search.fill('');

    await button(page, 'Edit').click();
    await field(page, 'role').fill('Queen of Terrasen');
    await field(page, 'personality').fill('Stubborn.\nLoyal.');
    await choosePicture(page, 200, 'second.PNG');
    await button(page, 'Save').click();
    await button(page, 'Edit').waitFor();
    await wiki(page).getByText('Queen of Terrasen').first().waitFor();
    const [edited] = await storedCharacters();
    expect(edited).toMatchObject({ id: made!.id, role: 'Queen of Terrasen' });
    const secondPicture = objectPath(edited!.image_url ?? '');
    expect(secondPicture).not.toBe(firstPicture);
    expect(await storedObjectExists(cloud, 'wiki_assets', secondPicture)).toBe(true);
    await expect.poll(() => storedObjectExists(cloud, 'wiki_assets', firstPicture)).toBe(false);

    await button(page, 'Delete').click();
    const confirm = page.getByRole('dialog');
    expect(await confirm.locator('.modal-title').textContent()).toBe('Delete character');
    await confirm.getByRole('button', { name: 'Delete' }).click();
    await wiki(page).getByText('Creating a character means shaping their humanity.').waitFor();
    expect(await storedCharacters()).toEqual([]);
    await expect.poll(() => storedObjectExists(cloud, 'wiki_assets', secondPicture)).toBe(false);
  });

  it('refuses a file that is not a picture and keeps what was typed', async () => {
    const { page } = app;
    await button(page, 'Add character').click();
    await field(page, 'name').fill('Manon');
    await wiki(page)
      .locator('input[type="file"]')
      .setInputFiles({ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hi') });
    await expect.poll(() => alerts.at(-1)).toContain('not a picture');
    expect(await field(page, 'name').inputValue()).toBe('Manon');
    await button(page, 'Cancel').click();
  });

  it('asks before leaving unsaved edits, and keeps them when told to', async () => {
    const { page } = app;
    await button(page, 'Add character').click();
    await field(page, 'name').fill('Dorian');
    await wiki(page).locator('[data-category="flora"]').first().click();
    const ask = page.getByRole('dialog');
    expect(await ask.locator('.modal-title').textContent()).toBe('Unsaved changes');
    await ask.getByRole('button', { name: 'Keep editing' }).click();
    expect(await field(page, 'name').inputValue()).toBe('Dorian');
    await wiki(page).locator('.wiki-category-rail [data-category="flora"]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Discard' }).click();
    await wiki(page).locator('.wiki-list-panel[data-category="flora"]').waitFor();
    await wiki(page).locator('.wiki-category-rail [data-category="personajes"]').click();
    await wiki(page).getByText('You haven’t created any characters yet.').waitFor();
    expect(await storedCharacters()).toEqual([]);
  });
});

describe('a large category', () => {
  it('opens 2,000 entries, keeps only the visible rows in the page, scrolls and filters', async () => {
    const { page } = app;
    const many = Array.from({ length: 2000 }, (_, i) => ({
      id: randomUUID(),
      project_id: projectId,
      user_id: ownerId,
      name: `Creature ${String(i).padStart(4, '0')}`,
      common_names: i % 2 === 0 ? 'even kind' : 'odd kind',
    }));
    for (let i = 0; i < many.length; i += 500) {
      const { error } = await service.from('wiki_bestiary').insert(many.slice(i, i + 500));
      if (error) throw new Error(error.message);
    }
    await wiki(page).locator('.wiki-category-rail [data-category="bestiario"]').click();
    await rows(page).first().waitFor();
    expect(await rows(page).count()).toBeLessThan(60);

    const list = wiki(page).locator('.wiki-list');
    // Rows are placed by their position in the list: the last one sits 1,999 rows down.
    const lowestRow = () =>
      rows(page).evaluateAll((found) =>
        Math.max(...found.map((r) => parseFloat((r as HTMLElement).style.top))),
      );
    await list.evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(lowestRow).toBe(1999 * 56);
    expect(await rows(page).count()).toBeLessThan(60);

    // Keystroke to paint, measured in the page: from each key's event to the
    // frame after the list has been filtered and drawn.
    const search = wiki(page).getByRole('searchbox');
    await search.evaluate((input) => {
      const seen: number[] = [];
      (window as unknown as { wikiKeyTimings: number[] }).wikiKeyTimings = seen;
      input.addEventListener('keydown', (event) => {
        const start = event.timeStamp;
        requestAnimationFrame(() => setTimeout(() => seen.push(performance.now() - start), 0));
      });
    });
    await search.click();
    await page.keyboard.type('199');
    const timings = await page
      .waitForFunction(() => {
        const seen = (window as unknown as { wikiKeyTimings: number[] }).wikiKeyTimings;
        return seen.length === 3 ? seen : null;
      })
      .then((handle) => handle.jsonValue() as Promise<number[]>);
    // Rows saved in one request share their creation time, so their order is the database's.
    const titles = () =>
      wiki(page)
        .locator('.wiki-list-row-title')
        .allTextContents()
        .then((all) => all.sort());
    await expect
      .poll(titles)
      .toEqual(
        ['0199', '1199', ...Array.from({ length: 10 }, (_, i) => `199${i}`)].map(
          (n) => `Creature ${n}`,
        ),
      );
    console.log(
      `[wiki] 2,000 creatures: keystroke to paint ${timings.map((ms) => ms.toFixed(1)).join(', ')} ms`,
    );
    await wiki(page).getByRole('searchbox').fill('');
    await service.from('wiki_bestiary').delete().eq('project_id', projectId);
  });
});

/** One filled entry per category, so each view and edit shows its fields. */
async function seedEveryCategory(): Promise<Record<string, string>> {
  const png = await paintCover(app.page, 140);
  const path = `characters/${projectId}/${randomUUID()}-main-1.png`;
  const put = await service.storage
    .from('wiki_assets')
    .upload(path, png, { contentType: 'image/png' });
  if (put.error) throw new Error(put.error.message);
  const picture = service.storage.from('wiki_assets').getPublicUrl(path).data.publicUrl;
  const long = 'A paragraph written for the picture.\nWith a second line.';
  const rowsByTable: Record<string, Record<string, unknown>> = {
    wiki_characters: {
      name: 'Celaena',
      role: 'Assassin',
      age: '18',
      epithets: 'The Blade',
      lineage: 'Galathynius',
      image_url: picture,
      image_shape: 'round',
      image_pos_x: 25,
      appearance: long,
      flaw: long,
    },
    wiki_locations: {
      name: 'Rifthold',
      type: 'Capital',
      etymology: 'From the rift',
      image_url: picture,
      image_pos_y: 60,
      vibe: long,
      secrets: long,
    },
    power_systems: {
      name: 'Wyrdmarks',
      type: 'Runes',
      classification: 'Hard',
      power_scale: 'Vast',
      fuel: 'Blood',
      description: long,
      cost: long,
    },
    wiki_factions: {
      name: 'The Thirteen',
      aliases: 'Blackbeaks',
      sigil_colors: 'Black and red',
      motto: 'Onward',
      public_objective: long,
    },
    wiki_bestiary: {
      name: 'Draco ironteethus',
      common_names: 'Wyvern',
      habitat: long,
      drops: long,
      image_url: picture,
    },
    wiki_flora: {
      name: 'Kingsfoil',
      appearance: 'Broad green leaves',
      properties: long,
      image_url: picture,
    },
    wiki_artifacts: {
      name: 'Goldryn',
      aliases: 'The Flame Sword',
      origin: 'Mala',
      powers: long,
      image_url: picture,
    },
    wiki_free_notes: { title: 'Loose thread', content: long },
  };
  const ids: Record<string, string> = {};
  for (const [table, row] of Object.entries(rowsByTable)) {
    const id = randomUUID();
    const { error } = await service.from(table).insert({ id, project_id: projectId, ...row });
    if (error) throw new Error(`${table}: ${error.message}`);
    ids[table] = id;
  }
  // The board links the character to the location and to a loose idea.
  const card = (id: string, type: string, data: Record<string, unknown>) => ({
    id,
    type,
    position: { x: 0, y: 0 },
    data,
  });
  const board = await service.from('blueprint_canvas').insert({
    project_id: projectId,
    nodes: [
      card('n1', 'characterNode', {
        wikiId: ids.wiki_characters,
        kind: 'character',
        label: 'Celaena',
      }),
      card('n2', 'locationNode', {
        wikiId: ids.wiki_locations,
        kind: 'location',
        label: 'Rifthold',
      }),
      card('n3', 'default', { label: 'Betrayal', kind: 'idea' }),
    ],
    edges: [
      { id: 'e1', source: 'n1', target: 'n2', label: 'hunts in' },
      { id: 'e2', source: 'n3', target: 'n1' },
    ],
  });
  if (board.error) throw new Error(board.error.message);
  return ids;
}

const CATEGORIES = [
  'personajes',
  'localizaciones',
  'poder',
  'facciones',
  'bestiario',
  'flora',
  'objetos_legendarios',
  'notas',
] as const;

async function lookIn(page: Page, language: 'en' | 'es') {
  await service.from('user_profiles').update({ app_language: language }).eq('user_id', ownerId);
  await page.evaluate((l) => localStorage.setItem('nerith_language', l), language);
  await page.reload();
  await waitForShell(page);
  await page.locator('[data-tab="wiki"]').click();
  await wiki(page).waitFor();
}

describe('every category', () => {
  it('is pictured in view and edit modes, in English and Spanish', async () => {
    const { page } = app;
    await seedEveryCategory();
    for (const language of ['en', 'es'] as const) {
      await lookIn(page, language);
      for (const category of CATEGORIES) {
        await wiki(page).locator(`.wiki-category-rail [data-category="${category}"]`).click();
        await wiki(page).locator(`.wiki-list-panel[data-category="${category}"]`).waitFor();
        await rows(page).first().click();
        await wiki(page).locator('.wiki-entry-scroll').waitFor();
        await wiki(page).locator('.wiki-actions .wiki-button').first().click();
        await wiki(page).locator('.wiki-actions .wiki-button--primary').waitFor();
        await screenshot(page, `wiki-${category}-edit-${language}`);
        await wiki(page).locator('.wiki-actions .wiki-button').nth(1).click();
        await wiki(page).locator('.wiki-actions .wiki-button--danger').waitFor();
        await screenshot(page, `wiki-${category}-view-${language}`);
        if (category === 'personajes' && language === 'en') {
          const links = wiki(page).locator('.wiki-blueprint-links-card li');
          await expect
            .poll(() => links.allTextContents())
            .toEqual(['Free idea Betrayal', 'Locations Rifthold — hunts in']);
        }
      }
    }
    await lookIn(page, 'en');
  });
});

describe('a reader', () => {
  it('sees entries without any edit control, and a forged write from their session changes nothing', async () => {
    const { page, cloud } = app;
    const { data: before } = await service
      .from('wiki_characters')
      .select('*')
      .eq('project_id', projectId);
    expect(before).toHaveLength(1);
    const celaena = before![0] as { id: string; name: string };

    await signInAndOpenWiki(page, reader);
    await rows(page).first().click();
    await expect.poll(() => detailTitle(page).textContent()).toBe('Celaena');
    expect(await wiki(page).locator('.wiki-add-button').count()).toBe(0);
    expect(await wiki(page).locator('.wiki-actions').count()).toBe(0);
    expect(await wiki(page).locator('input:not([type="search"]), textarea').count()).toBe(0);
    await screenshot(page, 'wiki-reader-view-en');

    const forged = await signedInClient(cloud, reader);
    await forged.from('wiki_characters').update({ name: 'Forged' }).eq('id', celaena.id);
    await forged.from('wiki_characters').delete().eq('id', celaena.id);
    const inserted = await forged
      .from('wiki_characters')
      .upsert({ id: celaena.id, project_id: projectId, name: 'Forged' }, { onConflict: 'id' });
    expect(inserted.error).not.toBeNull();
    const { data: after } = await service
      .from('wiki_characters')
      .select('*')
      .eq('project_id', projectId);
    expect(after).toEqual(before);
  });
});

describe('two windows of one writer', () => {
  it('never lets one window silently undo the other, and keeps unsaved words across a closed window', async () => {
    const { page, context } = app;
    const bookId = await createProject(app.cloud, owner, 'Second Book');
    const { data: made, error } = await service
      .from('wiki_characters')
      .insert({ project_id: bookId, user_id: ownerId, name: 'Chaol', role: 'Captain', age: '22' })
      .select('id')
      .single();
    if (error) throw new Error(error.message);
    const chaol = (made as { id: string }).id;
    const stored = async () =>
      (await service.from('wiki_characters').select('*').eq('id', chaol).maybeSingle()).data as {
        role: string;
        age: string;
        lineage: string | null;
      } | null;

    await signInAndOpenWiki(page, owner, bookId);
    const other = await context.newPage();
    other.on('dialog', (dialog) => void dialog.accept());
    await openWiki(other, bookId);
    for (const window of [page, other]) {
      await rows(window).first().click();
      await button(window, 'Edit').click();
    }

    // The first window saves; the second, opened before it, changes the same field.
    await field(page, 'role').fill('Lord of Anielle');
    await button(page, 'Save').click();
    await button(page, 'Edit').waitFor();
    await field(other, 'role').fill('Hand of the King');
    await field(other, 'age').fill('23');
    await button(other, 'Save').click();
    const ask = other.getByRole('dialog');
    expect(await ask.locator('.modal-title').textContent()).toBe('Changed somewhere else');
    expect(await ask.locator('li').allTextContents()).toEqual(['Role in the story']);
    await screenshot(other, 'wiki-two-windows-conflict');
    expect(await stored()).toMatchObject({ role: 'Lord of Anielle', age: '22' });
    await ask.getByRole('button', { name: 'Keep mine' }).click();
    await expect.poll(async () => (await stored())?.role).toBe('Hand of the King');
    expect((await stored())?.age).toBe('23');

    // An older form in the first window is told too, and taking theirs shows their entry.
    await button(page, 'Edit').click();
    await field(page, 'lineage').fill('Westfall');
    await button(page, 'Save').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Take theirs' }).click();
    await expect.poll(() => wiki(page).getByText('Hand of the King').count()).toBeGreaterThan(0);
    expect((await stored())?.lineage).toBeNull();

    // Words typed in a window that then closes come back on return, and reach the cloud.
    await button(other, 'Edit').click();
    await field(other, 'lineage').fill('House Westfall');
    await other.close();
    await page.reload();
    await waitForShell(page);
    await page.locator('[data-tab="wiki"]').click();
    const offer = wiki(page).locator('.wiki-draft-offer');
    await offer.waitFor();
    await screenshot(page, 'wiki-draft-offer');
    expect(await offer.textContent()).toContain('Chaol');
    await offer.getByRole('button', { name: 'Open it' }).click();
    expect(await field(page, 'lineage').inputValue()).toBe('House Westfall');
    // Leaving the wiki asks first; staying keeps the form.
    await page.locator('[data-tab="canvas"]').click();
    await page.getByRole('dialog').getByRole('button', { name: 'Keep editing' }).click();
    await button(page, 'Save').click();
    await expect.poll(async () => (await stored())?.lineage).toBe('House Westfall');

    // A deletion elsewhere is never undone by a save.
    await button(page, 'Edit').click();
    await field(page, 'role').fill('Ghost');
    const removed = await service.from('wiki_characters').delete().eq('id', chaol);
    expect(removed.error).toBeNull();
    await button(page, 'Save').click();
    const gone = page.getByRole('dialog');
    expect(await gone.locator('.modal-title').textContent()).toBe('Deleted somewhere else');
    await gone.getByRole('button', { name: 'Discard' }).click();
    await wiki(page).getByText('You haven’t created any characters yet.').waitFor();
    expect(await stored()).toBeNull();
  });
});
