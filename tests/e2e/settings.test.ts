/**
 * The settings panel in a real browser against the local cloud: opening it
 * over both routes, the language switch, the profile picture, the password
 * change and a support ticket, with screenshots of every pane in both
 * languages under build/test-artifacts/e2e.
 */
import { mkdir } from 'node:fs/promises';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { ARTIFACTS, startApp, type App, screenshot } from './support/app';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  noticeMessage,
  signedInClient,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';
import { makeFriends } from './support/service';

let app: App;
/** Sees every row and object, to check what the panel stored. */
let admin: SupabaseClient;

beforeAll(async () => {
  app = await startApp();
  admin = createClient(app.cloud.url, app.cloud.serviceRoleKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
  await mkdir(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

/** A new writer signed in on the dashboard with the welcome dialog dismissed; gives the id. */
async function signedIn(writer: Writer = newWriter()): Promise<string> {
  const { page, baseUrl, cloud } = app;
  const id = await createAccount(cloud, writer);
  await freshStart(page, baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('button', { name: "Don't show again" }).click();
  return id;
}

const panel = (page: Page) => page.locator('.settings-panel');

async function openSettings(page: Page): Promise<Locator> {
  await page.locator('.nav-item--settings').click();
  await panel(page).waitFor();
  return panel(page);
}

async function tabNames(page: Page): Promise<string[]> {
  return panel(page).getByRole('tab').allTextContents();
}

async function selectedTab(page: Page): Promise<string | null> {
  return panel(page).locator('[role="tab"][aria-selected="true"]').textContent();
}

/** A small picture drawn by the browser itself, so it is a real image of the given type. */
async function picture(page: Page, colour: string, type: 'image/png' | 'image/jpeg') {
  const base64 = await page.evaluate(
    ([fill, mime]) => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = 96;
      const g = canvas.getContext('2d')!;
      g.fillStyle = '#f5f5f4';
      g.fillRect(0, 0, 96, 96);
      g.fillStyle = fill;
      g.beginPath();
      g.arc(48, 40, 22, 0, Math.PI * 2);
      g.fill();
      g.fillRect(18, 70, 60, 26);
      return canvas.toDataURL(mime).split(',')[1]!;
    },
    [colour, type] as const,
  );
  return Buffer.from(base64, 'base64');
}

async function avatarObjects(userId: string): Promise<string[]> {
  const { data, error } = await admin.storage.from('avatars').list(userId, { limit: 100 });
  if (error) throw new Error(`listing avatars failed: ${error.message}`);
  return (data ?? []).filter((o) => o.id !== null).map((o) => `${userId}/${o.name}`);
}

/** The picture the account itself names, read from the auth records. */
async function accountAvatar(userId: string): Promise<string> {
  // The id comes from the cloud's own sign-up answer; it is checked to be a
  // UUID before it goes into the statement all the same.
  expect(userId).toMatch(/^[0-9a-f-]{36}$/);
  return app.cloud.sql(
    `select raw_user_meta_data->>'avatar_url' from auth.users where id = '${userId}'`,
  );
}

/** The object path behind a public address of the local cloud. */
function objectPath(address: string, bucket: string): string {
  const marker = `/storage/v1/object/public/${bucket}/`;
  expect(address.startsWith(app.cloud.url + marker)).toBe(true);
  return decodeURIComponent(address.slice(app.cloud.url.length + marker.length));
}

describe('settings panel', () => {
  it('opens over the dashboard and over a workspace, moves by its header, and closes', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await signedIn(writer);

    await openSettings(page);
    expect(await tabNames(page)).toEqual([
      'General Preferences',
      'Personalization',
      'Appearance',
      'Roadmap',
      'Account',
      'Social',
      'Privacy',
      'Contact',
    ]);
    expect(await selectedTab(page)).toBe('General Preferences');
    await page.getByRole('heading', { name: 'Project Settings' }).waitFor();

    // Dragging the header moves the panel; a new opening starts centred again.
    const before = (await panel(page).boundingBox())!;
    const title = page.getByRole('heading', { name: 'Project Settings' });
    const grip = (await title.boundingBox())!;
    await page.mouse.move(grip.x + 10, grip.y + 5);
    await page.mouse.down();
    await page.mouse.move(grip.x + 90, grip.y + 45, { steps: 5 });
    await page.mouse.up();
    const moved = (await panel(page).boundingBox())!;
    expect(Math.round(moved.x - before.x)).toBe(80);
    expect(Math.round(moved.y - before.y)).toBe(40);
    await page.getByRole('button', { name: 'Close settings' }).click();
    await panel(page).waitFor({ state: 'detached' });
    await openSettings(page);
    expect((await panel(page).boundingBox())!.x).toBeCloseTo(before.x, 0);
    await page.keyboard.press('Escape');
    await panel(page).waitFor({ state: 'detached' });

    const projectId = await createProject(cloud, writer, 'The Salt Road');
    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.locator('.project-workspace-root').waitFor();
    await openSettings(page);
    // In a project the writer may edit, the panel opens on the manuscript.
    expect(await selectedTab(page)).toBe('Manuscript');
    await panel(page).getByRole('tab', { name: 'Account' }).click();
    await panel(page).getByText(writer.username, { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Close settings' }).click();
    await panel(page).waitFor({ state: 'detached' });
    expect(new URL(page.url()).pathname).toBe(`/project/${projectId}`);
  });

  it('switches the language and shows every pane in both languages', async () => {
    const { page } = app;
    await signedIn();
    const tour = async (language: 'en' | 'es') => {
      const label = {
        en: ['General Preferences', 'Roadmap', 'Account', 'Contact', 'Patchnotes', 'Support'],
        es: [
          'Preferencias generales',
          'Hoja de ruta',
          'Cuenta',
          'Contacto',
          'Notas de versión',
          'Soporte',
        ],
      }[language];
      const [general, roadmap, account, contact, notes, support] = label as [
        string,
        string,
        string,
        string,
        string,
        string,
      ];
      await panel(page).getByRole('tab', { name: general }).click();
      await screenshot(page, `settings-general-${language}`);
      await panel(page).getByRole('tab', { name: roadmap }).click();
      await panel(page).locator('.settings-roadmap-block--current').waitFor();
      await screenshot(page, `settings-roadmap-${language}`);
      await panel(page).getByRole('button', { name: notes }).click();
      const releaseNotes = page.locator('.settings-notes');
      await releaseNotes.waitFor();
      expect(await releaseNotes.locator('.settings-release-version').first().textContent()).toBe(
        'v0.3.10',
      );
      await screenshot(page, `settings-release-notes-${language}`);
      await page.keyboard.press('Escape');
      await releaseNotes.waitFor({ state: 'detached' });
      await panel(page).getByRole('tab', { name: account }).click();
      await panel(page).locator('.settings-identity-name').waitFor();
      await screenshot(page, `settings-account-${language}`);
      await panel(page).getByRole('tab', { name: contact }).click();
      // The maker's addresses are build settings; a build without them shows no channel.
      const supportButton = panel(page).getByRole('button', { name: support, exact: true });
      if ((await supportButton.count()) > 0) await supportButton.click();
      await screenshot(page, `settings-contact-${language}`);
    };

    await openSettings(page);
    await tour('en');
    await panel(page).getByRole('tab', { name: 'General Preferences' }).click();
    await page.locator('#nerith-language-select').selectOption('es');
    await page.getByRole('heading', { name: 'Ajustes del proyecto' }).waitFor();
    expect(await tabNames(page)).toEqual([
      'Preferencias generales',
      'Personalización',
      'Apariencia',
      'Hoja de ruta',
      'Cuenta',
      'Social',
      'Privacidad',
      'Contacto',
    ]);
    await tour('es');
    await panel(page).getByRole('tab', { name: 'Preferencias generales' }).click();
    await page.locator('#nerith-language-select').selectOption('en');
    await page.getByRole('heading', { name: 'Project Settings' }).waitFor();
    await page.getByRole('button', { name: 'Close settings' }).click();
  });

  it('changes the profile picture, shows it, and removes the old one only after the new one is in place', async () => {
    const { page } = app;
    const userId = await signedIn();
    await openSettings(page);
    await panel(page).getByRole('tab', { name: 'Account' }).click();
    const avatar = panel(page).getByRole('button', { name: 'Change profile picture' });
    const input = panel(page).getByTestId('settings-avatar-file');
    const image = avatar.locator('img');
    await panel(page).locator('.settings-identity-name').waitFor();
    expect(await image.count()).toBe(0);

    // Refused files leave the pane as it was and usable.
    await input.setInputFiles({
      name: 'notes.txt',
      mimeType: 'text/plain',
      buffer: Buffer.from('hi'),
    });
    await panel(page).getByText('Please choose a valid image file.').waitFor();
    await screenshot(page, 'settings-account-avatar-error-en');
    const oversize = Buffer.alloc(5 * 1024 * 1024 + 1);
    await input.setInputFiles({ name: 'huge.png', mimeType: 'image/png', buffer: oversize });
    await panel(page).getByText('Image must be 5 MB or smaller.').waitFor();
    expect(await avatarObjects(userId)).toEqual([]);

    await input.setInputFiles({
      name: 'portrait.PNG',
      mimeType: 'image/png',
      buffer: await picture(page, '#2563eb', 'image/png'),
    });
    await image.waitFor();
    await expect.poll(() => image.evaluate((img: HTMLImageElement) => img.naturalWidth)).toBe(96);
    const first = (await image.getAttribute('src'))!;
    const firstPath = objectPath(first, 'avatars');
    expect(firstPath).toMatch(new RegExp(`^${userId}/avatar-${userId}-\\d+\\.png$`));
    expect(await avatarObjects(userId)).toEqual([firstPath]);
    expect(await accountAvatar(userId)).toBe(first);
    const { data: profile } = await admin
      .from('profiles')
      .select('avatar_url')
      .eq('id', userId)
      .single();
    expect(profile?.avatar_url).toBe(first);
    await screenshot(page, 'settings-account-avatar-en');

    // A second picture replaces the first everywhere, and the first file goes.
    await input.setInputFiles({
      name: 'second.jpeg',
      mimeType: 'image/jpeg',
      buffer: await picture(page, '#16a34a', 'image/jpeg'),
    });
    await expect.poll(() => image.getAttribute('src')).not.toBe(first);
    const second = (await image.getAttribute('src'))!;
    const secondPath = objectPath(second, 'avatars');
    expect(secondPath).toMatch(/\.jpeg$/);
    await expect.poll(() => avatarObjects(userId)).toEqual([secondPath]);
    const { data: after } = await admin
      .from('profiles')
      .select('avatar_url')
      .eq('id', userId)
      .single();
    expect(after?.avatar_url).toBe(second);
    expect(await accountAvatar(userId)).toBe(second);

    // The picture comes from the account, so a fresh page shows it too.
    await page.reload();
    await waitForShell(page);
    await openSettings(page);
    await panel(page).getByRole('tab', { name: 'Account' }).click();
    await expect.poll(() => image.getAttribute('src')).toBe(second);
    await page.getByRole('button', { name: 'Close settings' }).click();
  });

  it("shows the new picture to a collaborator on the owner's shared project card", async () => {
    const { page, baseUrl, cloud } = app;
    const owner = newWriter();
    const reader = newWriter();
    await signedIn(owner);
    const readerId = await createAccount(cloud, reader);
    const projectId = await createProject(cloud, owner, 'Shared Tides');
    const ownerClient = await signedInClient(cloud, owner);
    await makeFriends(cloud, ownerClient, readerId);
    const shared = await ownerClient
      .from('project_members')
      .insert({ project_id: projectId, user_id: readerId, role: 'reader' });
    expect(shared.error).toBeNull();

    await openSettings(page);
    await panel(page).getByRole('tab', { name: 'Account' }).click();
    await panel(page)
      .getByTestId('settings-avatar-file')
      .setInputFiles({
        name: 'owner.png',
        mimeType: 'image/png',
        buffer: await picture(page, '#9333ea', 'image/png'),
      });
    const image = panel(page)
      .getByRole('button', { name: 'Change profile picture' })
      .locator('img');
    await image.waitFor();
    const address = (await image.getAttribute('src'))!;

    await freshStart(page, baseUrl);
    await signInWith(page, reader.username, reader.password);
    await waitForShell(page);
    await page.keyboard.press('Escape');
    const card = page.getByTestId('dashboard').locator(`img[src="${address}"]`);
    await card.waitFor({ state: 'attached' });
    expect(await card.count()).toBe(1);
    await card.scrollIntoViewIfNeeded();
    await screenshot(page, 'settings-avatar-on-shared-card-en');
  });

  it('changes the password, signs out from the panel and signs in with the new password only', async () => {
    const { page } = app;
    const writer = newWriter();
    await signedIn(writer);
    await openSettings(page);
    await panel(page).getByRole('tab', { name: 'Account' }).click();
    await panel(page).getByRole('button', { name: 'Change password' }).click();
    const save = panel(page).getByRole('button', { name: 'Save' });
    const fresh = `${writer.password}-new`;
    await panel(page).getByLabel('New password').fill(fresh);
    await panel(page).getByLabel('Confirm password').fill(fresh.slice(0, -1));
    await panel(page).getByText('Passwords do not match.').waitFor();
    expect(await save.isDisabled()).toBe(true);
    await panel(page).getByLabel('Confirm password').fill(fresh);
    await save.click();
    await panel(page).getByText('Password updated successfully.').waitFor();
    expect(await panel(page).getByLabel('New password').count()).toBe(0);

    await panel(page).getByRole('button', { name: 'Sign out' }).click();
    await page.getByTestId('sign-in-book').waitFor();
    expect(await panel(page).count()).toBe(0);
    expect(new URL(page.url()).pathname).toBe('/');

    // The pointer still rests where the panel's button was, over the book; it
    // has to come in from outside for the cover to open.
    await page.mouse.move(1, 1);
    await signInWith(page, writer.username, writer.password);
    expect(await noticeMessage(page)).toBe(
      "That email, username, or password doesn't look right. Check them and try again.",
    );
    await page.getByRole('dialog').locator('.modal-button--primary').click();
    await page.locator('input[name="password"]').fill(fresh);
    await page.locator('form.auth-form button[type="submit"]').click();
    await waitForShell(page);
  });

  it('files a support ticket with its attachment, and refuses a blank subject', async () => {
    const { page } = app;
    const userId = await signedIn();
    await openSettings(page);
    await panel(page).getByRole('tab', { name: 'Contact' }).click();
    const send = panel(page).getByRole('button', { name: 'Send message' });

    await panel(page).getByLabel('Message').fill('Nothing happens when I export.');
    await send.click();
    await page.getByText('Please fill in the subject and message.').waitFor();

    await panel(page).getByLabel('Subject').fill('  Export to Word error  ');
    await panel(page)
      .getByTestId('settings-contact-file')
      .setInputFiles({
        name: 'crash log.txt',
        mimeType: 'text/plain',
        buffer: Buffer.from('export failed at chapter 3\n'),
      });
    await panel(page).getByText('crash log.txt').waitFor();
    await send.click();
    await page.getByText('Your message was sent successfully.').waitFor();
    expect(await panel(page).getByLabel('Subject').inputValue()).toBe('');
    expect(await panel(page).locator('.settings-contact-filename').textContent()).toBe('');

    const { data: tickets, error } = await admin
      .from('support_tickets')
      .select('user_id, subject, message, attachment_url')
      .eq('user_id', userId);
    expect(error).toBeNull();
    expect(tickets).toHaveLength(1);
    const ticket = tickets![0]!;
    expect(ticket.subject).toBe('Export to Word error');
    expect(ticket.message).toBe('Nothing happens when I export.');
    const path = objectPath(String(ticket.attachment_url), 'support_attachments');
    expect(path).toMatch(new RegExp(`^${userId}/\\d+_crash log\\.txt$`));
    const { data: file } = await admin.storage.from('support_attachments').download(path);
    expect(await file?.text()).toBe('export failed at chapter 3\n');
    await page.getByRole('button', { name: 'Close settings' }).click();
  });
});
