import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

// End-to-end runs drive one real browser against one local cloud per file;
// files run one after another so two clusters and two browsers never compete
// for the machine's cores.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['tests/e2e/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 180_000,
    hookTimeout: 300_000,
    teardownTimeout: 60_000,
  },
});
