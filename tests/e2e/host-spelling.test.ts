/**
 * Spelling in the desktop window's chapter editor: the built host under a
 * virtual display, a writer's chapter open, words typed with real key events
 * (host-closing-x11.py). Whether a word is marked is read from a screenshot
 * (host/tests/spelling_marks.py: the red dots WebKit draws under a
 * misspelling). The checker follows the writer's language from the profile
 * and the manuscript's spellcheck switch.
 */
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { sleep, until } from './support/waiting';
import { startCloud } from '../harness/cloud';
import type { Cloud } from './support/app';
import { createAccount, createProject, newWriter, type Writer } from './support/writer';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const HOST = join(ROOT, 'build/native/host/nerith-studio');
const HERE = fileURLToPath(new URL('.', import.meta.url));
const MARKS = join(ROOT, 'host/tests/spelling_marks.py');
const ARTIFACTS = join(ROOT, 'build/test-artifacts');

describe('spelling in the desktop chapter editor', () => {
  let cloud: Cloud;
  let xvfb: ChildProcess;
  let display: string;
  let input: ChildProcess;
  let send: (command: string) => Promise<void>;
  let work: string;
  let files: string;
  let writer: Writer;
  let userId: string;
  let projectId: string;
  let pageScript: string;
  let running: ChildProcess | null = null;

  beforeAll(async () => {
    if (!existsSync(HOST)) throw new Error(`${HOST} is missing: ./nerith build first`);
    cloud = await startCloud();
    xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    display = await new Promise<string>((resolve, reject) => {
      let text = '';
      (xvfb.stdio[3] as NodeJS.ReadableStream).on('data', (d: Buffer) => {
        text += d.toString();
        if (text.includes('\n')) resolve(`:${text.trim()}`);
      });
      xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
    });
    input = spawn('python3', [join(HERE, 'host-closing-x11.py')], {
      env: { ...process.env, DISPLAY: display },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
    const waiting: ((line: string) => void)[] = [];
    createInterface({ input: input.stdout! }).on('line', (line) => waiting.shift()?.(line));
    send = async (command) => {
      const answer = new Promise<string>((resolve) => waiting.push(resolve));
      input.stdin!.write(command + '\n');
      const line = await answer;
      if (line !== 'ok') throw new Error(`${command}: ${line}`);
    };
    work = mkdtempSync(join(tmpdir(), 'nerith-host-spelling-'));
    files = join(work, 'host', 'files');
    mkdirSync(ARTIFACTS, { recursive: true });
    writer = newWriter();
    userId = await createAccount(cloud, writer);
    projectId = await createProject(cloud, writer, 'Spelt with care');
    writeFileSync(
      join(work, 'cloud.json'),
      JSON.stringify({ url: cloud.url, anonKey: cloud.anonKey }),
    );
    const writerJson = JSON.stringify({
      ...writer,
      project: projectId,
      marker: join(files, 'ready'),
    });
    pageScript = join(work, 'page.js');
    writeFileSync(
      pageScript,
      readFileSync(join(HERE, 'host-closing-page.js'), 'utf8').replace(
        "'@WRITER@'",
        JSON.stringify(writerJson),
      ) +
        '\n' +
        readFileSync(join(HERE, 'host-spelling-measure.js'), 'utf8').replace(
          "'@DIR@'",
          JSON.stringify(JSON.stringify(files)),
        ),
    );
  });

  afterAll(async () => {
    running?.kill('SIGKILL');
    input?.kill('SIGTERM');
    xvfb?.kill('SIGTERM');
    await cloud?.stop();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  /**
   * Opens the chapter in a fresh host, types `text` at its end, and checks on
   * a screenshot that each word is marked or clean as `expected` says.
   */
  async function typeAndLook(name: string, text: string, expected: Record<string, boolean>) {
    rmSync(files, { recursive: true, force: true });
    mkdirSync(files, { recursive: true });
    let log = '';
    const proc = spawn(HOST, [], {
      env: {
        ...process.env,
        DISPLAY: display,
        NERITH_HOST_DATA_DIR: join(work, 'host'),
        NERITH_LOCAL_CLOUD_CONFIG: join(work, 'cloud.json'),
        NERITH_HOST_SELF_TEST: pageScript,
        NERITH_HOST_SELF_TEST_TIMEOUT: '3600',
      },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    running = proc;
    proc.stdout!.on('data', (d: Buffer) => (log += d.toString()));
    proc.stderr!.on('data', (d: Buffer) => (log += d.toString()));
    try {
      const said = await until('the chapter open in the window', () =>
        proc.exitCode !== null
          ? 'exited'
          : existsSync(join(files, 'ready'))
            ? readFileSync(join(files, 'ready'), 'utf8')
            : '',
      );
      if (!said.startsWith('ready')) throw new Error(`the page said: ${said}\n${log}`);
      await send(`focus ${proc.pid}`);
      await send(`type ${text}`);
      // The checker marks a word once the key after it is typed; let the page paint.
      await sleep(800);
      const words = Object.keys(expected);
      writeFileSync(join(files, 'measure1.json'), JSON.stringify(words));
      const boxesFile = join(files, 'boxes1.json');
      await until('the words measured', () => existsSync(boxesFile), 20_000);
      await sleep(100);
      const shot = join(ARTIFACTS, `host-spelling-editor-${name}.png`);
      execFileSync('import', ['-window', 'root', shot], {
        env: { ...process.env, DISPLAY: display },
      });
      const geometry = execFileSync('xwininfo', ['-name', 'Nerith Studio'], {
        env: { ...process.env, DISPLAY: display },
      }).toString();
      const args = words.map((w) => `${w}=${expected[w] ? 'marked' : 'clean'}`);
      try {
        execFileSync('python3', [MARKS, shot, boxesFile, geometry, name, ...args], {
          stdio: 'pipe',
        });
      } catch (e) {
        const err = e as { stdout?: Buffer; stderr?: Buffer };
        throw new Error(`${err.stdout?.toString() ?? ''}${err.stderr?.toString() ?? ''}\n${log}`, {
          cause: e,
        });
      }
    } finally {
      proc.kill('SIGKILL');
      running = null;
      await new Promise((r) => (proc.exitCode !== null ? r(null) : proc.on('exit', r)));
    }
  }

  it('marks a misspelling in the writer’s language and leaves correct words alone', async () => {
    await typeAndLook('english', ' the wrold turns and the world sleeps ', {
      wrold: true,
      world: false,
    });
  });

  it('follows the language of the writer’s profile', async () => {
    await cloud.sql(
      `update public.user_profiles set app_language = 'es' where user_id = '${userId}'`,
    );
    try {
      await typeAndLook('spanish', ' la ventanna y la ventana del world ', {
        ventanna: true,
        ventana: false,
        // An English word is a misspelling to the Spanish dictionary.
        world: true,
      });
    } finally {
      await cloud.sql(
        `update public.user_profiles set app_language = 'en' where user_id = '${userId}'`,
      );
    }
  });

  it('marks nothing when the manuscript’s spellcheck switch is off', async () => {
    await cloud.sql(
      `insert into public.project_settings (project_id, spellcheck_enabled) values ('${projectId}', false)
       on conflict (project_id) do update set spellcheck_enabled = false`,
    );
    await typeAndLook('switched-off', ' another wrold ', { wrold: false });
  });
});
