/// <reference types="vitest/config" />
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

const uiRoot = fileURLToPath(new URL('.', import.meta.url));

// Build settings reach the bundle only through this list, so nothing else from
// the environment (least of all a secret) can leak into the page.
const BUILD_SETTINGS = [
  'NERITH_CLOUD_URL',
  'NERITH_CLOUD_ANON_KEY',
  'NERITH_DISCORD_APP_ID',
  'NERITH_YOUTUBE_KEY',
  'NERITH_YOUTUBE_API_BASE',
  'NERITH_YOUTUBE_PLAYER_SCRIPT',
  'NERITH_MAKER_WEB',
  'NERITH_MAKER_SUPPORT',
  'NERITH_MAKER_MANAGEMENT',
  'NERITH_MAKER_SOCIAL',
] as const;

const define = Object.fromEntries(
  BUILD_SETTINGS.map((name) => [
    `import.meta.env.${name}`,
    JSON.stringify(process.env[name] ?? ''),
  ]),
);

export default defineConfig({
  root: uiRoot,
  publicDir: fileURLToPath(new URL('../assets/public', import.meta.url)),
  plugins: [react()],
  define,
  build: {
    outDir: fileURLToPath(new URL('../build/ui-dist', import.meta.url)),
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  test: {
    root: fileURLToPath(new URL('..', import.meta.url)),
    include: ['ui/**/*.test.{ts,tsx}'],
    environment: 'jsdom',
  },
});
