/**
 * The writing dashboard in a real browser against the local cloud: today's
 * words and the streak, the goal editor, the export (only the writer's own
 * tallies), a tracker import with its report, a refused file, and deletion
 * behind its countdown; then every view in both languages over a year of
 * history, kept as screenshots under build/test-artifacts/e2e.
 */
import { mkdir, readFile } from 'node:fs/promises';
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ARTIFACTS, screenshot, startApp, type App } from './support/app';
import { addChapters } from './support/canvas';
import { serviceClient } from './support/service';
import {
  createAccount,
  createProject,
  freshStart,
  newWriter,
  signInWith,
  waitForShell,
  type Writer,
} from './support/writer';

let app: App;
let admin: SupabaseClient;

beforeAll(async () => {
  app = await startApp();
  admin = serviceClient(app.cloud);
  await mkdir(ARTIFACTS, { recursive: true });
});
afterAll(async () => {
  await app?.stop();
});

/** The local calendar day `offset` days from today; the browser runs on this machine's clock. */
function day(offset = 0): string {
  const at = new Date();
  at.setDate(at.getDate() + offset);
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

interface Tally {
  user_id: string;
  project_id: string;
  session_date: string;
  words_added: number;
}

async function seed(rows: Tally[]): Promise<void> {
  for (let i = 0; i < rows.length; i += 500) {
    const { error } = await admin.from('writing_sessions').insert(rows.slice(i, i + 500));
    if (error) throw new Error(`seeding tallies failed: ${error.message}`);
  }
}

async function tallies(userId: string, projectId: string) {
  const { data, error } = await admin
    .from('writing_sessions')
    .select('session_date, words_added, chapter_id')
    .eq('user_id', userId)
    .eq('project_id', projectId)
    .order('session_date');
  if (error) throw new Error(error.message);
  return data as { session_date: string; words_added: number; chapter_id: string | null }[];
}

async function signIn(page: Page, writer: Writer): Promise<void> {
  await freshStart(page, app.baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('button', { name: "Don't show again" }).click();
}

const dashboard = (page: Page) => page.locator('.stats-dashboard');
const status = (page: Page) => page.getByTestId('stats-status');

/** Opens the settings panel on its account tab. */
async function accountTab(page: Page, tab = 'Account'): Promise<Locator> {
  await page.locator('.nav-item--settings').click();
  const panel = page.locator('.settings-panel');
  await panel.getByRole('tab', { name: tab }).click();
  return panel;
}

describe('writing dashboard', () => {
  it('shows today and the streak, saves a goal, exports only the writer’s rows, imports a tracker file and deletes behind a countdown', async () => {
    const { page, cloud, baseUrl } = app;
    const writer = newWriter();
    const other = newWriter();
    const writerId = await createAccount(cloud, writer);
    const otherId = await createAccount(cloud, other);
    const projectId = await createProject(cloud, writer, 'The Salt: Road?');
    const elsewhere = await createProject(cloud, writer, 'Another Book');
    await addChapters(cloud, writer, projectId, [
      { title: 'One', content: '<p>The tide came in slowly</p>' },
      { title: 'Two', content: '<p>and went out again.</p>' },
    ]);
    // Three days in a row ending today; a tally of another project and
    // another writer's tally of this project must stay out of every figure.
    await seed([
      { user_id: writerId, project_id: projectId, session_date: day(-2), words_added: 300 },
      { user_id: writerId, project_id: projectId, session_date: day(-1), words_added: 400 },
      { user_id: writerId, project_id: projectId, session_date: day(0), words_added: 450 },
      { user_id: writerId, project_id: projectId, session_date: day(0), words_added: 150 },
      { user_id: writerId, project_id: elsewhere, session_date: day(0), words_added: 9000 },
      { user_id: otherId, project_id: projectId, session_date: day(0), words_added: 7777 },
    ]);
    const { error: goalError } = await admin
      .from('project_goals')
      .insert({ project_id: projectId, daily_word_goal: 500 });
    expect(goalError).toBeNull();

    await signIn(page, writer);
    // On the dashboard there is no project to show statistics for.
    const panel = await accountTab(page);
    const cta = panel.getByRole('button', { name: /View my stats & achievements/ });
    expect(await cta.isDisabled()).toBe(true);
    await panel.getByText('Open a manuscript to see stats for that project.').waitFor();
    await page.getByRole('button', { name: 'Close settings' }).click();

    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.locator('.project-workspace-root').waitFor();
    await accountTab(page);
    await cta.click();
    await dashboard(page).waitFor();
    const streak = page.getByTestId('stats-streak');
    await streak.locator('strong', { hasText: '3' }).waitFor();
    expect(await streak.textContent()).toContain('Best streak: 3 days');
    expect(await page.getByTestId('stats-today').textContent()).toBe('Today: 600 words');
    // Two chapters of five and four words.
    expect(await page.getByTestId('stats-project-total').locator('strong').textContent()).toBe('9');
    const goal = page.getByTestId('stats-goal');
    expect(await goal.locator('.stats-goal-ratio').textContent()).toBe('600 / 500 words');
    expect(await goal.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('100');
    expect(
      await page
        .locator('.stats-badge[data-unlocked="true"]')
        .evaluateAll((items) => items.map((i) => i.getAttribute('data-badge'))),
    ).toEqual(['first_words', 'words_1k', 'goal_crusher']);
    expect(await page.locator(`.stats-day[data-date="${day(0)}"]`).getAttribute('data-level')).toBe(
      '4',
    );

    // The goal editor takes whole numbers only and saves for the writer and the project.
    await goal.getByRole('button', { name: 'Edit' }).click();
    const editor = page.locator('.stats-goal-editor');
    await editor.getByRole('textbox').fill('7a50');
    expect(await editor.getByRole('textbox').inputValue()).toBe('750');
    await editor.getByRole('button', { name: 'Save goals' }).click();
    await editor.waitFor({ state: 'detached' });
    await goal.locator('.stats-goal-ratio', { hasText: '600 / 750 words' }).waitFor();
    const { data: goals } = await admin
      .from('project_goals')
      .select('daily_word_goal')
      .eq('project_id', projectId)
      .single();
    expect(goals).toEqual({ daily_word_goal: 750 });
    const { data: ownGoal } = await admin
      .from('user_goals')
      .select('daily_word_goal')
      .eq('user_id', writerId)
      .single();
    expect(ownGoal).toEqual({ daily_word_goal: 750 });

    // Export: in a browser the file arrives as a download.
    const downloading = page.waitForEvent('download');
    await dashboard(page).getByRole('button', { name: 'Export my data' }).click();
    const download = await downloading;
    expect(download.suggestedFilename()).toBe('nerith_stats_The_Salt_Road.json');
    const exported = JSON.parse(await readFile((await download.path())!, 'utf8')) as {
      project_id: string;
      user_id: string;
      goals: { daily_word_goal: number } | null;
      sessions: {
        user_id: string;
        project_id: string;
        session_date: string;
        words_added: number;
      }[];
    };
    await status(page).filter({ hasText: 'Statistics exported successfully.' }).waitFor();
    expect(exported.project_id).toBe(projectId);
    expect(exported.user_id).toBe(writerId);
    expect(exported.goals?.daily_word_goal).toBe(750);
    // Oldest day first; tallies stored in the same moment have no order of their own.
    const exportedRows = exported.sessions.map((s) => [
      s.user_id,
      s.project_id,
      s.session_date,
      s.words_added,
    ]);
    expect(exportedRows.map((row) => row[2])).toEqual([day(-2), day(-1), day(0), day(0)]);
    expect(exportedRows).toEqual(
      expect.arrayContaining([
        [writerId, projectId, day(-2), 300],
        [writerId, projectId, day(-1), 400],
        [writerId, projectId, day(0), 450],
        [writerId, projectId, day(0), 150],
      ]),
    );

    // A file that is not JSON is refused and stores nothing.
    const picker = page.getByTestId('stats-import-file');
    await picker.setInputFiles({
      name: 'broken.json',
      mimeType: 'application/json',
      buffer: Buffer.from('{"tallies": ['),
    });
    await status(page).filter({ hasText: 'Invalid JSON file.' }).waitFor();
    expect(await tallies(writerId, projectId)).toHaveLength(4);

    // A tracker export: two tallies of one day, one of another unit, and one
    // dated on a day that does not exist.
    const imported = day(-10);
    await picker.setInputFiles({
      name: 'tracker.json',
      mimeType: 'application/json',
      buffer: Buffer.from(
        JSON.stringify([
          { date: imported, measure: 'word', count: 300 },
          { date: imported, measure: 'word', count: 200 },
          { date: imported, measure: 'time', count: 45 },
          { date: '2023-02-30', measure: 'word', count: 80 },
        ]),
      ),
    });
    await status(page)
      .filter({ hasText: 'Imported 1 rows (1 days, 2 tallies in file). (1 parser warnings.)' })
      .waitFor();
    expect((await tallies(writerId, projectId)).filter((t) => t.session_date === imported)).toEqual(
      [{ session_date: imported, words_added: 500, chapter_id: null }],
    );
    await screenshot(page, 'writing-stats-after-import-en');

    // Deleting waits five seconds before it can be confirmed.
    await dashboard(page)
      .getByRole('button', { name: 'Delete session statistics for this project' })
      .click();
    const confirm = page.locator('.stats-delete-confirm');
    const confirmButton = confirm.locator('.modal-button--danger');
    expect(await confirmButton.textContent()).toMatch(/^Wait [1-5] seconds…$/);
    expect(await confirmButton.isDisabled()).toBe(true);
    await screenshot(page, 'writing-stats-delete-wait-en');
    await confirm
      .getByRole('button', { name: 'Yes, delete everything' })
      .click({ timeout: 10_000 });
    await confirm.waitFor({ state: 'detached' });
    await status(page).filter({ hasText: "This project's session history was deleted." }).waitFor();
    await page.getByTestId('stats-today').filter({ hasText: 'Today: 0 words' }).waitFor();
    await streak.locator('strong', { hasText: '0' }).waitFor();
    expect(await tallies(writerId, projectId)).toEqual([]);
    // Only this writer's rows of this project went.
    expect(await tallies(writerId, elsewhere)).toHaveLength(1);
    expect(await tallies(otherId, projectId)).toHaveLength(1);

    await page.keyboard.press('Escape');
    await dashboard(page).waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Close settings' }).click();
  });

  it('shows every view in both languages over a year of history', async () => {
    const { page, cloud, baseUrl } = app;
    const writer = newWriter();
    const writerId = await createAccount(cloud, writer);
    const projectId = await createProject(cloud, writer, 'Year of Ink');
    // A year of writing with rest days and one long run ending today, so every
    // heat level, the streak badges and the growth line all have something to show.
    const rows: Tally[] = [];
    for (let i = 365; i >= 0; i--) {
      const rest = i === 41 || (i > 41 && (i % 7 === 3 || i % 11 === 0));
      if (rest) continue;
      const words = [150, 420, 700, 980, 1300, 5200][(i * 7) % 6]!;
      rows.push({
        user_id: writerId,
        project_id: projectId,
        session_date: day(-i),
        words_added: words,
      });
    }
    await seed(rows);
    await admin.from('project_goals').insert({ project_id: projectId, daily_word_goal: 1000 });

    await signIn(page, writer);
    await page.goto(`${baseUrl}/project/${projectId}`);
    await page.locator('.project-workspace-root').waitFor();

    const tour = async (language: 'en' | 'es') => {
      const words = {
        en: {
          account: 'Account',
          cta: /View my stats & achievements/,
          tabs: ['This month', '6 months', 'Custom months', 'Linear growth'],
          warning: 'Showing up to 12 months.',
        },
        es: {
          account: 'Cuenta',
          cta: /Ver mis estadísticas y logros/,
          tabs: ['Este mes', '6 meses', 'Meses a elegir', 'Crecimiento lineal'],
          warning: 'Se muestran como máximo 12 meses.',
        },
      }[language];
      const panel = page.locator('.settings-panel');
      await panel.getByRole('tab', { name: words.account }).click();
      await panel.getByRole('button', { name: words.cta }).click();
      await dashboard(page).waitFor();
      await page.getByTestId('stats-streak').locator('strong', { hasText: '41' }).waitFor();
      const [thisMonth, sixMonths, custom, linear] = words.tabs as [string, string, string, string];

      await page.getByRole('tab', { name: thisMonth }).click();
      await screenshot(page, `writing-stats-this-month-${language}`);

      // A year of this much writing unlocks every badge but the novel-sized
      // one: the project has no chapters.
      await page.locator('.stats-badges').scrollIntoViewIfNeeded();
      expect(
        await page
          .locator('.stats-badge[data-unlocked="false"]')
          .evaluateAll((items) => items.map((i) => i.getAttribute('data-badge'))),
      ).toEqual(['goal_crusher', 'manuscript_50k']);
      await screenshot(page, `writing-stats-badges-${language}`);

      await page.getByRole('tab', { name: sixMonths }).click();
      expect(await page.locator('.stats-month').count()).toBe(6);
      await screenshot(page, `writing-stats-6-months-${language}`);

      await page.getByRole('tab', { name: custom }).click();
      const [from, to] = [
        page.locator('input[type="month"]').first(),
        page.locator('input[type="month"]').last(),
      ];
      const now = day(0).slice(0, 7);
      const year = Number(now.slice(0, 4));
      await to.fill(now);
      await from.fill(`${year - 1}-01`);
      await page.getByText(words.warning).waitFor();
      expect(await page.locator('.stats-month').count()).toBe(12);
      await screenshot(page, `writing-stats-custom-${language}`);

      await page.getByRole('tab', { name: linear }).click();
      await page.locator('.stats-growth-chart .recharts-line-dot').first().waitFor();
      expect(Number(await page.locator('.stats-growth-chart').getAttribute('data-points'))).toBe(
        rows.length,
      );
      await screenshot(page, `writing-stats-linear-${language}`);

      await page.keyboard.press('Escape');
      await dashboard(page).waitFor({ state: 'detached' });
    };

    await accountTab(page);
    await tour('en');
    await page.locator('.settings-panel').getByRole('tab', { name: 'General Preferences' }).click();
    await page.locator('#nerith-language-select').selectOption('es');
    await page.getByRole('heading', { name: 'Ajustes del proyecto' }).waitFor();
    await tour('es');
    await page
      .locator('.settings-panel')
      .getByRole('tab', { name: 'Preferencias generales' })
      .click();
    await page.locator('#nerith-language-select').selectOption('en');
    await page.getByRole('heading', { name: 'Project Settings' }).waitFor();
  });
});
