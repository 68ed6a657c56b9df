/**
 * The desktop window closing right after the writer typed: the built host
 * under a virtual display, a chapter open, words typed with real key events
 * (the X server's test extension), then the window closed 100 ms after the
 * last key — by the close button's request, by Ctrl+Q, by SIGTERM (a logout).
 * When the host has exited, every word is in the cloud. And ten starts in a
 * row each reach the app's page.
 *
 * NERITH_HOST_CLOSING_TABLE=1 adds the measurement of every way of closing at
 * 100 ms, 400 ms and 1 s (saved / recovered on the next start / lost), written
 * to build/test-artifacts; NERITH_HOST_CLOSING_BIN measures another build.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface, type Interface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { sleep, until } from './support/waiting';
import { startCloud } from '../harness/cloud';
import type { Cloud } from './support/app';
import { createAccount, createProject, newWriter, type Writer } from './support/writer';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const HOST = process.env.NERITH_HOST_CLOSING_BIN ?? join(ROOT, 'build/native/host/nerith-studio');
const HERE = fileURLToPath(new URL('.', import.meta.url));
// The host's own bound is 5 s; past this the close did not end the app.
const EXIT_LIMIT_MS = 8000;
const ARTIFACTS = join(ROOT, 'build/test-artifacts');

type Way = 'close button' | 'Ctrl+Q' | 'SIGTERM';

/** One X server for the whole file, on a display number it picks itself. */
async function startDisplay(): Promise<{ display: string; stop(): void }> {
  const xvfb = spawn(
    'Xvfb',
    ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
    {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    },
  );
  const number = await new Promise<string>((resolve, reject) => {
    let text = '';
    (xvfb.stdio[3] as NodeJS.ReadableStream).on('data', (d: Buffer) => {
      text += d.toString();
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
  });
  return { display: `:${number}`, stop: () => xvfb.kill('SIGTERM') };
}

/** The keyboard and window manager stand-in (host-closing-x11.py), one command at a time. */
function startInput(display: string) {
  const proc = spawn('python3', [join(HERE, 'host-closing-x11.py')], {
    env: { ...process.env, DISPLAY: display },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines: Interface = createInterface({ input: proc.stdout! });
  const waiting: ((line: string) => void)[] = [];
  lines.on('line', (line) => waiting.shift()?.(line));
  return {
    async send(command: string): Promise<void> {
      const answer = new Promise<string>((resolve) => waiting.push(resolve));
      proc.stdin!.write(command + '\n');
      const line = await answer;
      if (line !== 'ok') throw new Error(`${command}: ${line}`);
    },
    stop: () => proc.kill('SIGTERM'),
  };
}

interface RunningHost {
  proc: ChildProcess;
  log(): string;
  exited: Promise<number>;
}

describe('closing the desktop window', () => {
  let cloud: Cloud;
  let display: Awaited<ReturnType<typeof startDisplay>>;
  let input: ReturnType<typeof startInput>;
  let work: string;
  let writer: Writer;
  let projectId: string;
  let marker: string;
  let pageScript: string;
  let running: RunningHost | null = null;

  beforeAll(async () => {
    if (!existsSync(HOST)) throw new Error(`${HOST} is missing: ./nerith build first`);
    cloud = await startCloud();
    display = await startDisplay();
    input = startInput(display.display);
    work = mkdtempSync(join(tmpdir(), 'nerith-host-closing-'));
    mkdirSync(ARTIFACTS, { recursive: true });
    writer = newWriter();
    await createAccount(cloud, writer);
    projectId = await createProject(cloud, writer, 'Closed in a hurry');
    marker = join(work, 'host', 'files', 'ready');
    writeFileSync(
      join(work, 'cloud.json'),
      JSON.stringify({ url: cloud.url, anonKey: cloud.anonKey }),
    );
    pageScript = join(work, 'page.js');
    const writerJson = JSON.stringify({ ...writer, project: projectId, marker });
    writeFileSync(
      pageScript,
      readFileSync(join(HERE, 'host-closing-page.js'), 'utf8').replace(
        "'@WRITER@'",
        JSON.stringify(writerJson),
      ),
    );
  });

  afterAll(async () => {
    if (running) running.proc.kill('SIGKILL');
    input?.stop();
    display?.stop();
    await cloud?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  /** Starts the host and waits until the chapter is open with the caret at the end. */
  async function launch(): Promise<RunningHost> {
    rmSync(marker, { force: true });
    mkdirSync(join(work, 'host', 'files'), { recursive: true });
    let log = '';
    const proc = spawn(HOST, [], {
      env: {
        ...process.env,
        DISPLAY: display.display,
        NERITH_HOST_DATA_DIR: join(work, 'host'),
        NERITH_LOCAL_CLOUD_CONFIG: join(work, 'cloud.json'),
        NERITH_HOST_SELF_TEST: pageScript,
        // The page script gives no verdict; the host must never end the run for it.
        NERITH_HOST_SELF_TEST_TIMEOUT: '3600',
        WEBKIT_DISABLE_COMPOSITING_MODE: '1',
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    proc.stdout!.on('data', (d: Buffer) => (log += d.toString()));
    proc.stderr!.on('data', (d: Buffer) => (log += d.toString()));
    const exited = new Promise<number>((resolve) => proc.on('exit', (code) => resolve(code ?? -1)));
    const host: RunningHost = { proc, log: () => log, exited };
    running = host;
    let gone = false;
    void exited.then(() => (gone = true));
    const said = await until('the chapter open in the window', () =>
      gone ? 'exited' : existsSync(marker) ? readFileSync(marker, 'utf8') : '',
    );
    if (!said.startsWith('ready')) throw new Error(`the page said: ${said}\n${log}`);
    await input.send(`focus ${proc.pid}`);
    return host;
  }

  async function chapterText(): Promise<string> {
    return cloud.sql(`select content from public.chapters where project_id = '${projectId}'`);
  }

  /** Types `words`, waits `delayMs` after the last key, closes `way`; gives ms to exit. */
  async function typeThenClose(host: RunningHost, words: string, way: Way, delayMs: number) {
    await input.send(`type ${' ' + words}`);
    await sleep(delayMs);
    const closedAt = Date.now();
    if (way === 'close button') await input.send(`close ${host.proc.pid}`);
    else if (way === 'Ctrl+Q') await input.send('quit');
    else host.proc.kill('SIGTERM');
    const limit = sleep(EXIT_LIMIT_MS).then(() => 'still running' as const);
    const outcome = await Promise.race([host.exited, limit]);
    running = null;
    if (outcome === 'still running') {
      host.proc.kill('SIGKILL');
      throw new Error(`the host did not exit within ${EXIT_LIMIT_MS} ms of ${way}\n${host.log()}`);
    }
    return { exitMs: Date.now() - closedAt, code: outcome };
  }

  const wordsFor = (tag: string) => Array.from({ length: 6 }, (_, i) => `${tag}w${i}`).join(' ');

  const ways: Way[] = ['close button', 'Ctrl+Q', 'SIGTERM'];

  it.each(ways)('%s 100 ms after the last key keeps every word in the cloud', async (way) => {
    const tag = way.replace(/[^a-z]/gi, '').toLowerCase() + 'q';
    const words = wordsFor(tag);
    const host = await launch();
    const { code } = await typeThenClose(host, words, way, 100);
    expect(code, host.log()).toBe(0);
    const stored = await chapterText();
    for (const word of words.split(' ')) expect(stored, host.log()).toContain(word);
  });

  it('with the cloud gone, closing keeps the words locally and the next start sends them', async () => {
    const words = wordsFor('offline');
    const host = await launch();
    await cloud.pause();
    try {
      await input.send(`type ${' ' + words}`);
      await sleep(100);
      await input.send(`close ${host.proc.pid}`);
      const code = await Promise.race([host.exited, sleep(EXIT_LIMIT_MS).then(() => -2)]);
      running = null;
      expect(code, host.log()).toBe(0);
    } finally {
      await cloud.resume();
    }
    expect(await chapterText()).not.toContain(words.split(' ')[0]);
    // Kept on disk through the window's teardown: the next start finds and sends them.
    const next = await launch();
    await until(
      'the kept words in the cloud',
      async () => {
        const stored = await chapterText();
        return words.split(' ').every((w) => stored.includes(w));
      },
      30_000,
    );
    await typeThenClose(next, '', 'SIGTERM', 0);
  });

  it('starts into the app every time: its own first load is never stopped', async () => {
    // A start that lost its first load stayed a white window: the page script
    // never ran, so `launch` would give up waiting for the open chapter.
    for (let start = 0; start < 10; start += 1) {
      const host = await launch();
      const { code } = await typeThenClose(host, '', 'SIGTERM', 0);
      expect(code, host.log()).toBe(0);
    }
  });

  it.runIf(process.env.NERITH_HOST_CLOSING_TABLE === '1')(
    'measures every way of closing at 100 ms, 400 ms and 1 s',
    async () => {
      const delays = [100, 400, 1000];
      const rows: string[] = [];
      let n = 0;
      for (const way of ways) {
        const cells: string[] = [];
        for (const delay of delays) {
          const tag = `t${++n}x`;
          const words = wordsFor(tag).split(' ');
          const host = await launch();
          const { exitMs } = await typeThenClose(host, words.join(' '), way, delay);
          const count = (text: string) => words.filter((w) => text.includes(w)).length;
          let verdict: string;
          const atExit = count(await chapterText());
          if (atExit === words.length) {
            verdict = 'saved';
          } else {
            // The next start sends what was kept locally, if anything was.
            const next = await launch();
            await sleep(4000);
            const after = count(await chapterText());
            await typeThenClose(next, '', 'SIGTERM', 0);
            verdict =
              after === words.length
                ? `recovered (${atExit}/${words.length} at exit)`
                : `lost ${words.length - after}/${words.length}`;
          }
          cells.push(`${verdict}, exit ${exitMs} ms`);
        }
        rows.push(`| ${way} | ${cells.join(' | ')} |`);
      }
      const table = [
        `host: ${HOST}`,
        '',
        '| way of closing \\ delay after the last key | 100 ms | 400 ms | 1 s |',
        '|---|---|---|---|',
        ...rows,
      ].join('\n');
      writeFileSync(join(ARTIFACTS, 'host-closing-table.md'), table + '\n');
      console.log(table);
      // Measuring another build (the one before a change) reports; this build must lose nothing.
      if (!process.env.NERITH_HOST_CLOSING_BIN) expect(table).not.toContain('lost');
    },
    900_000,
  );
});
