// What the page's tests and its benchmark share: the page served from this
// machine, Debian's Chromium driven headless by puppeteer-core, and a run of
// the page on a file, read back from window.hasloLast.

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync, existsSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve, extname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const top = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// The version, from the one place it is written.
const version = readFileSync(join(top, 'CMakeLists.txt'), 'utf8').match(/^project\(haslo VERSION ([0-9.]+)$/m)[1];

// Where the page and the native haslo it is held against are: the wasm and
// test builds' own, unless the environment names others.
export const where = {
  page: process.env.HASLO_PAGE ?? join(top, `build/wasm/haslo-${version}-web`),
  capped: process.env.HASLO_PAGE_CAPPED ?? join(top, 'build/wasm'),
  native: process.env.HASLO_NATIVE ?? join(top, 'build/test/haslo'),
  chromium: process.env.CHROMIUM ?? onPath('chromium'),
};

// The full path of a program found on PATH, as puppeteer wants it.
function onPath(program) {
  const dirs = (process.env.PATH ?? '').split(':').filter(Boolean);
  return dirs.map((d) => join(d, program)).find((p) => existsSync(p)) ?? program;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// Serves the page on this machine's loopback: /page/ as it ships, /capped/
// the same page with the haslo whose memory is capped at 32 MiB, and
// /broken/ the page without its haslo, as a server that lost it would.
export async function serve() {
  const asked = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    asked.push(url.pathname);
    const [, kind, name = ''] = url.pathname.split('/');
    const file = name === '' ? 'index.html' : name;
    let path = join(where.page, file);
    if (kind === 'capped' && file.startsWith('haslo-web'))
      path = join(where.capped, file === 'haslo-web.js' ? 'haslo-web-capped.js' : file);
    const lost = kind === 'broken' && file.startsWith('haslo-web');
    if (!['page', 'capped', 'broken'].includes(kind) || lost || file.includes('..') || !existsSync(path)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' });
    response.end(readFileSync(path));
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return { server, origin: `http://127.0.0.1:${server.address().port}`, asked };
}

// Starts Chromium headless, with nothing of its own going out to the network,
// in a profile of its own that end() removes once it has closed. It refuses
// to start as root unless its sandbox is off.
export async function browser() {
  const profile = mkdtempSync(join(tmpdir(), 'haslo-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0)
    args.push('--no-sandbox');
  const b = await puppeteer.launch({ executablePath: where.chromium, headless: true, args });
  b.end = async () => {
    await b.close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  };
  return b;
}

// Chooses the file at path in the page's first file input, waits for the run
// to end, and gives back what window.hasloLast holds, with its byte arrays
// as Buffers, and the run's time in milliseconds.
export async function replay(page, path) {
  const input = await page.$('input[type=file]');
  await page.evaluate(() => { document.body.dataset.state = 'chosen'; });
  const start = Date.now();
  await input.uploadFile(path);
  await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 120000, polling: 50 });
  const ms = Date.now() - start;
  const last = await page.evaluate(() => {
    const base64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const l = window.hasloLast;
    return l && { stdout: base64(l.stdout), stderr: base64(l.stderr), status: l.status,
      failed: document.body.dataset.failed };
  });
  if (!last)
    throw new Error('the run failed in the browser: ' + await page.evaluate(() => document.body.dataset.failed));
  return { stdout: Buffer.from(last.stdout, 'base64'), stderr: Buffer.from(last.stderr, 'base64'), status: last.status, ms };
}

// A scratch tree holding the instruction file, where the native haslo runs.
export function scratch(bytes) {
  const root = mkdtempSync(join(tmpdir(), 'haslo-page-'));
  mkdirSync(join(root, 'a/b'), { recursive: true });
  mkdirSync(join(root, 'excel/tavrok/Dane_2105'), { recursive: true });
  const file = join(root, 'excel/tavrok/Dane_2105/instrukcje.txt');
  writeFileSync(file, bytes);
  return { root, file, remove: () => rmSync(root, { recursive: true, force: true }) };
}

// What the native haslo writes and returns for the file in the tree.
export function native(tree) {
  const r = spawnSync(where.native, [], { cwd: join(tree.root, 'a/b'), maxBuffer: 1 << 30 });
  return { stdout: r.stdout, stderr: r.stderr, status: r.status };
}
