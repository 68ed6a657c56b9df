/**
 * Word files in a real browser against the local cloud: the Manuscript tab
 * restyling the page, a three-chapter export read back by LibreOffice, an
 * import of a document LibreOffice wrote, a refused file, and an export
 * imported again. Screenshots of the tab and both dialogs in both languages
 * go to build/test-artifacts/e2e.
 */
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ARTIFACTS, screenshot, startApp, type App } from './support/app';
import { addChapters, openCanvas, storedChapters } from './support/canvas';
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

const run = promisify(execFile);
const FIXTURE = join(import.meta.dirname, 'fixtures', 'word-import.docx');

let app: App;
let work: string;
let writer: Writer;
let projectId: string;
/** The writer's own client, to read what the cloud kept. */
let own: Awaited<ReturnType<typeof signedInClient>>;
/** Every alert the page raised, in order; each is accepted. */
const alerts: string[] = [];

beforeAll(async () => {
  app = await startApp();
  await mkdir(ARTIFACTS, { recursive: true });
  work = await mkdtemp(join(tmpdir(), 'nerith-word-'));
  app.page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    void dialog.accept();
  });
  writer = newWriter();
  await createAccount(app.cloud, writer);
  own = await signedInClient(app.cloud, writer);
  projectId = await createProject(app.cloud, writer, 'El faro: "borrador" 1/2');
  await addChapters(app.cloud, writer, projectId, [
    { title: 'Uno', content: '<h1>Uno</h1><p>Primer capítulo con <em>cursiva</em>.</p>' },
    {
      title: 'Dos',
      content: '<h1>Dos</h1><ol><li><p>uno</p></li><li><p>dos</p></li></ol><hr><p>Fin del dos.</p>',
    },
    {
      title: 'Tres',
      content: '<h1>Tres</h1><p><span data-drop-cap="">E</span>ra la última.</p>',
    },
  ]);
  const { page, baseUrl } = app;
  await freshStart(page, baseUrl);
  await signInWith(page, writer.username, writer.password);
  await waitForShell(page);
  await page.getByRole('button', { name: "Don't show again" }).click();
  await page.goto(`${baseUrl}/project/${projectId}`);
  await openCanvas(page);
}, 120_000);

afterAll(async () => {
  await app?.stop();
  if (work) await rm(work, { recursive: true, force: true });
});

const panel = (page: Page) => page.locator('.settings-panel');

async function openManuscriptTab(page: Page): Promise<void> {
  await page.locator('.nav-item--settings').click();
  await panel(page).waitFor();
  await panel(page).locator('#manuscript-font-size').waitFor();
}

async function closeSettings(page: Page): Promise<void> {
  await page.keyboard.press('Escape');
  await panel(page).waitFor({ state: 'detached' });
}

/** Clicks "Export now" and gives back the bytes the browser downloaded. */
async function exportNow(page: Page, name: string): Promise<{ path: string; file: string }> {
  const download = page.waitForEvent('download');
  await panel(page)
    .getByRole('button', { name: /Export now|Exportar ahora/ })
    .click();
  const file = await download;
  const path = join(work, name);
  await file.saveAs(path);
  return { path, file: file.suggestedFilename() };
}

/** LibreOffice's reading of a .docx, as plain text and as HTML. */
async function readWithLibreOffice(path: string): Promise<{ text: string; html: string }> {
  const out = join(work, 'lo');
  const profile = `-env:UserInstallation=file://${join(work, 'lo-profile')}`;
  for (const format of ['txt:Text', 'html']) {
    await run('soffice', [profile, '--headless', '--convert-to', format, '--outdir', out, path], {
      timeout: 120_000,
    });
  }
  const base = join(
    out,
    path
      .split('/')
      .pop()!
      .replace(/\.docx$/, ''),
  );
  return {
    text: (await readFile(`${base}.txt`, 'utf8')).replace(/^\uFEFF/, ''),
    html: await readFile(`${base}.html`, 'utf8'),
  };
}

async function chooseFile(page: Page, path: string): Promise<void> {
  await page.getByTestId('import-docx-file').setInputFiles(path);
}

const importDialog = (page: Page) => page.locator('.import-docx');

describe('the Manuscript tab', () => {
  it('restyles the page as the writer types and keeps only values in range', async () => {
    const { page } = app;
    await openManuscriptTab(page);
    await screenshot(page, 'word-manuscript-pane-en');
    const size = panel(page).locator('#manuscript-font-size');
    await size.fill('24');
    await expect
      .poll(() => page.locator('.manuscript-text').evaluate((el) => getComputedStyle(el).fontSize))
      .toBe('32px');
    await size.fill('');
    await size.blur();
    expect(await size.inputValue()).toBe('24');
    await expect
      .poll(async () => {
        const { data } = await own.from('project_settings').select('font_size');
        return (data as { font_size: number }[] | null)?.[0]?.font_size;
      })
      .toBe(24);
    await size.fill('18');
    await closeSettings(page);
  });
});

describe('Word export', () => {
  it('writes a file LibreOffice reads with every chapter in order and two page breaks', async () => {
    const { page } = app;
    await openManuscriptTab(page);
    const { path, file } = await exportNow(page, 'three.docx');
    expect(file).toBe('El_faro_borrador_12_manuscrito.docx');
    const { text, html } = await readWithLibreOffice(path);
    const order = [
      'Uno',
      'Primer capítulo con cursiva.',
      'Dos',
      'uno',
      'dos',
      'Fin del dos.',
      'Tres',
      'Era la última.',
    ];
    let at = -1;
    for (const piece of order) {
      const next = text.indexOf(piece, at + 1);
      expect(next, piece).toBeGreaterThan(at);
      at = next;
    }
    expect([...html.matchAll(/page-break-before:\s*always/g)]).toHaveLength(2);
    await closeSettings(page);
  }, 180_000);
});

describe('Word import', () => {
  it('refuses a file that is not a .docx and stays usable', async () => {
    const { page } = app;
    await openManuscriptTab(page);
    await panel(page)
      .getByRole('button', { name: /Import from Word/ })
      .click();
    await importDialog(page).waitFor();
    await screenshot(page, 'word-import-empty-en');
    const notDocx = join(work, 'notes.docx');
    await writeFile(notDocx, 'just some text, not a package');
    alerts.length = 0;
    await chooseFile(page, notDocx);
    await expect
      .poll(() => alerts.slice())
      .toEqual(['Could not read the file. Make sure it is a valid .docx.']);
    expect(
      await importDialog(page).getByText('No chapters detected yet. Choose a .docx file.').count(),
    ).toBe(1);
    const protectedFile = join(work, 'locked.docx');
    await writeFile(
      protectedFile,
      Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0, 0]),
    );
    await chooseFile(page, protectedFile);
    await expect.poll(() => alerts.length).toBe(2);
    expect(alerts[1]).toContain('password-protected');
  });

  it('brings in the chapters of a document LibreOffice wrote, after the last one', async () => {
    const { page } = app;
    await chooseFile(page, FIXTURE);
    const cards = importDialog(page).locator('.import-docx-card');
    await expect.poll(() => cards.count()).toBe(4);
    await screenshot(page, 'word-import-detected-en');
    // The leading note is left out.
    await cards.first().locator('input[type="checkbox"]').uncheck();
    alerts.length = 0;
    await importDialog(page).getByRole('button', { name: 'Confirm import' }).click();
    await importDialog(page).waitFor({ state: 'detached' });
    expect(alerts).toEqual(['Imported 3 chapter(s).']);
    const stored = await storedChapters(app.cloud, writer, projectId);
    expect(stored.map((c) => c.title)).toEqual([
      'Uno',
      'Dos',
      'Tres',
      'La llegada',
      'La tormenta',
      'El regreso',
    ]);
    const { data } = await own
      .from('chapters')
      .select('title, order_index')
      .eq('project_id', projectId)
      .order('order_index');
    expect((data as { order_index: number }[]).map((c) => c.order_index)).toEqual([
      0, 1, 2, 3, 4, 5,
    ]);
    // LibreOffice writes the italics as a character style, which the standard
    // mapping leaves as plain text; the words themselves must all arrive.
    expect(stored[3]!.content.replace(/<\/?em>/g, '')).toBe(
      '<h1>La llegada</h1><p>El barco atracó al amanecer.</p><p>Nadie esperaba a nadie.</p>',
    );
    expect(stored[4]!.content).toContain('<ul><li>Viento</li><li>Lluvia</li></ul>');
    await closeSettings(page);
    // The open canvas lists them without a reload.
    await expect.poll(() => page.getByText('La tormenta').count()).toBeGreaterThan(0);
  });

  it('gives back the same titles and paragraphs after an export and an import', async () => {
    const { page } = app;
    await openManuscriptTab(page);
    const { path } = await exportNow(page, 'round.docx');
    const before = await storedChapters(app.cloud, writer, projectId);
    const other = await createProject(app.cloud, writer, 'Vuelta');
    await closeSettings(page);
    await page.goto(`${app.baseUrl}/project/${other}`);
    await openCanvas(page);
    await openManuscriptTab(page);
    await panel(page)
      .getByRole('button', { name: /Import from Word/ })
      .click();
    await chooseFile(page, path);
    const cards = importDialog(page).locator('.import-docx-card');
    await expect.poll(() => cards.count()).toBe(before.length);
    alerts.length = 0;
    await importDialog(page).getByRole('button', { name: 'Confirm import' }).click();
    await importDialog(page).waitFor({ state: 'detached' });
    const after = await storedChapters(app.cloud, writer, other);
    // Block texts, whatever wraps them: the reader writes a list item's text
    // straight into the item, the editor inside a paragraph of it.
    const paragraphs = (html: string) =>
      html
        .replace(/<\/(p|li|h[1-6])>/g, '\n')
        .replace(/<[^>]+>/g, '')
        .split('\n')
        .filter((line) => line.trim() !== '');
    // A new project starts with one empty chapter of its own, or none.
    const imported = after.slice(after.length - before.length);
    expect(imported.map((c) => c.title)).toEqual(before.map((c) => c.title));
    expect(imported.map((c) => paragraphs(c.content))).toEqual(
      before.map((c) => paragraphs(c.content)),
    );
    await closeSettings(page);
  }, 180_000);

  it('shows the tab and the dialog in Spanish', async () => {
    const { page } = app;
    await page.evaluate(() => {
      // The language is switched the way the language select does it.
      (
        window as unknown as { i18next?: { changeLanguage(l: string): void } }
      ).i18next?.changeLanguage('es');
    });
    await openManuscriptTab(page);
    const language = panel(page).getByRole('tab', { name: 'General Preferences' });
    if (await language.count()) {
      await language.click();
      await panel(page).getByRole('combobox').first().selectOption('es');
      await panel(page).getByRole('tab', { name: 'Manuscrito' }).click();
    }
    await panel(page).getByText('Maquetación del manuscrito').waitFor();
    await screenshot(page, 'word-manuscript-pane-es');
    await panel(page)
      .getByRole('button', { name: /Importar desde Word/ })
      .click();
    await importDialog(page)
      .getByText('Aún no hay capítulos detectados. Elige un archivo .docx.')
      .waitFor();
    await chooseFile(page, FIXTURE);
    await expect.poll(() => importDialog(page).locator('.import-docx-card').count()).toBe(4);
    await screenshot(page, 'word-import-detected-es');
    await importDialog(page).getByRole('button', { name: 'Cancelar' }).click();
    await importDialog(page).waitFor({ state: 'detached' });
  });
});
