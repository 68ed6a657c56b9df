import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, type App } from './support/app';
import { followVerifyLink, waitForLink } from './support/outbox';
import {
  closeNotice,
  createAccount,
  freshStart,
  newWriter,
  noticeMessage,
  openBook,
  signInWith,
  signOut,
  submit,
  waitForShell,
  expectPath,
} from './support/writer';

let app: App;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

describe('signing in and out', () => {
  it('signs up through the form, signs out, and signs back in by username with a welcome', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await freshStart(page, baseUrl);
    await openBook(page);
    await page.getByRole('button', { name: 'Sign up' }).click();
    await page.getByLabel('Username').fill(writer.username);
    await page.getByLabel('Email').fill(writer.email);
    await page.getByLabel('Password', { exact: true }).fill(writer.password);
    await page.getByLabel('Confirm password').fill(writer.password);
    // Without the legal tick the form cannot be sent.
    expect(await page.locator('form.auth-form button[type="submit"]').isDisabled()).toBe(true);
    await page.locator('input[name="acceptedLegal"]').check();
    await submit(page);

    // A cloud that confirms at once signs the writer in (the form's success
    // notice may flash before the shell replaces it); otherwise the notice
    // stays and the confirmation link waits in the outbox. The cloud's own
    // settings say which, so the test never guesses from what it saw first.
    const settings = (await (
      await fetch(`${cloud.url}/auth/v1/settings`, { headers: { apikey: cloud.anonKey } })
    ).json()) as { mailer_autoconfirm?: boolean };
    if (settings.mailer_autoconfirm) {
      await waitForShell(page);
      await signOut(page);
    } else {
      expect(await noticeMessage(page)).toBe(
        'Sign up successful. Check your email if account confirmation is required.',
      );
      await closeNotice(page);
      expect(await page.getByLabel('Username').inputValue()).toBe('');
      await followVerifyLink(await waitForLink(cloud.outboxDir, writer.email, 'signup'));
    }

    await signInWith(page, writer.username, writer.password);
    await waitForShell(page);
    expectPath(page, '/');
    await expect
      .poll(() => page.getByRole('dialog').textContent())
      .toContain(`Welcome back, ${writer.username}!`);
    await page.getByRole('button', { name: 'Close' }).click();
    await signOut(page);
    expect(
      await page.evaluate(() =>
        Object.keys(localStorage).filter((k) => k.startsWith('nerith_workspace')),
      ),
    ).toEqual([]);
  });

  it.each([
    {
      name: 'a wrong password',
      identifier: (w: { email: string }) => w.email,
      password: 'not-the-password',
      title: "Couldn't sign you in",
      message: "That email, username, or password doesn't look right. Check them and try again.",
    },
    {
      // The server checks the password before it names the account's address.
      name: 'a username with a wrong password',
      identifier: (w: { username: string }) => w.username,
      password: 'not-the-password',
      title: "Couldn't sign you in",
      message: "That email, username, or password doesn't look right. Check them and try again.",
    },
    {
      name: 'an unknown username',
      identifier: () => 'nobody_by_that_name',
      password: 'whatever',
      title: "Couldn't sign you in",
      message: 'User not found.',
    },
    {
      name: 'an empty password',
      identifier: (w: { email: string }) => w.email,
      password: '',
      title: 'Notice',
      message: 'Enter your email or username and password.',
    },
  ])('refuses $name with the written message', async ({ identifier, password, title, message }) => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await createAccount(cloud, writer);
    await freshStart(page, baseUrl);
    await signInWith(page, identifier(writer), password);
    expect(await noticeMessage(page)).toBe(message);
    expect(await page.getByRole('dialog').getByRole('heading').textContent()).toBe(title);
    await closeNotice(page);
    // Nothing typed is lost.
    expect(await page.getByLabel('Email or username').inputValue()).toBe(identifier(writer));
  });

  it('resets a forgotten password through the outbox link and signs in with the new one', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    const newPassword = `${writer.password}-new`;
    await createAccount(cloud, writer);
    await freshStart(page, baseUrl);
    await openBook(page);
    await page.getByRole('button', { name: 'Forgot your password?' }).click();
    await page.getByLabel('Email').fill(writer.email);
    await submit(page);
    expect(await noticeMessage(page)).toBe(
      'If an account exists for that email, a reset link will be sent.',
    );
    await closeNotice(page);

    const landing = await followVerifyLink(
      await waitForLink(cloud.outboxDir, writer.email, 'recovery'),
    );
    expect(landing.hash).toContain('type=recovery');
    // The cloud sends the browser to its configured site; here the page is served
    // elsewhere. A mail link opens a fresh page, not a jump within the open one.
    await page.goto('about:blank');
    await page.goto(`${baseUrl}/${landing.hash}`);
    await page.getByRole('heading', { name: 'Choose a new password' }).waitFor();
    await page.getByLabel('New password', { exact: true }).fill(newPassword);
    await page.getByLabel('Confirm new password').fill(newPassword);
    await submit(page);
    expect(await noticeMessage(page)).toBe('Password updated. You can sign in now.');
    await closeNotice(page);
    await waitForShell(page);

    await signOut(page);
    await signInWith(page, writer.email, writer.password);
    expect(await noticeMessage(page)).toContain("doesn't look right");
    await closeNotice(page);
    await page.getByLabel('Password', { exact: true }).fill(newPassword);
    await submit(page);
    await waitForShell(page);
  });
});
