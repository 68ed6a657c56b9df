/**
 * Two writers in two browsers against one local cloud: one finds the other,
 * the request arrives live, both see each other online and offline; then a
 * book is shared as reader, made editable and taken away, all while the
 * friend has it open. Screenshots of the Social, Privacy and Collaborators
 * pages in both languages go to /tmp/social-shots.
 */
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { launchChromium, type Browser } from '../harness/browser';
import { startApp, type App } from './support/app';
import {
  createAccount,
  createProject,
  expectPath,
  freshStart,
  newWriter,
  noticeMessage,
  signedInClient,
  signInWith,
  signOut,
  waitForShell,
  type Writer,
} from './support/writer';

const SHOTS = process.env.SOCIAL_SHOTS ?? '/tmp/social-shots';

let app: App;
let second: Browser;
let pageA: Page;
let pageB: Page;
const ana = newWriter();
const bo = newWriter();
let boId = '';

beforeAll(async () => {
  app = await startApp();
  second = await launchChromium();
  pageA = app.page;
  pageB = second.context.pages()[0] ?? (await second.context.newPage());
  await createAccount(app.cloud, ana);
  boId = await createAccount(app.cloud, bo);
  await mkdir(SHOTS, { recursive: true });
}, 180_000);

afterAll(async () => {
  await second?.stop();
  await app?.stop();
});

async function signIn(page: Page, writer: Writer, fresh = true): Promise<void> {
  if (fresh) await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  const welcome = page.getByRole('button', { name: "Don't show again" });
  if (fresh) {
    await welcome.waitFor();
    await welcome.click();
  }
}

const panel = (page: Page) => page.locator('.settings-panel');

async function openTab(page: Page, tab: string): Promise<Locator> {
  if ((await panel(page).count()) === 0) {
    await page.locator('.nav-item--settings').click();
    await panel(page).waitFor();
  }
  await panel(page).getByRole('tab', { name: tab }).click();
  return panel(page);
}

async function closeSettings(page: Page): Promise<void> {
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
}

async function shot(page: Page, name: string): Promise<void> {
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  await page.screenshot({ path: join(SHOTS, `${name}.png`) });
}

/** The presence word shown beside a friend in the Social page's list. */
const presenceOf = (page: Page, friendId: string) =>
  panel(page).locator(`[data-friend-id="${friendId}"] [data-testid="friend-presence"]`);

describe('friends and shared books between two writers', () => {
  it('a request arrives live, both see each other online, and a sign-out shows offline', async () => {
    await signIn(pageA, ana);
    await signIn(pageB, bo);
    const anaId = await pageA.evaluate(async () => {
      const raw = Object.entries(localStorage).find(([k]) => k.endsWith('-auth-token'))?.[1];
      return raw ? (JSON.parse(raw) as { user: { id: string } }).user.id : '';
    });
    expect(anaId).not.toBe('');

    // A writer who turned requests off: the search result already says so,
    // the dialog opens and nothing is sent.
    const shy = newWriter();
    const shyId = await createAccount(app.cloud, shy);
    const shyClient = await signedInClient(app.cloud, shy);
    expect(
      (await shyClient.rpc('update_my_accept_friend_requests', { p_enabled: false })).error,
    ).toBeNull();
    const social = await openTab(pageA, 'Social');
    await social.getByRole('searchbox').fill(shy.username);
    const shyResult = social.getByTestId('social-search-results').locator('li', {
      hasText: shy.username,
    });
    await shyResult.getByRole('button', { name: 'Add' }).click();
    expect(await noticeMessage(pageA)).toBe(
      `${shy.username} is not accepting friend requests right now.`,
    );
    // The settings panel is a dialog too: the notice is closed by its own button.
    await pageA.getByRole('button', { name: 'OK', exact: true }).click();
    await pageA.getByTestId('notice-message').waitFor({ state: 'detached' });
    const asked = await shyClient.from('friendships').select('id').eq('addressee_id', shyId);
    expect(asked.data).toEqual([]);

    await social.getByRole('searchbox').fill(bo.username.slice(0, 8).toUpperCase());
    const result = social.getByTestId('social-search-results').locator('li', {
      hasText: bo.username,
    });
    await result.waitFor();
    await result.getByRole('button', { name: 'Add' }).click();
    await result.getByRole('button', { name: 'Sent' }).waitFor();

    // Bo's navigation shows the badge without any reload.
    await pageB.locator('.nav-item--settings .nav-badge').waitFor();
    const bosSocial = await openTab(pageB, 'Social');
    await pageB.locator('.nav-item--settings .nav-badge').waitFor({ state: 'detached' });
    const request = bosSocial.getByTestId('social-pending').locator('li', {
      hasText: ana.username,
    });
    await shot(pageB, 'social-pending-en');
    await request.getByRole('button', { name: 'Accept request' }).click();

    await expect.poll(() => presenceOf(pageB, anaId).textContent()).toBe('Online');
    await expect.poll(() => presenceOf(pageA, boId).textContent()).toBe('Online');
    expect(
      await panel(pageA).locator(`[data-friend-id="${boId}"] .social-avatar--online`).count(),
    ).toBe(1);
    await shot(pageA, 'social-en');
    await openTab(pageA, 'Privacy');
    await panel(pageA).getByTestId('privacy-public-profile').getByRole('switch').first().waitFor();
    await shot(pageA, 'privacy-en');
    await openTab(pageA, 'Social');

    await closeSettings(pageB);
    await signOut(pageB);
    await expect.poll(() => presenceOf(pageA, boId).textContent()).toBe('Offline');
    await closeSettings(pageA);
  });

  it('a book shared as reader appears at once, becomes editable when promoted and closes when taken away', async () => {
    const title = 'Harbour of Glass';
    const projectId = await createProject(app.cloud, ana, title);
    const owner = await signedInClient(app.cloud, ana);
    const { data: me } = await owner.auth.getUser();
    await owner.from('chapters').insert({
      project_id: projectId,
      user_id: me.user?.id,
      title: 'One',
      content: '<p>First light.</p>',
      order_index: 0,
    });
    await signIn(pageB, bo, false);

    await pageA.goto(`${app.baseUrl}/project/${projectId}`);
    await pageA.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
    const collaborators = await openTab(pageA, 'Collaborators');
    await collaborators.getByText('No collaborators on this project yet.').waitFor();
    await collaborators.locator('.share-friend button').first().click();
    await collaborators.getByRole('option', { name: bo.username }).click();
    await collaborators.getByRole('button', { name: 'Invite to project' }).click();
    await collaborators.getByRole('status').filter({ hasText: 'Invitation sent.' }).waitFor();
    const member = collaborators.locator(`[data-member-id="${boId}"]`);
    await member.waitFor();
    expect(
      await member.getByRole('button', { name: 'Change collaborator role' }).textContent(),
    ).toContain('Reader');
    // Already a member: the picker has nobody left to offer.
    expect(await collaborators.locator('.share-friend button').first().isDisabled()).toBe(true);
    await shot(pageA, 'collaborators-en');

    // Bo's dashboard gains the book live and opens it read-only.
    await pageB.getByTestId('dashboard').getByText(title).click();
    await pageB.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
    await pageB.locator('[data-testid="writing-canvas"][data-editable="false"]').waitFor();
    expect(await pageB.locator('.role-badge').textContent()).toBe('Reader');

    await member.getByRole('button', { name: 'Change collaborator role' }).click();
    await member.getByRole('option', { name: 'Editor' }).click();
    await pageB.locator('[data-testid="writing-canvas"][data-editable="true"]').waitFor();
    await expect.poll(() => pageB.locator('.role-badge').textContent()).toBe('Editor');

    await member.getByRole('button', { name: 'Remove from project' }).click();
    const confirm = pageA.getByRole('dialog', { name: `Remove ${bo.username}?` });
    await confirm.getByRole('button', { name: 'Remove' }).click();
    await member.waitFor({ state: 'detached' });
    const notice = pageB.getByRole('alert');
    await notice.waitFor();
    expect(await notice.textContent()).toBe('The owner has removed your access to this project.');
    expectPath(pageB, '/');
  });

  it('shows the three pages in Spanish', async () => {
    await openTab(pageA, 'General Preferences');
    await pageA.locator('#nerith-language-select').selectOption('es');
    await panel(pageA).getByRole('heading', { name: 'Ajustes del proyecto' }).waitFor();
    await openTab(pageA, 'Social');
    await panel(pageA).getByText('Mis amigos').waitFor();
    await shot(pageA, 'social-es');
    await openTab(pageA, 'Privacidad');
    await panel(pageA).getByText('Privacidad del perfil público').waitFor();
    await shot(pageA, 'privacy-es');
    await openTab(pageA, 'Colaboradores');
    await panel(pageA).getByText('Añadir colaborador').waitFor();
    await shot(pageA, 'collaborators-es');
  });
});
