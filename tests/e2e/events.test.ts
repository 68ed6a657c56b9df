/**
 * A writing event from both sides, in the built page: an organiser creates a
 * protected event with a chapter limit and the wiki locked; another writer
 * joins it with the password and a project, and meets the limits; the
 * organiser ends the event, which leaves the entry read-only (the server
 * refusing a forged write as well), then expels it, and its author keeps it.
 */
import { mkdir } from 'node:fs/promises';
import type { Page } from 'playwright-core';
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, type App } from './support/app';
import {
  createAccount,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';

const SHOTS = '/tmp/events-shots';

let app: App;
beforeAll(async () => {
  app = await startApp();
  await mkdir(SHOTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

type Language = 'en' | 'es';

/** Signs the writer in on the dashboard, in the given language, with the welcome already seen. */
async function signIn(page: Page, writer: Writer, client: SupabaseClient, language: Language) {
  // The profile's language wins over this machine's at sign-in, so both are set.
  await client.rpc('update_my_app_language', { p_language: language });
  await freshStart(page, app.baseUrl);
  await page.evaluate((lang) => {
    window.localStorage.setItem('nerith_language', lang);
    window.localStorage.setItem('hideWelcomeModal', 'true');
  }, language);
  await page.reload();
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByTestId('dashboard').waitFor();
}

async function openEvents(page: Page, label: string) {
  await page.locator('.dashboard-switcher').getByRole('button', { name: label }).click();
  await page.getByTestId('events-lists').waitFor();
}

/**
 * A picture once the coverflow and every fade have come to rest; `tall` gives
 * the window room for both lists at once.
 */
async function shot(page: Page, name: string, tall = false) {
  const size = page.viewportSize();
  if (tall && size) await page.setViewportSize({ width: size.width, height: 1400 });
  await page.evaluate(() =>
    Promise.all(document.getAnimations().map((a) => a.finished.catch(() => undefined))),
  );
  await page.screenshot({ path: `${SHOTS}/${name}.png` });
  if (tall && size) await page.setViewportSize(size);
}

const eventCard = (page: Page, name: string) =>
  page.locator('.event-card', { hasText: name }).first();

describe('a protected writing event with limits', () => {
  it('is created, joined with its password, ended and emptied by an expulsion', async () => {
    const { page, cloud } = app;
    const organiser = newWriter();
    const writer = newWriter();
    const organiserId = await createAccount(cloud, organiser);
    const writerId = await createAccount(cloud, writer);
    const organiserClient = await signedInClient(cloud, organiser);
    const writerClient = await signedInClient(cloud, writer);

    // The organiser creates the event through the dialog.
    await signIn(page, organiser, organiserClient, 'en');
    await openEvents(page, 'Events');
    await page.getByText('There are no public active events right now.').waitFor();
    await page.locator('[data-testid="events-lists"] .project-card--create').click();
    const dialog = page.getByRole('dialog');
    await dialog.getByRole('heading', { name: 'New event' }).waitFor();
    await dialog.getByLabel('Event name').fill('Night Sprint');
    await dialog.getByLabel('Description').fill('Thirty days of lamplit chapters.');
    await dialog.getByLabel('Show in the public explorer').check();
    await dialog.getByLabel('Password for private events').fill('lantern');
    await dialog.getByLabel('Disable world Wiki').check();
    await dialog.getByLabel('Chapter limit').fill('2');
    // A word goal below zero is refused by the form itself and the dialog stays open.
    await dialog.getByLabel('Event word goal').fill('-3');
    await dialog.getByRole('button', { name: 'Create event' }).click();
    await dialog.getByRole('heading', { name: 'New event' }).waitFor();
    await dialog.getByLabel('Event word goal').fill('');
    await shot(page, 'dialog-en');
    await dialog.getByRole('button', { name: 'Create event' }).click();
    await dialog.waitFor({ state: 'detached' });
    await eventCard(page, 'Night Sprint').waitFor();
    const { data: created } = await organiserClient
      .from('events')
      .select('id, password, has_password, settings')
      .eq('name', 'Night Sprint')
      .single();
    expect(created).toMatchObject({
      password: null,
      has_password: true,
      settings: { disable_wiki: true, chapter_limit: 2, max_words: null },
    });
    await page.locator('[data-testid="events-lists"] .event-private-pill').first().waitFor();
    await eventCard(page, 'Night Sprint').hover();
    await shot(page, 'lists-en', true);

    // The other writer needs the password, then joins with a project.
    await signIn(page, writer, writerClient, 'en');
    await openEvents(page, 'Events');
    await eventCard(page, 'Night Sprint').click();
    const prompt = page.getByRole('dialog');
    await prompt.getByRole('heading', { name: 'Protected event' }).waitFor();
    await prompt.getByLabel('Event password').fill('lamp');
    await prompt.getByRole('button', { name: 'Enter' }).click();
    await prompt.getByText('Incorrect password').waitFor();
    await shot(page, 'prompt-en');
    await prompt.getByLabel('Event password').fill(' lantern ');
    expect(await prompt.getByText('Incorrect password').count()).toBe(0);
    await prompt.getByRole('button', { name: 'Enter' }).click();
    const detail = page.getByTestId('event-detail');
    await detail.getByRole('heading', { name: 'Night Sprint' }).waitFor();
    await detail.getByText('There are no projects in this event yet.', { exact: false }).waitFor();
    await shot(page, 'detail-en');
    await detail.getByRole('button', { name: 'Create project in this event' }).click();
    const warn = page.getByRole('dialog');
    await warn.getByText('Before creating the project').waitFor();
    expect(await warn.locator('.modal-message').textContent()).toBe(
      `This project will be visible to the event organizers: ${organiser.username}. Do you want to continue?`,
    );
    await warn.getByRole('button', { name: 'Create project' }).click();
    const projectDialog = page.getByTestId('project-dialog');
    await projectDialog.getByText('New project in event').waitFor();
    await projectDialog.locator('input[name="title"]').fill('Moth Lantern');
    await projectDialog.getByRole('button', { name: 'Create project' }).click();
    await page.waitForURL(/\/project\/[^/]+/);
    const projectId = new URL(page.url()).pathname.split('/')[2]!;
    await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();

    // The wiki tab is locked away; the chapter limit holds on the server too.
    await page.locator('[role="tab"][data-tab="canvas"]').waitFor();
    const tabs = await page
      .locator('[role="tab"]')
      .evaluateAll((all) => all.map((tab) => tab.getAttribute('data-tab')));
    expect(tabs).toContain('canvas');
    expect(tabs).not.toContain('wiki');
    const attempts = [];
    for (let i = 0; i < 3; i++) {
      const { error } = await writerClient
        .from('chapters')
        .insert({ project_id: projectId, title: `Extra ${i}`, order_index: 10 + i });
      attempts.push(error?.message ?? 'ok');
    }
    const { data: chapters } = await writerClient
      .from('chapters')
      .select('id')
      .eq('project_id', projectId);
    expect(chapters).toHaveLength(2);
    expect(attempts.at(-1)).toMatch(/event_chapter_limit/);
    await page.reload();
    const newChapter = page.getByRole('button', { name: '+ New chapter' });
    await newChapter.waitFor();
    await expect.poll(() => newChapter.isDisabled()).toBe(true);

    // The organiser sees the entry and ends the event.
    await signIn(page, organiser, organiserClient, 'en');
    await openEvents(page, 'Events');
    await page
      .locator('[data-testid="events-lists"] section')
      .nth(1)
      .locator('.event-card')
      .click();
    await detail.locator(`.gallery-card[data-project-id="${projectId}"]`).waitFor();
    await page.getByRole('complementary', { name: 'Event management' }).waitFor();
    await shot(page, 'detail-organiser-en');
    // The organiser brings a friend in as co-host through the picker.
    const helper = newWriter();
    const helperId = await createAccount(cloud, helper);
    const helperClient = await signedInClient(cloud, helper);
    const asked = await organiserClient
      .from('friendships')
      .insert({ requester_id: organiserId, addressee_id: helperId })
      .select('id')
      .single();
    expect(asked.error).toBeNull();
    const accepted = await helperClient
      .from('friendships')
      .update({ status: 'accepted' })
      .eq('id', (asked.data as { id: string }).id);
    expect(accepted.error).toBeNull();
    await page.getByRole('button', { name: 'Invite co-host' }).click();
    const invite = page.getByRole('dialog');
    await invite.getByRole('button', { name: 'Invite' }).click();
    await invite.getByText('Select a friend.').waitFor();
    await invite.getByRole('button', { name: 'Choose a friend…' }).click();
    await invite.getByRole('option', { name: helper.username }).click();
    await invite.getByRole('button', { name: 'Invite' }).click();
    await invite.waitFor({ state: 'detached' });
    await detail.getByText('Co-host added.').waitFor();
    await expect.poll(() => detail.locator('.event-manager').count()).toBe(2);
    // An organiser looks into the entry as an observer: it opens read-only.
    await detail.locator(`.gallery-card[data-project-id="${projectId}"]`).click();
    await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
    await expect.poll(() => page.locator('.role-badge').textContent()).toBe('Reader');
    await page.getByRole('button', { name: 'Dashboard' }).click();
    await page.getByTestId('dashboard').waitFor();
    await openEvents(page, 'Events');
    await page
      .locator('[data-testid="events-lists"] section')
      .nth(1)
      .locator('.event-card')
      .click();
    await detail.locator(`.gallery-card[data-project-id="${projectId}"]`).waitFor();
    await page.getByRole('button', { name: 'End event' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'End', exact: true }).click();
    await detail.getByText('The event was ended successfully.').waitFor();
    await detail.getByText('This event has ended.').waitFor();
    expect(await page.getByRole('complementary', { name: 'Event management' }).count()).toBe(0);

    // The entry is read-only now, and a write around the interface is refused.
    const { data: firstChapter } = await writerClient
      .from('chapters')
      .select('id')
      .eq('project_id', projectId)
      .limit(1)
      .single();
    const forged = await writerClient
      .from('chapters')
      .update({ content: '<p>after the bell</p>' })
      .eq('id', (firstChapter as { id: string }).id);
    expect(forged.error?.message).toMatch(/event_ended/);
    await signIn(page, writer, writerClient, 'en');
    await page.goto(`${app.baseUrl}/project/${projectId}`);
    await page.getByText('This event has ended. The project is read-only.').waitFor();

    // The organiser expels it: the card leaves the gallery, the author keeps the project.
    await signIn(page, organiser, organiserClient, 'en');
    await openEvents(page, 'Events');
    await page
      .locator('[data-testid="events-lists"] section')
      .nth(1)
      .locator('.event-card')
      .click();
    const entry = detail.locator(`.gallery-card[data-project-id="${projectId}"]`);
    await entry.hover();
    await entry.getByRole('button', { name: 'Expel from event' }).click();
    await page.getByRole('dialog').getByRole('button', { name: '⚠ Expel project' }).click();
    await page.getByText('Project expelled successfully').waitFor();
    await entry.waitFor({ state: 'detached' });
    const { data: kept } = await writerClient
      .from('projects')
      .select('id, user_id, event_id')
      .eq('id', projectId)
      .single();
    expect(kept).toEqual({ id: projectId, user_id: writerId, event_id: null });
  });

  it('shows the lists, the prompt, the detail and the dialog in Spanish', async () => {
    const { page, cloud } = app;
    const organiser = newWriter();
    const visitor = newWriter();
    const organiserId = await createAccount(cloud, organiser);
    await createAccount(cloud, visitor);
    const organiserClient = await signedInClient(cloud, organiser);
    const visitorClient = await signedInClient(cloud, visitor);
    const { error } = await organiserClient.from('events').insert({
      name: 'Maratón de otoño',
      description: 'Un capítulo cada día.',
      creator_id: organiserId,
      is_public: true,
      password: 'castaña',
      end_date: new Date(Date.now() + 5 * 24 * 3600_000).toISOString(),
    });
    expect(error).toBeNull();

    await signIn(page, visitor, visitorClient, 'es');
    await openEvents(page, 'Eventos');
    const card = eventCard(page, 'Maratón de otoño');
    await card.getByText('Privado').waitFor();
    await card.hover();
    await card.getByText('Termina el', { exact: false }).waitFor();
    await shot(page, 'lists-es', true);
    await card.click();
    const prompt = page.getByRole('dialog');
    await prompt.getByLabel('Contraseña del evento').fill('roble');
    await prompt.getByRole('button', { name: 'Entrar' }).click();
    await prompt.getByText('Contraseña incorrecta').waitFor();
    await shot(page, 'prompt-es');
    await prompt.getByLabel('Contraseña del evento').fill('castaña');
    await prompt.getByRole('button', { name: 'Entrar' }).click();
    const detail = page.getByTestId('event-detail');
    await detail.getByText('Termina el', { exact: false }).waitFor();
    expect(await detail.locator('.event-state p').textContent()).toMatch(/\(dentro de \d+ días\)$/);
    await shot(page, 'detail-es');
    await detail.getByRole('button', { name: 'Volver a eventos' }).click();
    await page.locator('[data-testid="events-lists"] .project-card--create').click();
    await page.getByRole('dialog').getByRole('heading', { name: 'Nuevo evento' }).waitFor();
    await shot(page, 'dialog-es');
  });
});
