// The web page in a real browser: each test chooses a file in the page, as a
// user would, and holds what the page's haslo wrote and returned against
// the native haslo's run on the same file, byte for byte.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, native, replay, scratch, serve, where } from './harness.js';

let server, origin, asked, chromium, page;
const outside = [];

before(async () => {
  ({ server, origin, asked } = await serve());
  chromium = await browser();
  page = await chromium.newPage();
  page.on('request', (r) => { if (!r.url().startsWith(origin) && !r.url().startsWith('blob:')) outside.push(r.url()); });
  await page.goto(origin + '/page/');
});

after(async () => {
  await chromium?.end();
  server?.close();
});

// Runs the page on bytes and gives its outcome and the native one.
async function both(bytes, on = page) {
  const tree = scratch(bytes);
  try {
    return { web: await replay(on, tree.file), native: native(tree) };
  } finally {
    tree.remove();
  }
}

function same(web, nat) {
  assert.deepEqual(web.stdout, nat.stdout, 'standard output');
  assert.equal(web.stderr.toString('latin1'), nat.stderr.toString('latin1'), 'standard error');
  assert.equal(web.status, nat.status, 'exit status');
}

test('the sample gives the native report, byte for byte', async () => {
  const sample = readFileSync(join(import.meta.dirname ?? '.', '../../excel/tavrok/Dane_2105/instrukcje.txt'));
  const { web, native: nat } = await both(sample);
  same(web, nat);
  assert.equal(web.status, 0);
  assert.match(web.stdout.toString('latin1'), /^1\.\t546\n4\.\tGYKY/);
  assert.equal(await page.$eval('#length', (e) => e.textContent), '546');
  assert.equal(await page.$eval('#exit', (e) => e.textContent), '0');
  // Every byte of it prints, so no note speaks of bytes that do not.
  assert.equal(await page.$eval('#text-note', (e) => e.textContent), '');
  if (process.env.HASLO_SCREENSHOT)
    await page.screenshot({ path: process.env.HASLO_SCREENSHOT, fullPage: true });
});

test('a byte-order mark is told, and the run still succeeds', async () => {
  const { web, native: nat } = await both(Buffer.from('\xEF\xBB\xBFDOPISZ A DOPISZ B', 'latin1'));
  same(web, nat);
  assert.equal(web.status, 0);
  assert.match(web.stderr.toString(), /UTF-8 byte-order mark/);
  assert.match(await page.$eval('#errors', (e) => e.textContent), /UTF-8 byte-order mark/);
});

test('CR LF line ends and raw bytes pass as they do natively', async () => {
  const bytes = Buffer.from('DOPISZ AB\r\nDOPISZ \x00\x7f\x80\xff\x1b[0m\r\nPRZESUN \x08DOPISZ \x08\r\nPRZESUN \x08', 'latin1');
  const { web, native: nat } = await both(bytes);
  same(web, nat);
  assert.equal(web.status, 0);
  // Bytes that do not print are shown by their code.
  assert.match(await page.$eval('#text', (e) => e.textContent), /\u27e800\u27e9\u27e87F\u27e9\u27e880\u27e9\u27e8FF\u27e9/);
  // The note shows the code of a byte the text holds.
  assert.match(await page.$eval('#text-note', (e) => e.textContent), /as \u27e800\u27e9\.$/);
  assert.equal(await page.$eval('#status', (e) => e.className), '');
});


test('running out of memory in the capped page is told, with no report', async () => {
  const capped = await chromium.newPage();
  await capped.goto(origin + '/capped/');
  const { web } = await both(Buffer.from('DOPISZ ' + 'w'.repeat(40 << 20)), capped);
  assert.equal(web.stdout.length, 0);
  assert.equal(web.stderr.toString(), 'haslo: out of memory\n');
  assert.equal(web.status, 1);
  // A run that failed is marked as one, not grey like the rest.
  assert.equal(await capped.$eval('#status', (e) => e.className), 'bad');
  await capped.close();
});

// A run that fails in the browser says so, and ends: the page never waits
// on a worker that will not answer.
test('a run that fails in the browser is told, and ends', async () => {
  // The file changed after it was chosen: the browser refuses to read it.
  const tree = scratch(Buffer.from('DOPISZ A'));
  try {
    // The page lets go of the file it was given; the test keeps it.
    await page.evaluate(() => window.addEventListener('change', (e) => { window.kept = e.target.files[0]; },
      { capture: true, once: true }));
    await replay(page, tree.file);
    writeFileSync(tree.file, 'DOPISZ ABC DOPISZ D');
    await page.evaluate(() => { document.body.dataset.state = 'chosen'; replay(window.kept); });
    await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 60000 });
    assert.match(await page.$eval('#status', (e) => e.textContent), /^The run failed in the browser: /);
    assert.equal(await page.$eval('#status', (e) => e.className), 'bad');
    assert.equal(await page.evaluate(() => window.hasloLast), undefined);
  } finally {
    tree.remove();
  }
  // The server has lost haslo itself.
  const broken = await chromium.newPage();
  await broken.goto(origin + '/broken/');
  await assert.rejects(both(Buffer.from('DOPISZ A'), broken), /the run failed in the browser/);
  assert.match(await broken.$eval('#status', (e) => e.textContent), /^The run failed in the browser: haslo could not be loaded: /);
  await broken.close();
  // The page opened straight from disk, where it may not start a worker.
  const local = await chromium.newPage();
  await local.goto('file://' + join(where.page, 'index.html'));
  await assert.rejects(both(Buffer.from('DOPISZ A'), local), /the run failed in the browser/);
  assert.match(await local.$eval('#status', (e) => e.textContent), /open the page through a web server/);
  await local.close();
});

test('a file dropped anywhere on the page is replayed as a chosen one is, and named', async () => {
  await page.evaluate(() => {
    document.body.dataset.state = 'chosen';
    const dropped = new DataTransfer();
    dropped.items.add(new File(['DOPISZ AB ZMIEN C'], 'dropped.txt'));
    document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 60000 });
  const last = await page.evaluate(() => new TextDecoder().decode(window.hasloLast.stdout));
  assert.equal(last, '1.\t2\n4.\tAC');
  assert.equal(await page.$eval('#name', (e) => e.textContent), 'dropped.txt');
});

test('the same file chosen again, after an edit, is replayed again', async () => {
  const tree = scratch(Buffer.from('DOPISZ A'));
  try {
    assert.equal((await replay(page, tree.file)).stdout.toString(), '1.\t1\n4.\tA');
    writeFileSync(tree.file, 'DOPISZ AB');
    assert.equal((await replay(page, tree.file)).stdout.toString(), '1.\t2\n4.\tAB');
  } finally {
    tree.remove();
  }
});

// Only the run going on is ever shown: a file chosen during a run ends it,
// and so does Cancel. Each waits, after, twice as long as the long run takes
// alone, for a report that must not come.
test('a file chosen during a run ends that run, and so does Cancel', async () => {
  const long = scratch(Buffer.from('DOPISZ ' + 'w'.repeat(12 << 20)));
  const again = scratch(Buffer.from('DOPISZ ' + 'w'.repeat(12 << 20)));
  const short = scratch(Buffer.from('DOPISZ AB'));
  const start = async (path) => {
    await page.evaluate(() => { document.body.dataset.state = 'chosen'; });
    await (await page.$('input[type=file]')).uploadFile(path);
    await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 60000, polling: 10 });
  };
  const lastOut = () => page.evaluate(() => window.hasloLast && new TextDecoder().decode(window.hasloLast.stdout));
  try {
    const alone = (await replay(page, long.file)).ms;
    await start(again.file);
    assert.equal((await replay(page, short.file)).stdout.toString(), '1.\t2\n4.\tAB');
    await new Promise((later) => setTimeout(later, 2 * alone + 1000));
    assert.equal(await lastOut(), '1.\t2\n4.\tAB');
    assert.equal(await page.$eval('#length', (e) => e.textContent), '2');
    await start(long.file);
    await page.click('#cancel');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'done');
    assert.equal(await page.$eval('#status', (e) => e.textContent), 'The run was cancelled.');
    await new Promise((later) => setTimeout(later, 2 * alone + 1000));
    assert.equal(await lastOut(), undefined);
    assert.equal(await page.$eval('#cancel', (e) => e.hidden), true);
  } finally {
    long.remove();
    again.remove();
    short.remove();
  }
});

test('Copy copies the text as UTF-8, and is hidden where there is no clipboard', async () => {
  // Headless Chromium has no clipboard of the system's: what the page hands
  // it is kept here instead.
  await page.evaluate(() => {
    window.copied = [];
    navigator.clipboard.writeText = async (text) => { window.copied.push(text); };
  });
  await both(Buffer.from('DOPISZ za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87', 'latin1'));
  await page.click('#copy');
  await page.waitForFunction(() => /copied/.test(document.getElementById('status').textContent), { timeout: 10000 });
  assert.deepEqual(await page.evaluate(() => window.copied), ['za\u017c\u00f3\u0142\u0107']);
  const bare = await chromium.newPage();
  await bare.evaluateOnNewDocument(() => Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined }));
  await bare.goto(origin + '/page/');
  await both(Buffer.from('DOPISZ A'), bare);
  assert.equal(await bare.$eval('#copy', (e) => e.hidden), true);
  await bare.close();
});

test('the page has one live region, and its scrolling texts are named regions', async () => {
  assert.equal(await page.evaluate(() =>
    document.querySelectorAll('[aria-live], [role=status], [role=alert], [role=log], output').length), 1);
  assert.deepEqual(await page.$$eval('pre', (all) => all.map((p) => p.getAttribute('role'))), ['region', 'region']);
});

test('the page asks for nothing outside its own origin, and says so in its policy', async () => {
  assert.deepEqual(outside, []);
  assert.deepEqual(asked.filter((p) => p.endsWith('favicon.ico')), [], 'no favicon is asked for');
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  assert.match(policy, /default-src 'self'/);
  assert.doesNotMatch(policy, /https?:|\*/);
});

test('the page works by keyboard, has labels, and fits 320 px in dark mode', async () => {
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  await page.setViewport({ width: 320, height: 640 });
  await page.goto(origin + '/page/');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'file');
  assert.equal(await page.$eval('#file', (e) => e.labels.length), 1);
  const { web } = await both(Buffer.from('DOPISZ ' + 'AB'.repeat(400)));
  assert.equal(web.status, 0);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 320), 'no sideways scrolling');
  const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
  const [r, g, b] = background.match(/\d+/g).map(Number);
  assert.ok(r + g + b < 150, 'dark background: ' + background);
  for (const id of ['save', 'copy']) {
    await page.focus('#' + id);
    assert.equal(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
  }
  if (process.env.HASLO_SCREENSHOT_NARROW)
    await page.screenshot({ path: process.env.HASLO_SCREENSHOT_NARROW, fullPage: true });
});
