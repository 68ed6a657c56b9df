// Starts a private PostgreSQL cluster and a nerith-cloud on free ports in a temp folder, for
// one test file. Everything it starts, stop() ends and removes.
import { spawn, execFile, type ChildProcess } from 'node:child_process';
import { mkdtemp, readFile, rm, chmod } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);

export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

/** Requests per five minutes per client address; 0 switches a limit off. */
export interface RateLimits {
  token?: number;
  signup?: number;
  recover?: number;
  verify?: number;
  burst?: number;
}

export interface CloudOptions {
  /** Auth rate limits. By default all are off: every test talks from 127.0.0.1. */
  rateLimits?: RateLimits;
  /** Extra command-line flags for nerith-cloud. */
  extraArgs?: string[];
  /** Migrations to apply instead of supabase/migrations. */
  migrationsDir?: string;
}

export interface Cloud {
  url: string;
  anonKey: string;
  serviceRoleKey: string;
  dataDir: string;
  outboxDir: string;
  /** libpq connection string of the private cluster (admin role). */
  pgConninfo: string;
  /** What the cloud printed so far (stdout and stderr), for failure messages. */
  log(): string;
  stop(): Promise<void>;
  /** Restarts the cloud process on the same port, keeping its data and the database. */
  restart(): Promise<void>;
  /** Stops only the cloud process, as when the writer's connection to it is lost. */
  pause(): Promise<void>;
  /** Starts the cloud process again on its port after pause(). */
  resume(): Promise<void>;
  /** Restarts PostgreSQL under the running cloud. */
  restartDatabase(): Promise<void>;
  /** Runs SQL as the cluster admin through psql; rows as lines of '|'-separated values. */
  sql(text: string): Promise<string>;
}

export function cloudBinary(): string {
  return process.env.NERITH_CLOUD_BIN ?? path.join(repoRoot, 'build/native/cloud/nerith-cloud');
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address !== null ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

const pgScript = path.join(repoRoot, 'tools/pg.sh');

async function pg(command: string, dir: string, port?: number): Promise<string> {
  const args = [command, dir, ...(port === undefined ? [] : [String(port)])];
  // fsync off: a test cluster is thrown away, and syncing dominates its run time.
  const { stdout } = await run(pgScript, args, {
    env: { ...process.env, NERITH_PG_FSYNC: 'off' },
    maxBuffer: 1 << 20,
  });
  return stdout.trim();
}

interface Secrets {
  jwt_secret: string;
  anon_key: string;
  service_role_key: string;
}

function limitArgs(limits: RateLimits): string[] {
  const all: Required<RateLimits> = {
    token: 0,
    signup: 0,
    recover: 0,
    verify: 0,
    burst: 30,
    ...limits,
  };
  return Object.entries(all).flatMap(([name, value]) => [`--rate-limit-${name}`, String(value)]);
}

export async function startCloud(options: CloudOptions = {}): Promise<Cloud> {
  const root = await mkdtemp(path.join(tmpdir(), 'nerith-cloud-test-'));
  // pg.sh lets the postgres account through this folder when we run as root.
  await chmod(root, 0o711);
  const pgDir = path.join(root, 'pg');
  const dataDir = path.join(root, 'cloud');
  const pgPort = await freePort();
  let child: ChildProcess | undefined;
  let output = '';
  let cloudPort = 0;

  await pg('init', pgDir);
  await pg('start', pgDir, pgPort);
  const pgConninfo = await pg('url', pgDir, pgPort);

  const launch = async (port: number): Promise<string> => {
    const args = [
      '--data',
      dataDir,
      '--port',
      String(port),
      '--pg',
      pgConninfo,
      '--sql',
      path.join(repoRoot, 'cloud/sql'),
      '--migrations',
      options.migrationsDir ?? path.join(repoRoot, 'supabase/migrations'),
      ...limitArgs(options.rateLimits ?? {}),
      ...(options.extraArgs ?? []),
    ];
    const proc = spawn(cloudBinary(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
    child = proc;
    return new Promise<string>((resolve, reject) => {
      let settled = false;
      const onData = (chunk: Buffer): void => {
        output += chunk.toString();
        const match = /nerith-cloud listening on (http:\/\/\S+)/.exec(output.slice(-4096));
        if (match?.[1] && !settled) {
          settled = true;
          resolve(match[1]);
        }
      };
      proc.stdout?.on('data', onData);
      proc.stderr?.on('data', (chunk: Buffer) => {
        output += chunk.toString();
      });
      proc.once('error', (error) => {
        if (!settled) {
          settled = true;
          reject(new Error(`cannot start ${cloudBinary()}: ${error.message}`));
        }
      });
      proc.once('exit', (code, signal) => {
        if (!settled) {
          settled = true;
          reject(new Error(`nerith-cloud exited (${code ?? signal}) before listening:\n${output}`));
        }
      });
    });
  };

  const stopChild = async (): Promise<void> => {
    const proc = child;
    child = undefined;
    if (!proc || proc.exitCode !== null || proc.signalCode !== null) return;
    await new Promise<void>((resolve) => {
      const timer = setTimeout(() => proc.kill('SIGKILL'), 10_000);
      proc.once('exit', () => {
        clearTimeout(timer);
        resolve();
      });
      proc.kill('SIGTERM');
    });
  };

  try {
    const url = await launch(0);
    cloudPort = Number(new URL(url).port);
    const secrets = JSON.parse(
      await readFile(path.join(dataDir, 'secrets.json'), 'utf8'),
    ) as Secrets;
    return {
      url,
      anonKey: secrets.anon_key,
      serviceRoleKey: secrets.service_role_key,
      dataDir,
      outboxDir: path.join(dataDir, 'outbox'),
      pgConninfo,
      log: () => output,
      async stop() {
        await stopChild();
        await pg('stop', pgDir).catch(() => undefined);
        await rm(root, { recursive: true, force: true });
      },
      async restart() {
        await stopChild();
        await launch(cloudPort);
      },
      async pause() {
        await stopChild();
      },
      async resume() {
        await launch(cloudPort);
      },
      async sql(text: string) {
        const { stdout } = await run('psql', [
          pgConninfo,
          '-X',
          '-q',
          '-At',
          '-v',
          'ON_ERROR_STOP=1',
          '-c',
          text,
        ]);
        return stdout.trim();
      },
      async restartDatabase() {
        await pg('stop', pgDir);
        await pg('start', pgDir, pgPort);
      },
    };
  } catch (error) {
    await stopChild();
    await pg('stop', pgDir).catch(() => undefined);
    await rm(root, { recursive: true, force: true });
    throw error;
  }
}
