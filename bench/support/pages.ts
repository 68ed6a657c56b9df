/**
 * What the browser benchmarks share: the application page and a bare page of
 * the component under test, built side by side, and the percentile they report.
 */
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';

export const ROOT = fileURLToPath(new URL('../..', import.meta.url));

export function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
}

/** Builds the application and the bare page from `bareRoot` into `out`. */
export async function buildPages(
  out: string,
  bareRoot: string,
): Promise<{ app: string; bare: string }> {
  const app = join(out, 'app');
  const bare = join(out, 'bare');
  // Pages built by an earlier run, when only the measuring changed.
  if (process.env.BENCH_REUSE_BUILD === '1') return { app, bare };
  await build({
    configFile: join(ROOT, 'ui/vite.config.ts'),
    logLevel: 'warn',
    build: { outDir: app, emptyOutDir: true },
  });
  await build({
    configFile: false,
    root: join(ROOT, bareRoot),
    logLevel: 'warn',
    build: { outDir: bare, emptyOutDir: true },
  });
  return { app, bare };
}
