// Hard faults for a test cloud: PostgreSQL and nerith-cloud killed outright (SIGKILL, no
// shutdown of any kind) and started again, the way a crash or an OOM kill leaves them.
import { execFile } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';

import { cloudBinary, repoRoot, type Cloud } from './cloud';

const run = promisify(execFile);

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

async function gone(pids: number[]): Promise<void> {
  while (pids.some(alive)) await new Promise((r) => setTimeout(r, 20));
}

/** Parent of each running process, read from /proc. */
async function parents(): Promise<Map<number, number>> {
  const out = new Map<number, number>();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    // The command name may hold spaces and parentheses: fields resume after the last ')'.
    const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (rest[1]) out.set(Number(entry), Number(rest[1]));
  }
  return out;
}

function pgDir(cloud: Cloud): string {
  return path.join(path.dirname(cloud.dataDir), 'pg');
}

function pgPort(cloud: Cloud): number {
  const port = /\bport=(\d+)/.exec(cloud.pgConninfo)?.[1];
  if (!port) throw new Error(`no port in ${cloud.pgConninfo}`);
  return Number(port);
}

/** SIGKILLs the cluster's postmaster and every backend it started, all at once. */
export async function killDatabase(cloud: Cloud): Promise<void> {
  const pidFile = path.join(pgDir(cloud), 'cluster/postmaster.pid');
  const postmaster = Number((await readFile(pidFile, 'utf8')).split('\n')[0]);
  const family = [postmaster];
  for (const [pid, parent] of await parents()) if (parent === postmaster) family.push(pid);
  for (const pid of family) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Already gone.
    }
  }
  await gone(family);
}

/** Starts the killed cluster again on its port; it recovers from its log as after a crash. */
export async function startDatabase(cloud: Cloud): Promise<void> {
  await run(path.join(repoRoot, 'tools/pg.sh'), ['start', pgDir(cloud), String(pgPort(cloud))], {
    env: { ...process.env, NERITH_PG_FSYNC: 'off' },
  });
}

/** The pid of this test's nerith-cloud, found by the data folder on its command line. */
export async function cloudPid(cloud: Cloud): Promise<number> {
  const binary = cloudBinary();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const argv = (await readFile(`/proc/${entry}/cmdline`, 'utf8').catch(() => '')).split('\0');
    if (argv[0] === binary && argv[argv.indexOf('--data') + 1] === cloud.dataDir) {
      return Number(entry);
    }
  }
  throw new Error(`no nerith-cloud serving ${cloud.dataDir}`);
}

/** SIGKILLs nerith-cloud: no handler runs, nothing is flushed or closed on its way out. */
export async function killCloud(cloud: Cloud): Promise<void> {
  const pid = await cloudPid(cloud);
  process.kill(pid, 'SIGKILL');
  await gone([pid]);
}

/** Starts nerith-cloud again on its port and waits until it answers. */
export async function startCloudAgain(cloud: Cloud): Promise<void> {
  await cloud.resume();
  for (;;) {
    const ok = await fetch(`${cloud.url}/auth/v1/health`).then(
      (r) => r.ok,
      () => false,
    );
    if (ok) return;
    await new Promise((r) => setTimeout(r, 50));
  }
}

/** Resolves with the promise's value, or fails when it has not settled within `ms`. */
export async function within<T>(ms: number, what: string, promise: Promise<T>): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const deadline = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}
