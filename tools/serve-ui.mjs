// Serves the built interface to an ordinary browser when there is no desktop window:
// the same files the host embeds, the same fallback to /index.html for client routes,
// and /local-cloud.js telling the page where the local cloud answers.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    dir: { type: 'string' },
    port: { type: 'string', default: '1420' },
    'cloud-config': { type: 'string' },
  },
});

const root = resolve(values.dir ?? 'build/ui-dist');
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.ico': 'image/x-icon',
  '.woff': 'font/woff',
  '.woff2': 'font/woff2',
  '.wasm': 'application/wasm',
  '.txt': 'text/plain; charset=utf-8',
};

async function localCloudScript() {
  if (!values['cloud-config']) return 'window.__NERITH_LOCAL_CLOUD__ = null;\n';
  const config = JSON.parse(await readFile(values['cloud-config'], 'utf8'));
  const publicPart = { url: String(config.url ?? ''), anonKey: String(config.anonKey ?? '') };
  return `window.__NERITH_LOCAL_CLOUD__ = ${JSON.stringify(publicPart)};\n`;
}

async function fileFor(urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  const candidate = normalize(join(root, decoded));
  if (candidate !== root && !candidate.startsWith(root + sep)) return null;
  try {
    if ((await stat(candidate)).isFile()) return candidate;
  } catch {
    /* not a file: the page handles the route */
  }
  return null;
}

createServer(async (req, res) => {
  try {
    const path = new URL(req.url ?? '/', 'http://localhost').pathname;
    if (path === '/local-cloud.js') {
      res.writeHead(200, { 'content-type': TYPES['.js'], 'cache-control': 'no-store' });
      res.end(await localCloudScript());
      return;
    }
    const file = (await fileFor(path)) ?? join(root, 'index.html');
    const body = await readFile(file);
    res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' });
    res.end(body);
  } catch (err) {
    res.writeHead(500, { 'content-type': 'text/plain' });
    res.end(String(err));
  }
}).listen(Number(values.port), '127.0.0.1', () => {
  console.log(`interface at http://127.0.0.1:${values.port}`);
});
