// Starts the desktop host and a bare WebKitGTK window (bare/window.cpp) in turn, each cold and
// on a fresh data folder, on one virtual display, and measures for each start the time from the
// launch to the first frame that shows the sign-in screen, the processor time spent until then,
// and the memory of the whole program (its own process and every WebKit process under it, PSS)
// once that screen is shown. Prints every start, the medians and the ratios. See README.md.
import { execFileSync, spawn, type ChildProcess } from 'node:child_process';
import { cp, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { createServer, type Server } from 'node:http';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { percentile, ROOT } from '../support/pages';

const HERE = join(ROOT, 'bench/host-start');
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 7);
/** How long the screen is left alone before its memory is read: late allocations count. */
const SETTLE_MS = Number(process.env.BENCH_SETTLE_MS ?? 1000);
const START_LIMIT_MS = Number(process.env.BENCH_START_LIMIT_MS ?? 60_000);
const HOST_BIN = process.env.NERITH_HOST_BIN ?? join(ROOT, 'build/native/host/nerith-studio');
const UI_DIST = process.env.NERITH_UI_DIST ?? join(ROOT, 'build/ui-dist');
const BARE_BIN = process.env.BENCH_BARE_WINDOW ?? join(ROOT, 'build/bench-host-start/window');
const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
const TIME_GOAL = 1.2;
const MEMORY_GOAL = 1.1;

type ProgramName = 'host' | 'window';

/** What one start measured; per-process figures are keyed by program file name. */
interface Figures {
  /** Launch to the first frame showing the sign-in form. */
  paintedMs: number;
  /** Launch to the page's navigation start: the program's own start before the page. */
  navigationMs: number;
  /** Launch to the document received, and to its scripts run (DOMContentLoaded ended). */
  documentMs: number;
  scriptsMs: number;
  /** Processor time of its processes up to the first frame; the machine's load barely moves it. */
  cpuMs: number;
  cpuByProcess: Map<string, number>;
  pssKiB: number;
  pssByProcess: Map<string, number>;
}

interface Start extends Figures {
  bundle: string;
  cloudRequests: number;
}

interface Marker {
  navigationStart: number;
  documentMs: number | null;
  scriptsMs: number | null;
  painted: number;
  bundle: string | null;
}

/**
 * Stands in for the cloud the page is told about. The sign-in screen should need nothing from
 * it; any request is counted (and refused) so the report shows if that ever changes.
 */
async function startCloudStandIn(): Promise<{
  server: Server;
  url: string;
  requests: () => number;
}> {
  let count = 0;
  const server = createServer((req, res) => {
    count += 1;
    res.writeHead(503, { 'access-control-allow-origin': '*' }).end();
    req.resume();
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = server.address();
  if (address === null || typeof address === 'string') throw new Error('stand-in has no port');
  return { server, url: `http://127.0.0.1:${address.port}`, requests: () => count };
}

/** A process as /proc shows it; the start time tells a reused pid from the one we saw. */
interface Proc {
  pid: number;
  parent: number;
  started: string;
  zombie: boolean;
  /** User and system time so far, in clock ticks. */
  cpuTicks: number;
}

async function readProc(pid: number): Promise<Proc | null> {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    // The name in parentheses may itself hold spaces or parentheses: read after the last one.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    return {
      pid,
      parent: Number(fields[1]),
      started: fields[19] ?? '',
      zombie: fields[0] === 'Z',
      cpuTicks: Number(fields[11]) + Number(fields[12]),
    };
  } catch {
    return null; // gone
  }
}

/** The process and everything started under it (WebKit's helpers are its children). */
async function processTree(root: number): Promise<Proc[]> {
  const all: Proc[] = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const p = await readProc(Number(entry));
    if (p) all.push(p);
  }
  const tree = all.filter((p) => p.pid === root);
  for (let i = 0; i < tree.length; i++) {
    for (const p of all) if (p.parent === tree[i]?.pid) tree.push(p);
  }
  return tree;
}

/** Still running: neither gone nor ended and waiting to be reaped, and not a reused pid. */
async function running(p: Proc): Promise<boolean> {
  const now = await readProc(p.pid);
  return now !== null && !now.zombie && now.started === p.started;
}

/** The program's file name: the kernel's own name for a process is cut at 15 characters. */
async function programName(pid: number): Promise<string> {
  const argv0 = (await readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '')).split('\0')[0];
  return argv0 ? argv0.slice(argv0.lastIndexOf('/') + 1) : String(pid);
}

async function pssOf(pid: number): Promise<number | null> {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8').catch(() => '');
  const match = /^Pss:\s+(\d+) kB$/m.exec(rollup);
  return match ? Number(match[1]) : null;
}

function add(to: Map<string, number>, name: string, value: number): void {
  to.set(name, (to.get(name) ?? 0) + value);
}

/** The first line the program prints about its page script, or a failure after the limit. */
function waitForMarker(child: ChildProcess, stderr: () => string): Promise<Marker> {
  return new Promise((resolve, reject) => {
    let buffered = '';
    const timer = setTimeout(
      () => reject(new Error(`no sign-in screen within ${START_LIMIT_MS} ms\n${stderr()}`)),
      START_LIMIT_MS,
    );
    child.stdout?.on('data', (chunk: Buffer) => {
      buffered += chunk.toString();
      const line = /^self-test: (\w+) (.*)$/m.exec(buffered);
      if (!line) return;
      clearTimeout(timer);
      if (line[1] !== 'PASS') {
        reject(new Error(`page script said ${line[1]}: ${line[2]}\n${stderr()}`));
        return;
      }
      resolve(JSON.parse(line[2] ?? '') as Marker);
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`exited (${code ?? signal}) before the sign-in screen\n${stderr()}`));
    });
  });
}

/** Ends the program and waits until none of its processes is left, so starts never overlap. */
async function stop(child: ChildProcess, tree: Proc[]): Promise<void> {
  const exited = new Promise<void>((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve();
    else child.once('exit', () => resolve());
  });
  child.kill('SIGTERM');
  await Promise.race([exited, sleep(10_000)]);
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  await exited;
  for (let i = 0; i < 100; i++) {
    const alive: Proc[] = [];
    for (const p of tree) if (await running(p)) alive.push(p);
    if (alive.length === 0) return;
    if (i === 99) for (const p of alive) process.kill(p.pid, 'SIGKILL');
    await sleep(50);
  }
}

interface Setup {
  work: string;
  host: string;
  dist: string;
  bare: string;
  marker: string;
  cloudConfig: string;
  requests: () => number;
}

async function startOnce(setup: Setup, program: ProgramName, round: string): Promise<Start> {
  const data = join(setup.work, `data-${program}-${round}`);
  await mkdir(data, { recursive: true });
  const requestsBefore = setup.requests();
  const [command, args, env] =
    program === 'host'
      ? [
          setup.host,
          [],
          {
            ...process.env,
            NERITH_HOST_DATA_DIR: data,
            NERITH_LOCAL_CLOUD_CONFIG: setup.cloudConfig,
            NERITH_HOST_SELF_TEST: setup.marker,
            // Never created: the host keeps the screen up after the report until it is stopped.
            NERITH_HOST_SELF_TEST_HOLD: join(setup.work, 'never'),
            NERITH_HOST_SELF_TEST_TIMEOUT: String(Math.ceil(START_LIMIT_MS / 1000) + 5),
          },
        ]
      : [setup.bare, [setup.dist, setup.cloudConfig, data, setup.marker], process.env];
  let stderr = '';
  const launched = performance.timeOrigin + performance.now();
  const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.on('data', (chunk: Buffer) => (stderr = (stderr + chunk.toString()).slice(-4000)));
  const pid = child.pid;
  if (pid === undefined) throw new Error(`${program}: could not start ${command}`);
  let tree: Proc[] = [];
  try {
    const marker = await waitForMarker(child, () => stderr).catch((error: unknown) => {
      throw new Error(`${program}: ${error instanceof Error ? error.message : String(error)}`);
    });
    const cpuByProcess = new Map<string, number>();
    for (const p of await processTree(pid)) {
      const name = p.pid === pid ? program : await programName(p.pid);
      add(cpuByProcess, name, (p.cpuTicks * 1000) / TICKS_PER_SECOND);
    }
    await sleep(SETTLE_MS);
    tree = await processTree(pid);
    const pssByProcess = new Map<string, number>();
    for (const p of tree) {
      const kiB = await pssOf(p.pid);
      if (kiB !== null) add(pssByProcess, p.pid === pid ? program : await programName(p.pid), kiB);
    }
    const sum = (m: Map<string, number>) => [...m.values()].reduce((a, b) => a + b, 0);
    return {
      paintedMs: marker.painted - launched,
      navigationMs: marker.navigationStart - launched,
      documentMs: marker.navigationStart + (marker.documentMs ?? NaN) - launched,
      scriptsMs: marker.navigationStart + (marker.scriptsMs ?? NaN) - launched,
      cpuMs: sum(cpuByProcess),
      cpuByProcess,
      pssKiB: sum(pssByProcess),
      pssByProcess,
      bundle: marker.bundle ?? '(none)',
      cloudRequests: setup.requests() - requestsBefore,
    };
  } finally {
    if (tree.length === 0) tree = await processTree(pid);
    await stop(child, tree);
    await rm(data, { recursive: true, force: true });
  }
}

const mib = (kiB: number) => (kiB / 1024).toFixed(1);
const ms = (v: number) => v.toFixed(0).padStart(5);
const median = (values: number[]) => percentile(values, 50);
const each = (m: Map<string, number>, unit: (v: number) => string) =>
  [...m].map(([name, v]) => `${name} ${unit(v).trim()}`).join(', ');

/** One start, or the medians of many, as one line. */
function line(program: ProgramName, f: Figures): string {
  return (
    `  ${program.padEnd(6)} first frame ${ms(f.paintedMs)} ms (navigation ${ms(f.navigationMs)},` +
    ` document ${ms(f.documentMs)}, scripts ${ms(f.scriptsMs)})` +
    ` | CPU ${ms(f.cpuMs)} ms (${each(f.cpuByProcess, ms)})` +
    ` | PSS ${mib(f.pssKiB).padStart(6)} MiB (${each(f.pssByProcess, mib)})`
  );
}

function medians(list: Start[]): Figures {
  const perProcess = (pick: (s: Start) => Map<string, number>) => {
    const values = new Map<string, number[]>();
    for (const s of list) {
      for (const [name, v] of pick(s)) values.set(name, [...(values.get(name) ?? []), v]);
    }
    return new Map([...values].map(([name, v]) => [name, median(v)]));
  };
  return {
    paintedMs: median(list.map((s) => s.paintedMs)),
    navigationMs: median(list.map((s) => s.navigationMs)),
    documentMs: median(list.map((s) => s.documentMs)),
    scriptsMs: median(list.map((s) => s.scriptsMs)),
    cpuMs: median(list.map((s) => s.cpuMs)),
    cpuByProcess: perProcess((s) => s.cpuByProcess),
    pssKiB: median(list.map((s) => s.pssKiB)),
    pssByProcess: perProcess((s) => s.pssByProcess),
  };
}

async function main(): Promise<void> {
  for (const [what, path] of [
    ['host', HOST_BIN],
    ['built page', join(UI_DIST, 'index.html')],
    ['bare window', BARE_BIN],
  ] as const) {
    await readFile(path).catch(() => {
      throw new Error(`host-start bench: the ${what} is missing at ${path} (run ./nerith build)`);
    });
  }
  const work = await mkdtemp(join(tmpdir(), 'nerith-bench-host-start-'));
  const cloud = await startCloudStandIn();
  try {
    // Private copies: a rebuild of the shared build folder during the run cannot mix builds.
    const setup: Setup = {
      work,
      host: join(work, 'nerith-studio'),
      dist: join(work, 'ui-dist'),
      bare: join(work, 'window'),
      marker: join(HERE, 'marker.js'),
      cloudConfig: join(work, 'cloud.json'),
      requests: cloud.requests,
    };
    await cp(HOST_BIN, setup.host);
    await cp(BARE_BIN, setup.bare);
    await cp(UI_DIST, setup.dist, { recursive: true });
    await writeFile(setup.cloudConfig, JSON.stringify({ url: cloud.url, anonKey: 'bench-anon' }));

    console.log(
      `host-start: ${ROUNDS} rounds, memory read ${SETTLE_MS} ms after the sign-in screen` +
        ` (load ${loadavg()[0]?.toFixed(2)})`,
    );
    // Not counted: brings both programs and the WebKit libraries into the page cache, so the
    // first program of the first round is not the only one read from disk.
    for (const program of ['host', 'window'] as const) await startOnce(setup, program, 'warm');

    const starts: Record<ProgramName, Start[]> = { host: [], window: [] };
    for (let round = 1; round <= ROUNDS; round++) {
      // Alternating the order, so a drift in the machine's load weighs on both alike.
      const order: ProgramName[] = round % 2 === 1 ? ['host', 'window'] : ['window', 'host'];
      console.log(`round ${round}`);
      for (const program of order) {
        const s = await startOnce(setup, program, String(round));
        starts[program].push(s);
        console.log(line(program, s));
      }
    }

    const bundles = new Set([...starts.host, ...starts.window].map((s) => s.bundle));
    if (bundles.size !== 1) {
      throw new Error(
        `the host and the window ran different builds of the page (${[...bundles].join(', ')}):` +
          ' the host embeds an older build than build/ui-dist; run ./nerith build',
      );
    }
    const host = medians(starts.host);
    const bare = medians(starts.window);
    console.log(`medians (load ${loadavg()[0]?.toFixed(2)})`);
    console.log(line('host', host));
    console.log(line('window', bare));
    // The spread, so a ratio taken while the machine was busy with other work reads as such.
    const quartiles = (program: ProgramName) => {
      const times = starts[program].map((s) => s.paintedMs);
      return `${ms(percentile(times, 25)).trim()}-${ms(percentile(times, 75)).trim()} ms`;
    };
    console.log(
      `first frame, middle half of the starts: host ${quartiles('host')}, window ${quartiles('window')}`,
    );
    console.log(
      `time ratio ${(host.paintedMs / bare.paintedMs).toFixed(2)} (goal <= ${TIME_GOAL}), ` +
        `memory ratio ${(host.pssKiB / bare.pssKiB).toFixed(2)} (goal <= ${MEMORY_GOAL}), ` +
        `CPU ratio ${(host.cpuMs / bare.cpuMs).toFixed(2)}`,
    );
    const requests = (program: ProgramName) =>
      starts[program].reduce((n, s) => n + s.cloudRequests, 0);
    if (requests('host') + requests('window') > 0) {
      console.log(
        `note: the pages called the cloud before the sign-in screen (host ${requests('host')},` +
          ` window ${requests('window')} requests); the stand-in refused them`,
      );
    }
    console.log(
      '(first frame: launch to the frame after the sign-in form appeared; navigation, document,' +
        ' scripts: launch to the navigation start, to the document received, to its scripts run;' +
        ' CPU: processor time of the program and its WebKit processes up to the first frame;' +
        ' PSS: the same processes; all in ms from launch; same display, same run)',
    );
  } finally {
    cloud.server.close();
    await rm(work, { recursive: true, force: true });
  }
}

main().catch((error: unknown) => {
  console.error(error instanceof Error ? error.message : error);
  process.exit(1);
});
