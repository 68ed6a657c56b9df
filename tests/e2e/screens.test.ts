/**
 * Screenshots of the sign-in book and the signed-in shell in both languages,
 * kept under build/test-artifacts/e2e for a person to look at.
 */
import { mkdir } from 'node:fs/promises';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { ARTIFACTS, startApp, type App, screenshot } from './support/app';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  openBook,
  openResetLink,
  signInWith,
  waitForShell,
} from './support/writer';

let app: App;
beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

async function setLanguage(page: Page, language: 'en' | 'es'): Promise<void> {
  await page.evaluate((lang) => window.localStorage.setItem('nerith_language', lang), language);
  await page.reload();
}

describe.each(['en', 'es'] as const)('screens in %s', (language) => {
  it('the sign-in book, closed and open in each mode', async () => {
    const { page, baseUrl } = app;
    await freshStart(page, baseUrl);
    await setLanguage(page, language);
    await page.getByTestId('sign-in-book').waitFor();
    await screenshot(page, `sign-in-closed-${language}`);
    await openBook(page);
    await screenshot(page, `sign-in-open-${language}`);
    const toggle = language === 'en' ? 'Sign up' : 'Regístrate';
    await page.getByRole('button', { name: toggle }).click();
    await screenshot(page, `sign-up-${language}`);
    await page
      .getByRole('button', { name: language === 'en' ? 'Sign in' : 'Inicia sesión' })
      .click();
    await page
      .getByRole('button', {
        name: language === 'en' ? 'Forgot your password?' : '¿Olvidaste tu contraseña?',
      })
      .click();
    await screenshot(page, `reset-request-${language}`);
    expect(await page.locator('.auth-title').textContent()).toBe(
      language === 'en' ? 'Reset your password' : 'Recupera tu contraseña',
    );
  });

  it('the new-password form opened by a reset link', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await createAccount(cloud, writer);
    await freshStart(page, baseUrl);
    await setLanguage(page, language);
    await openResetLink(page, baseUrl, cloud, writer);
    await page.locator('input[name="confirmPassword"]').waitFor();
    await screenshot(page, `new-password-${language}`);
    expect(await page.locator('.auth-title').textContent()).toBe(
      language === 'en' ? 'Choose a new password' : 'Elige una contraseña nueva',
    );
  });

  it('the signed-in shell on the dashboard and in a project', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await createAccount(cloud, writer);
    const projectId = await createProject(
      cloud,
      writer,
      language === 'en' ? 'The Salt Road' : 'El camino de la sal',
    );
    await freshStart(page, baseUrl);
    await setLanguage(page, language);
    await signInWith(page, writer.username, writer.password);
    await waitForShell(page);
    await page.getByRole('dialog').waitFor();
    await screenshot(page, `welcome-${language}`);
    await page.keyboard.press('Escape');
    await screenshot(page, `dashboard-${language}`);
    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.locator('.project-workspace-root').waitFor();
    await screenshot(page, `workspace-${language}`);
    expect(await page.locator('[role="tab"]').count()).toBe(7);
  });
});
