/**
 * The blueprint board end to end: cards placed from the library, connected,
 * labelled and framed survive a reload; wiki changes reach the cards; a
 * deleted entry leaves the stored board even while the board is closed;
 * templates insert as separate copies; a reader only looks; and an edit made
 * just before the project list reloads is still saved.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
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

const SHOTS = process.env.BOARD_SHOTS ?? join(ARTIFACTS, 'blueprint');

let app: App;
let service: SupabaseClient;
let owner: Writer;
let ownerId: string;
let ownerClient: SupabaseClient;
let projectId: string;
let characterId: string;
let chapterId: string;

interface StoredBoard {
  nodes: { id: string; type: string; parentNode?: string; data: Record<string, unknown> }[];
  edges: { id: string; source: string; target: string; label?: string }[];
}

async function stored(project: string): Promise<StoredBoard | null> {
  const { data, error } = await service
    .from('blueprint_canvas')
    .select('nodes, edges')
    .eq('project_id', project)
    .maybeSingle();
  if (error) throw new Error(error.message);
  return data as StoredBoard | null;
}

async function openBoard(page: Page, project: string) {
  await page.goto(`${app.baseUrl}/project/${project}`);
  await page.locator(`.project-workspace-root[data-project-id="${project}"]`).waitFor();
  await page.locator('[data-tab="esquema"]').click();
  await page.locator('[data-tab-panel="esquema"][data-board-status="ready"]').waitFor();
}

async function shot(page: Page, name: string) {
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

async function lookIn(page: Page, language: 'en' | 'es', project: string) {
  const { error } = await ownerClient
    .from('user_profiles')
    .update({ app_language: language })
    .eq('user_id', ownerId);
  if (error) throw new Error(error.message);
  await page.evaluate((l) => localStorage.setItem('nerith_language', l), language);
  await page.reload();
  await waitForShell(page);
  await openBoard(page, project);
}

async function pane(page: Page) {
  const box = await page.locator('.react-flow__pane').boundingBox();
  if (!box) throw new Error('no canvas');
  return box;
}

/** The centre of an element on screen. */
async function centre(locator: Locator) {
  const box = await locator.boundingBox();
  if (!box) throw new Error('not on screen');
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

async function libraryRow(page: Page, section: string, title: string) {
  return page.locator(`.blueprint-wiki-sidebar [data-section="${section}"] .bp-lib-item`, {
    hasText: title,
  });
}

beforeAll(async () => {
  app = await startApp();
  await mkdir(SHOTS, { recursive: true });
  service = serviceClient(app.cloud);
  owner = newWriter();
  ownerId = await createAccount(app.cloud, owner);
  ownerClient = await signedInClient(app.cloud, owner);
  projectId = await createProject(app.cloud, owner, 'The Salt Road');
  const chapter = await ownerClient
    .from('chapters')
    .insert({
      project_id: projectId,
      title: 'The Harbour',
      content: '<p>Ships came in at dawn.</p>',
      order_index: 0,
    })
    .select('id')
    .single();
  if (chapter.error) throw new Error(chapter.error.message);
  chapterId = (chapter.data as { id: string }).id;
  const character = await ownerClient
    .from('wiki_characters')
    .insert({ project_id: projectId, name: 'Mara Vell', role: 'Smuggler' })
    .select('id')
    .single();
  if (character.error) throw new Error(character.error.message);
  characterId = (character.data as { id: string }).id;
  await freshStart(app.page, app.baseUrl);
  await signInWith(app.page, owner.username, owner.password);
  await waitForShell(app.page);
}, 180_000);

afterAll(async () => {
  await app?.stop();
});

describe('a plot board', () => {
  it('opens empty, the same in both languages', async () => {
    const { page } = app;
    const empty = await createProject(app.cloud, owner, 'Blank Pages');
    await openBoard(page, empty);
    expect(await stored(empty)).toEqual({ nodes: [], edges: [] });
    for (const language of ['es', 'en'] as const) {
      await lookIn(page, language, empty);
      await page.locator('.blueprint-wiki-sidebar .bp-lib-section').first().waitFor();
      await shot(page, `board-empty-${language}`);
    }
  });

  it('keeps cards placed from the library, their labelled connection and their frame after a reload', async () => {
    const { page } = app;
    await openBoard(page, projectId);
    const p = await pane(page);

    // A frame first, from the board's own menu.
    await page.mouse.click(p.x + 40, p.y + 60, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Group (empty frame)' }).click();
    const frame = page.locator('.react-flow__node-group');
    await frame.waitFor();

    // Both cards are clicked into the frame.
    await (await libraryRow(page, 'personajes', 'Mara Vell')).click();
    await page.locator('.bp-placement-banner').waitFor();
    await page.mouse.click(p.x + 60, p.y + 120);
    await (await libraryRow(page, 'chapters', 'The Harbour')).click();
    await page.mouse.click(p.x + 380, p.y + 120);
    const character = page.locator('.react-flow__node-characterNode');
    const chapter = page.locator('.react-flow__node-chapterNode');
    await character.waitFor();
    await chapter.waitFor();
    expect(await page.locator('.bp-placement-banner').count()).toBe(0);
    await expect.poll(() => frame.locator('.bp-group-badge').textContent()).toBe('2 inside');

    // Connected from the character's right to the chapter's left, then named.
    const from = await centre(character.locator('[data-handleid="out-right"]'));
    const to = await centre(chapter.locator('[data-handleid="in-left"]'));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move((from.x + to.x) / 2, (from.y + to.y) / 2, { steps: 5 });
    await page.mouse.move(to.x, to.y, { steps: 5 });
    await page.mouse.up();
    const edge = page.locator('.react-flow__edge');
    await edge.waitFor();
    // A right-angled path from one side to the other crosses the middle of its two ends.
    await page.mouse.dblclick((from.x + to.x) / 2, (from.y + to.y) / 2);
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Label', { exact: true }).fill('  smuggles through  ');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.locator('.bp-edge-label', { hasText: 'smuggles through' }).waitFor();

    await expect
      .poll(
        async () => {
          const board = await stored(projectId);
          const group = board?.nodes.find((n) => n.type === 'group');
          return {
            children: board?.nodes
              .filter((n) => group && n.parentNode === group.id)
              .map((n) => n.type)
              .sort(),
            labels: board?.edges.map((e) => e.label),
          };
        },
        { timeout: 10_000 },
      )
      .toEqual({ children: ['chapterNode', 'characterNode'], labels: ['smuggles through'] });

    await page.reload();
    await waitForShell(page);
    await openBoard(page, projectId);
    await page.locator('.react-flow__node-characterNode', { hasText: 'Mara Vell' }).waitFor();
    await page
      .locator('.react-flow__node-chapterNode', { hasText: 'Ships came in at dawn.' })
      .waitFor();
    await page.locator('.bp-edge-label', { hasText: 'smuggles through' }).waitFor();
    expect(await page.locator('.react-flow__node-group .bp-group-badge').textContent()).toBe(
      '2 inside',
    );

    for (const language of ['es', 'en'] as const) {
      await lookIn(page, language, projectId);
      await page.locator('.bp-edge-label').waitFor();
      await shot(page, `board-plot-${language}`);
    }
  });

  it('shows a renamed character on its card within the refresh', async () => {
    const { page } = app;
    const renamed = await ownerClient
      .from('wiki_characters')
      .update({ name: 'Mara Quill' })
      .eq('id', characterId);
    expect(renamed.error).toBeNull();
    await page
      .locator('.react-flow__node-characterNode', { hasText: 'Mara Quill' })
      .waitFor({ timeout: 15_000 });
    await expect
      .poll(
        async () =>
          (await stored(projectId))?.nodes.find((n) => n.type === 'characterNode')?.data.label,
        {
          timeout: 10_000,
        },
      )
      .toBe('Mara Quill');
  });

  it('loses a deleted character’s card and connections, with the board closed', async () => {
    const { page } = app;
    await page.locator('[data-tab="wiki"]').click();
    await page.locator('[data-tab-panel="wiki"]').waitFor();
    await page.locator(`.wiki-list-row[data-entry-id="${characterId}"]`).click();
    await page.locator('.wiki-button--danger').click();
    await page.getByRole('dialog').locator('.modal-button--danger').click();
    await expect
      .poll(
        async () => {
          const board = await stored(projectId);
          return { types: board?.nodes.map((n) => n.type).sort(), edges: board?.edges.length };
        },
        { timeout: 10_000 },
      )
      .toEqual({ types: ['chapterNode', 'group'], edges: 0 });
    await page.locator('[data-tab="esquema"]').click();
    await page.locator('[data-tab-panel="esquema"][data-board-status="ready"]').waitFor();
    await page.locator('.react-flow__node-chapterNode').waitFor();
    expect(await page.locator('.react-flow__node-characterNode').count()).toBe(0);
    expect(await page.locator('.react-flow__edge').count()).toBe(0);
    expect(chapterId).toBeTruthy();
  });

  it('still saves an edit made just before the project list reloads', async () => {
    const { page } = app;
    const p = await pane(page);
    await page.mouse.click(p.x + p.width - 320, p.y + 40, { button: 'right' });
    await page.getByRole('menuitem', { name: 'Add note' }).click();
    const note = page.locator('.react-flow__node-postItNode textarea');
    await note.waitFor();
    // Someone else's project is ready beforehand, so the reload follows the typing at once.
    const other = newWriter();
    await createAccount(app.cloud, other);
    const theirs = await createProject(app.cloud, other, 'Elsewhere');
    const loads = Number(
      await page.locator('[data-tab-panel="esquema"]').getAttribute('data-board-loads'),
    );
    await note.fill('Burn the ledger');
    // Being added to it reloads the writer's project list, well within the two-second wait.
    const added = await service
      .from('project_members')
      .insert({ project_id: theirs, user_id: ownerId, role: 'editor' });
    expect(added.error).toBeNull();
    await page.waitForFunction(
      (before) => {
        const el = document.querySelector('[data-tab-panel="esquema"]');
        return (
          Number(el?.getAttribute('data-board-loads')) > before &&
          el?.getAttribute('data-board-status') === 'ready'
        );
      },
      loads,
      { timeout: 15_000 },
    );
    // The board was read again after the save went out: the note is still there.
    expect(await page.locator('.react-flow__node-postItNode textarea').inputValue()).toBe(
      'Burn the ledger',
    );
    const board = await stored(projectId);
    expect(board?.nodes.find((n) => n.type === 'postItNode')?.data.text).toBe('Burn the ledger');
  });
});

describe('templates', () => {
  it('insert twice as two copies with their own ids and links', async () => {
    const { page } = app;
    const project = await createProject(app.cloud, owner, 'Family Ties');
    await openBoard(page, project);
    const p = await pane(page);
    for (const at of [20, 60]) {
      await (await libraryRow(page, 'tplGroup_familyTree', '3-plant tree')).click();
      await page.mouse.click(p.x + at, p.y + at);
      await page.locator('.bp-placement-banner').waitFor({ state: 'detached' });
    }
    await expect
      .poll(async () => (await stored(project))?.nodes.length, { timeout: 10_000 })
      .toBe(16);
    const board = (await stored(project))!;
    const frames = board.nodes.filter((n) => n.type === 'group');
    expect(frames.map((f) => f.data.label)).toEqual([
      'Ejemplo Árbol 3 plantas',
      'Ejemplo Árbol 3 plantas',
    ]);
    const parentOf = new Map(board.nodes.map((n) => [n.id, n.parentNode]));
    expect(new Set(board.nodes.map((n) => n.id)).size).toBe(16);
    expect(board.edges).toHaveLength(12);
    for (const e of board.edges) expect(parentOf.get(e.source)).toBe(parentOf.get(e.target));
    await page.reload();
    await waitForShell(page);
    await openBoard(page, project);
    expect(
      await page.locator('.react-flow__node-characterNode', { hasText: 'Character' }).count(),
    ).toBe(14);
    for (const language of ['es', 'en'] as const) {
      await lookIn(page, language, project);
      await page.locator('.react-flow__node-characterNode').first().waitFor();
      await shot(page, `board-template-${language}`);
    }
  });
});

/** A right-click on the empty board at a point of the canvas, and the item chosen from the menu. */
async function addFromMenu(page: Page, at: { x: number; y: number }, item: string) {
  await page.mouse.click(at.x, at.y, { button: 'right' });
  await page.getByRole('menuitem', { name: item }).click();
}

// The smallest picture there is: one transparent pixel.
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

describe('cards of every kind, connections and the menu', () => {
  let board: string;

  beforeAll(async () => {
    board = await createProject(app.cloud, owner, 'Odd Cargo');
    const wiki = await ownerClient.from('wiki_characters').insert([
      { project_id: board, name: 'Iris Fane', role: 'Pilot' },
      { project_id: board, name: 'Oto Brand', role: 'Clerk' },
    ]);
    if (wiki.error) throw new Error(wiki.error.message);
    const playlist = await ownerClient
      .from('user_playlists')
      .insert({ user_id: ownerId, name: 'Night Shift' });
    if (playlist.error) throw new Error(playlist.error.message);
  });

  it('closes an open menu on any other press and opens a right-click’s menu where it landed', async () => {
    const { page } = app;
    await openBoard(page, board);
    const p = await pane(page);
    const menu = page.locator('.bp-context-menu');
    await page.mouse.click(p.x + 100, p.y + 100, { button: 'right' });
    await menu.waitFor();
    await page.mouse.click(p.x + 400, p.y + 300, { button: 'right' });
    await expect.poll(() => menu.count()).toBe(1);
    const second = await menu.boundingBox();
    expect(second && { x: Math.round(second.x - p.x), y: Math.round(second.y - p.y) }).toEqual({
      x: 404,
      y: 304,
    });
    // A press outside the board, with either button, closes it.
    for (const button of ['right', 'left'] as const) {
      await page
        .locator('.blueprint-wiki-sidebar .bp-lib-body')
        .click({ button, position: { x: 5, y: 5 } });
      await expect.poll(() => menu.count()).toBe(0);
      await page.mouse.click(p.x + 100, p.y + 100, { button: 'right' });
      await menu.waitFor();
    }
    await page.keyboard.press('Escape');
    await expect.poll(() => menu.count()).toBe(0);
    expect((await stored(board))?.nodes).toEqual([]);
  });

  it('uploads a picture, plays a video id, places a playlist and swaps a card’s entry', async () => {
    const { page } = app;
    const p = await pane(page);

    await addFromMenu(page, { x: p.x + 40, y: p.y + 40 }, 'Add image');
    const picture = page.locator('.react-flow__node-imageNode');
    await picture.locator('input[type="file"]').setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('not a picture'),
    });
    await picture.getByText('Choose an image (PNG, JPG, etc.)').waitFor();
    await picture.locator('input[type="file"]').setInputFiles({
      name: 'map.png',
      mimeType: 'image/png',
      buffer: PIXEL,
    });
    const img = picture.locator('img.bp-image-picture');
    await img.waitFor();
    const src = await img.getAttribute('src');
    expect(src).toContain(`/storage/v1/object/public/blueprint_assets/blueprint/${board}/`);
    expect((await fetch(src!)).status).toBe(200);

    await addFromMenu(page, { x: p.x + 300, y: p.y + 40 }, 'Add YouTube');
    const video = page.locator('.react-flow__node-youtubeNode');
    await video.locator('input.bp-field').fill('https://youtu.be/dQw4w9WgXcQ?t=42');
    await video.getByRole('button', { name: 'Apply' }).click();
    expect(await video.locator('iframe.bp-video-player').getAttribute('src')).toContain(
      'dQw4w9WgXcQ',
    );

    await (await libraryRow(page, 'musicGroup_playlists', 'Night Shift')).click();
    await page.mouse.click(p.x + 700, p.y + 60);
    const playlist = page.locator('.react-flow__node-playlistNode');
    await playlist.getByText('Night Shift').waitFor();
    expect(await playlist.getByRole('button', { name: 'Play playlist' }).count()).toBe(1);

    await (await libraryRow(page, 'personajes', 'Iris Fane')).click();
    await page.mouse.click(p.x + 40, p.y + 300);
    const card = page.locator('.react-flow__node-characterNode');
    await card.getByText('Iris Fane').waitFor();
    await card.getByRole('button', { name: 'Change card entity' }).click();
    await card.getByRole('menuitem', { name: 'Oto Brand' }).click();
    await card.getByText('Oto Brand').waitFor();

    await expect
      .poll(
        async () => {
          const nodes = (await stored(board))?.nodes ?? [];
          const of = (type: string) => nodes.find((n) => n.type === type)?.data;
          return {
            picture: of('imageNode')?.imageUrl,
            video: of('youtubeNode')?.videoId,
            playlist: of('playlistNode')?.name,
            card: of('characterNode')?.label,
          };
        },
        { timeout: 10_000 },
      )
      .toEqual({ picture: src, video: 'dQw4w9WgXcQ', playlist: 'Night Shift', card: 'Oto Brand' });
  });

  it('draws a connection in its chosen colours, with its label above the cards', async () => {
    const { page } = app;
    const p = await pane(page);
    await addFromMenu(page, { x: p.x + 320, y: p.y + 300 }, 'Add note');
    await addFromMenu(page, { x: p.x + 760, y: p.y + 300 }, 'Add note');
    const notes = page.locator('.react-flow__node-postItNode');
    await expect.poll(() => notes.count()).toBe(2);
    // Each point sits centred on its side of the card, the "out" one 70 % along it.
    const card = (await notes.nth(0).boundingBox())!;
    const expected: Record<string, { x: number; y: number }> = {
      'out-top': { x: card.x + card.width * 0.7, y: card.y },
      'out-bottom': { x: card.x + card.width * 0.7, y: card.y + card.height },
      'out-left': { x: card.x, y: card.y + card.height * 0.7 },
      'out-right': { x: card.x + card.width, y: card.y + card.height * 0.7 },
    };
    for (const [handle, at] of Object.entries(expected)) {
      const c = await centre(notes.nth(0).locator(`[data-handleid="${handle}"]`));
      expect([handle, Math.round(Math.abs(c.x - at.x)), Math.round(Math.abs(c.y - at.y))]).toEqual([
        handle,
        0,
        0,
      ]);
    }
    const from = await centre(notes.nth(0).locator('[data-handleid="out-right"]'));
    const to = await centre(notes.nth(1).locator('[data-handleid="out-left"]'));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    const cable = page.locator('.react-flow__edge-path');
    // A level cable has no height, which the visibility check counts as hidden.
    await cable.waitFor({ state: 'attached' });
    await page.mouse.dblclick((from.x + to.x) / 2, from.y);
    const dialog = page.getByRole('dialog');
    await dialog.getByLabel('Label', { exact: true }).fill('owes money');
    await dialog.getByLabel('Connection color').fill('#dc2626');
    await dialog.getByLabel('Label border color').fill('#2563eb');
    await dialog.getByRole('button', { name: 'Save' }).click();
    const label = page.locator('.bp-edge-label', { hasText: 'owes money' });
    await label.waitFor();
    expect(await cable.evaluate((e) => getComputedStyle(e).stroke)).toBe('rgb(220, 38, 38)');
    expect(await label.evaluate((e) => getComputedStyle(e).borderTopColor)).toBe(
      'rgb(37, 99, 235)',
    );

    // A third note dropped over the label leaves the label in sight, on top of it.
    const box = (await label.boundingBox())!;
    await addFromMenu(page, { x: box.x - 12, y: box.y - 16 }, 'Add note');
    await expect.poll(() => notes.count()).toBe(3);
    const onTop = await page.evaluate(
      ({ x, y }) =>
        document.elementFromPoint(x, y)?.closest('.bp-edge-label, .react-flow__node')?.className,
      { x: box.x + box.width / 2, y: box.y + box.height / 2 },
    );
    expect(onTop).toContain('bp-edge-label');
    const under = await notes.nth(2).boundingBox();
    expect(under!.x < box.x && under!.x + under!.width > box.x + box.width).toBe(true);

    // The label opens the connection's dialog too.
    await label.dblclick();
    expect(await dialog.getByLabel('Label', { exact: true }).inputValue()).toBe('owes money');
    await dialog.getByRole('button', { name: 'Cancel' }).click();

    await expect
      .poll(
        async () => {
          const edge = (await stored(board))?.edges[0] as
            | { label?: string; style?: { stroke?: string }; labelBgStyle?: { stroke?: string } }
            | undefined;
          return [edge?.label, edge?.style?.stroke, edge?.labelBgStyle?.stroke];
        },
        { timeout: 10_000 },
      )
      .toEqual(['owes money', '#dc2626', '#2563eb']);
    await shot(page, 'board-cards-en');
  });
});

describe('a reader', () => {
  it('sees the board and cannot change it', async () => {
    const { page } = app;
    const reader = newWriter();
    const readerId = await createAccount(app.cloud, reader);
    await makeFriends(app.cloud, ownerClient, readerId);
    const shared = await ownerClient
      .from('project_members')
      .insert({ project_id: projectId, user_id: readerId, role: 'reader' });
    expect(shared.error).toBeNull();
    const before = await stored(projectId);

    await freshStart(page, app.baseUrl);
    await signInWith(page, reader.username, reader.password);
    await waitForShell(page);
    await openBoard(page, projectId);
    const chapter = page.locator('.react-flow__node-chapterNode');
    await chapter.waitFor();
    const note = page.locator('.react-flow__node-postItNode textarea');
    expect(await note.getAttribute('readonly')).not.toBeNull();

    const p = await pane(page);
    await page.mouse.click(p.x + 5, p.y + p.height - 5, { button: 'right' });
    expect(await page.locator('.bp-context-menu').count()).toBe(0);
    await chapter.click();
    await page.keyboard.press('Backspace');
    await (await libraryRow(page, 'chapters', 'The Harbour')).click({ force: true });
    expect(await page.locator('.bp-placement-banner').count()).toBe(0);
    expect(await chapter.count()).toBe(1);
    expect(await page.locator('[data-save-status]').count()).toBe(0);
    expect(await stored(projectId)).toEqual(before);
  });

  it('of a project whose board was never opened sees the message, and no board is made', async () => {
    const { page } = app;
    const fresh = await createProject(app.cloud, owner, 'Unopened');
    const readerRow = await service
      .from('project_members')
      .select('user_id')
      .eq('project_id', projectId)
      .eq('role', 'reader')
      .single();
    const shared = await service.from('project_members').insert({
      project_id: fresh,
      user_id: (readerRow.data as { user_id: string }).user_id,
      role: 'reader',
    });
    expect(shared.error).toBeNull();
    await page.goto(`${app.baseUrl}/project/${fresh}`);
    await page.locator(`.project-workspace-root[data-project-id="${fresh}"]`).waitFor();
    await page.locator('[data-tab="esquema"]').click();
    await page.getByText('There is no blueprint for this project yet.', { exact: false }).waitFor();
    expect(await stored(fresh)).toBeNull();
  });
});
