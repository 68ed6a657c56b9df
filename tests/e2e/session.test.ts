import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, type App } from './support/app';
import {
  createAccount,
  createProject,
  expectPath,
  freshStart,
  newWriter,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';

let app: App;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

/** A writer signed in on the dashboard with the welcome dialog dismissed. */
async function signedIn(writer: Writer): Promise<void> {
  const { page, baseUrl, cloud } = app;
  await createAccount(cloud, writer);
  await freshStart(page, baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('button', { name: "Don't show again" }).click();
}

describe('session and route memory across reloads', () => {
  it('keeps the session over a reload', async () => {
    const { page } = app;
    await signedIn(newWriter());
    await page.reload();
    await waitForShell(page);
    expect(await page.getByTestId('sign-in-book').count()).toBe(0);
    // The welcome belongs to an explicit sign-in only.
    expect(await page.getByRole('dialog').count()).toBe(0);
  });

  it('returns into the open project after a reload, and stays home after the dashboard button', async () => {
    const { page, baseUrl, cloud } = app;
    const writer = newWriter();
    await signedIn(writer);
    const projectId = await createProject(cloud, writer, 'The Salt Road');
    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.locator('.project-workspace-root').waitFor();

    await page.reload();
    await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
    expectPath(page, `/project/${projectId}`);

    // Opening the dashboard address by hand within the half hour goes back in.
    await page.goto(`${baseUrl}/`);
    await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();
    expectPath(page, `/project/${projectId}`);

    await page.getByRole('button', { name: 'Dashboard' }).click();
    await page.getByTestId('dashboard').waitFor();
    await page.reload();
    await page.getByTestId('dashboard').getByText('The Salt Road').waitFor();
    expectPath(page, '/');
  });

  it('leaves a project the writer cannot open and does not come back to it', async () => {
    const { page, baseUrl, cloud } = app;
    const owner = newWriter();
    await createAccount(cloud, owner);
    const foreign = await createProject(cloud, owner, 'Not yours');
    await signedIn(newWriter());
    await page.goto(`${baseUrl}/project/${foreign}`);
    await page.getByTestId('dashboard').waitFor();
    expectPath(page, '/');
    await page.reload();
    await page.getByTestId('dashboard').waitFor();
    expectPath(page, '/');
  });

  it('switches to Spanish, keeps it over a reload, changes the visible texts, and follows the writer to a new machine', async () => {
    const { page, baseUrl } = app;
    const writer = newWriter();
    await signedIn(writer);
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.locator('#nerith-language-select').selectOption('es');
    await page.getByRole('heading', { name: 'Ajustes' }).waitFor();
    await page.getByRole('button', { name: 'Cerrar ajustes', exact: true }).click();
    await page.reload();
    await waitForShell(page);
    await page.getByRole('heading', { name: 'Proyectos', exact: true }).waitFor();
    expect(await page.getByRole('button', { name: 'Cerrar sesión', exact: true }).count()).toBe(1);
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('es');

    // A machine that has never seen this writer starts in English and takes
    // the language from the profile at sign-in.
    await freshStart(page, baseUrl);
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
    await signInWith(page, writer.username, writer.password);
    await page.getByRole('heading', { name: 'Proyectos', exact: true }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('nerith_language'))).toBe('es');
  });
});
