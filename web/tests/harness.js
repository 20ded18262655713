// What the page's tests and its benchmark share: the page opened from disk
// or served from this machine, in one of three browser engines, and a run of
// the page on a file, read back from window.hasloLast. Chromium and Firefox
// ESR are driven by puppeteer-core, WebKitGTK's MiniBrowser by
// selenium-webdriver through WebKitWebDriver, on a display of Xvfb's. Each
// engine answers to the same small set of calls, a tab's.

import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';

const top = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
// The version, from the one place it is written.
const version = readFileSync(join(top, 'CMakeLists.txt'), 'utf8').match(/^project\(haslo VERSION ([0-9.]+)$/m)[1];

// The full path of a program found on PATH, as the drivers want it.
function onPath(program) {
  const dirs = (process.env.PATH ?? '').split(':').filter(Boolean);
  return dirs.map((d) => join(d, program)).find((p) => existsSync(p)) ?? program;
}

// Where the pages, the native haslo they are held against and the browsers
// are: the wasm and test builds' own and Debian's, unless the environment
// names others.
const env = process.env;
export const where = {
  page: env.HASLO_PAGE ?? join(top, `build/wasm/haslo-${version}.html`),
  capped: env.HASLO_PAGE_CAPPED ?? join(top, 'build/wasm/haslo-capped.html'),
  native: env.HASLO_NATIVE ?? join(top, 'build/test/haslo'),
  chromium: env.CHROMIUM ?? onPath('chromium'),
  firefox: env.FIREFOX ?? onPath('firefox-esr'),
  webkitDriver: env.WEBKIT_DRIVER ?? onPath('WebKitWebDriver'),
  miniBrowser: env.MINIBROWSER ?? '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
};

// The engines to test in, all three unless HASLO_ENGINES names some.
export const engines = (env.HASLO_ENGINES ?? 'chromium,firefox,webkit').split(',');

// The page as a download cut short might carry it: its WebAssembly broken,
// the rest whole. Written once, beside the other scratch files.
let brokenPath = null;
function broken() {
  if (!brokenPath) {
    brokenPath = join(mkdtempSync(join(tmpdir(), 'haslo-broken-')), 'haslo-broken.html');
    writeFileSync(brokenPath, readFileSync(where.page, 'utf8').replace(/(<script type="application\/wasm" id="haslo-wasm">)[^<]*/,
      (_, tag) => tag + Buffer.from('not WebAssembly').toString('base64')));
  }
  return brokenPath;
}

// Serves the page on this machine's loopback, at / as it ships, at /capped
// with the haslo whose memory is capped at 32 MiB, and at /broken with its
// WebAssembly broken; asked lists every path asked for.
export async function serve() {
  const asked = [];
  const pages = { '/': where.page, '/capped': where.capped, '/broken': broken() };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    asked.push(path);
    if (!(path in pages)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(readFileSync(pages[path]));
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { server, origin, asked };
}

// The two ways a user opens the page, as the addresses of the page, of its
// capped twin and of its broken one.
export function addresses(how, origin) {
  return how === 'disk'
    ? { page: pathToFileURL(where.page).href, capped: pathToFileURL(where.capped).href, broken: pathToFileURL(broken()).href }
    : { page: origin + '/', capped: origin + '/capped', broken: origin + '/broken' };
}

// What promise gives, or a failure naming what did not answer within a
// minute: a browser that will not start never hangs the suite.
function within(promise, what) {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`${what} did not answer within a minute`)), 60000);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A browser puppeteer started headless with these options, or a failure
// naming it; puppeteer ends one that has not answered within a minute.
function launched(what, options) {
  return puppeteer.launch({ headless: true, timeout: 60000, ...options }).catch((e) => {
    throw new Error(`${what} did not start: ${e.message}`);
  });
}

// A tab of puppeteer's, in the calls the tests make.
function puppeteerTab(page) {
  return {
    goto: (url) => page.goto(url),
    eval: (fn, ...args) => page.evaluate(fn, ...args),
    choose: async (path) => (await page.$('input[type=file]')).uploadFile(path),
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    until: (fn, ms, ...args) => page.waitForFunction(fn, { timeout: ms, polling: 50 }, ...args),
    resize: (width, height) => page.setViewport({ width, height }),
    puppeteer: page,
  };
}

// Chromium, headless, with nothing of its own going out to the network, in a
// profile of its own. It refuses to start as root unless its sandbox is off.
async function chromium() {
  const profile = mkdtempSync(join(tmpdir(), 'haslo-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0)
    args.push('--no-sandbox');
  const b = await launched(`Chromium (${where.chromium})`, { executablePath: where.chromium, args });
  const page = await b.newPage();
  return { tab: puppeteerTab(page), pid: b.process().pid, end: async () => {
    await b.close();
    rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  } };
}

// Firefox ESR, headless, with files opened from disk kept to their own
// origin, as users have it; puppeteer's own profile would let them reach
// other files.
async function firefox() {
  const b = await launched(`Firefox (${where.firefox})`, { browser: 'firefox', executablePath: where.firefox,
    extraPrefsFirefox: { 'security.fileuri.strict_origin_policy': true } });
  const page = await b.newPage();
  return { tab: puppeteerTab(page), end: () => b.close() };
}

// A free port on the loopback.
async function freePort() {
  const s = createServer();
  await new Promise((ready) => s.listen(0, '127.0.0.1', ready));
  const { port } = s.address();
  await new Promise((closed) => s.close(closed));
  return port;
}

// WebKitGTK's MiniBrowser, which has no headless mode, on a display of
// Xvfb's, driven through WebKitWebDriver on a port of its own.
async function webkit() {
  for (const [what, path] of [['WebKitWebDriver', where.webkitDriver], ['MiniBrowser', where.miniBrowser]])
    if (!existsSync(path))
      throw new Error(`${what} is not at ${path}: install webkit2gtk-driver, or name it in the environment`);
  const port = await freePort();
  const driverProcess = spawn('xvfb-run', ['-a', where.webkitDriver, `--port=${port}`],
    { detached: true, stdio: 'ignore' });
  const stopDriver = () => { try { process.kill(-driverProcess.pid, 'SIGTERM'); } catch { /* gone */ } };
  const server = `http://127.0.0.1:${port}`;
  try {
    for (const end = Date.now() + 60000; !(await fetch(server + '/status', { signal: AbortSignal.timeout(5000) }).then((r) => r.ok, () => false));) {
      if (driverProcess.exitCode !== null)
        throw new Error(`xvfb-run ${where.webkitDriver} ended with status ${driverProcess.exitCode}`);
      if (Date.now() > end)
        throw new Error(`WebKitWebDriver (${where.webkitDriver}) did not answer within a minute`);
      await new Promise((later) => setTimeout(later, 100));
    }
    const driver = await within(new Builder().usingServer(server).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: where.miniBrowser, args: ['--automation'] },
    }).build(), `MiniBrowser (${where.miniBrowser}), through WebKitWebDriver`);
    await driver.manage().setTimeouts({ script: 180000, pageLoad: 60000 });
    return { tab: seleniumTab(driver), end: async () => {
      await driver.quit().catch(() => {});
      stopDriver();
    } };
  } catch (e) {
    stopDriver();
    throw e;
  }
}

// A tab of selenium's, in the calls the tests make. A function is sent as
// its source, so it sees only its arguments, as with puppeteer.
function seleniumTab(driver) {
  const evaluate = async (fn, ...args) => {
    const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
      Promise.resolve().then(() => (${fn}).apply(null, ${JSON.stringify(args)}))
        .then((v) => done({ v: v === undefined ? null : v }), (e) => done({ e: String(e) }));`);
    if ('e' in r)
      throw new Error(r.e);
    return r.v;
  };
  return {
    goto: (url) => driver.get(url),
    eval: evaluate,
    choose: async (path) => (await driver.findElement(By.css('input[type=file]'))).sendKeys(path),
    click: async (selector) => (await driver.findElement(By.css(selector))).click(),
    press: (key) => driver.actions().sendKeys(Key[key.toUpperCase()]).perform(),
    // The window, which MiniBrowser keeps to 447 px wide at least.
    resize: (width, height) => driver.manage().window().setRect({ width, height }),
    until: async (fn, ms, ...args) => {
      for (const end = Date.now() + ms; !(await evaluate(fn, ...args));) {
        if (Date.now() > end)
          throw new Error(`waited ${ms} ms for ${fn}`);
        await new Promise((later) => setTimeout(later, 50));
      }
    },
  };
}

// Starts an engine by name, with one tab: { tab, end }. A tab resizes its
// viewport (puppeteer's) or its window (selenium's) to a width and height.
export function start(engine) {
  const engines = { chromium, firefox, webkit };
  if (!(engine in engines))
    throw new Error(`no such engine: ${engine}`);
  return engines[engine]();
}

// Has the page's workers read no file, as WebKit's cannot on a page opened
// from disk, so that the page hands haslo the file's bytes: each worker the
// page starts runs its own script after taking FileReaderSync away, and the
// worker it made ready as it opened is made anew so (spare and ready() are
// page.js's). Run in the page.
export function withoutFileReading() {
  const Started = Worker;
  const script = document.getElementById('haslo-worker').textContent;
  window.Worker = class extends Started {
    constructor(url, options) {
      super(URL.createObjectURL(new Blob(['self.FileReaderSync = undefined;\n' + script])), options);
    }
  };
  spare?.terminate();
  spare = null;
  ready();
}

// Chooses the file at path in the page's first file input, and waits until
// the page is in the state named (running, or done), or in one of those
// named.
export async function chosen(tab, path, state) {
  await tab.eval(() => { document.body.dataset.state = 'chosen'; });
  await tab.choose(path);
  await tab.until((states) => states.includes(document.body.dataset.state), 180000, [state].flat());
}

// Chooses the file at path, waits for the run to end, and gives back what
// window.hasloLast holds, with its byte arrays as Buffers, and the run's
// time in milliseconds. Given a probe, a function run in the page that
// gives false once the run has ended, it gives too what the probe saw,
// time and again, while the run went on (seen).
export async function replay(tab, path, probe) {
  const start = Date.now(), seen = [];
  if (probe) {
    await chosen(tab, path, ['running', 'done']);
    for (let s; (s = await tab.eval(probe));)
      seen.push(s);
    await tab.until(() => document.body.dataset.state === 'done', 180000);
  } else
    await chosen(tab, path, 'done');
  const ms = Date.now() - start;
  const last = await tab.eval(() => {
    const base64 = (bytes) => {
      let s = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    };
    const l = window.hasloLast;
    return l ? { stdout: base64(l.stdout), stderr: base64(l.stderr), status: l.status }
      : { failed: document.body.dataset.failed };
  });
  if (!('status' in last))
    throw new Error('the run failed in the browser: ' + last.failed);
  return { stdout: Buffer.from(last.stdout, 'base64'), stderr: Buffer.from(last.stderr, 'base64'), status: last.status, ms, seen };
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
