import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startApp, type App } from './support/app';
import {
  createAccount,
  createProject,
  expectPath,
  freshStart,
  newWriter,
  signedInClient,
  signInWith,
  waitForShell,
} from './support/writer';
import { makeFriends } from './support/service';

let app: App;
beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

describe('a collaborator in a shared project', () => {
  it('reads with the slim navigation and is sent home with a notice when the owner removes them', async () => {
    const { page, baseUrl, cloud } = app;
    const owner = newWriter();
    const reader = newWriter();
    await createAccount(cloud, owner);
    const readerId = await createAccount(cloud, reader);
    const projectId = await createProject(cloud, owner, 'Shared Tides');
    const ownerClient = await signedInClient(cloud, owner);
    await makeFriends(cloud, ownerClient, readerId);
    const shared = await ownerClient
      .from('project_members')
      .insert({ project_id: projectId, user_id: readerId, role: 'reader' });
    expect(shared.error).toBeNull();

    await freshStart(page, baseUrl);
    await signInWith(page, reader.username, reader.password);
    await waitForShell(page);
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByTestId('dashboard').getByText('Shared Tides').click();
    await page.locator(`.project-workspace-root[data-project-id="${projectId}"]`).waitFor();

    const badge = page.locator('.role-badge');
    await badge.waitFor();
    expect(await badge.textContent()).toBe('Reader');
    expect(await badge.getAttribute('title')).toBe(
      'Collaborator with read-only access to this project',
    );
    await expect
      .poll(() =>
        page
          .locator('[role="tab"]')
          .evaluateAll((tabs) => tabs.map((t) => t.getAttribute('data-tab'))),
      )
      .toEqual(['canvas', 'wiki', 'esquema']);

    const removed = await ownerClient
      .from('project_members')
      .delete()
      .eq('project_id', projectId)
      .eq('user_id', readerId);
    expect(removed.error).toBeNull();
    const notice = page.getByRole('alert');
    await notice.waitFor();
    expect(await notice.textContent()).toBe('The owner has removed your access to this project.');
    expectPath(page, '/');
    // Forgotten: a reload does not try to return into the project.
    await page.reload();
    await page.getByTestId('dashboard').waitFor();
    expectPath(page, '/');
    expect(await page.getByTestId('dashboard').getByText('Shared Tides').count()).toBe(0);
  });
});
