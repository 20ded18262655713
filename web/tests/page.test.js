// The web page in real browsers: in each engine, opened from disk and
// served, each test chooses a file in the page, as a user would, and holds
// what the page's haslo wrote and returned against the native haslo's run
// on the same file, byte for byte.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { addresses, chosen, engines, native, replay, scratch, serve, start, withoutFileReading } from './harness.js';

const sample = readFileSync(join(import.meta.dirname, '../../excel/tavrok/Dane_2105/instrukcje.txt'));

let server, origin, asked;
before(async () => ({ server, origin, asked } = await serve()));
after(() => server?.close());

// Whether two outcomes are the same, stream by stream.
function same(web, nat) {
  assert.deepEqual(web.stdout, nat.stdout, 'standard output');
  assert.equal(web.stderr.toString('latin1'), nat.stderr.toString('latin1'), 'standard error');
  assert.equal(web.status, nat.status, 'exit status');
}

// No test waits for ever on a browser that stopped answering.
const limit = { timeout: 300000 };

// Waits a while, in milliseconds.
const pause = (ms) => new Promise((later) => setTimeout(later, ms));

for (const engine of engines) describe(engine, () => {
  let browser, tab;
  before(async () => {
    browser = await start(engine);
    tab = browser.tab;
  });
  after(() => browser?.end());

  for (const how of ['disk', 'served']) describe(`opened from ${how === 'disk' ? 'disk' : 'a server'}`, () => {
    let at;
    before(async () => {
      at = addresses(how, origin);
      await tab.goto(at.page);
    });
    // WebKit's workers read no file on a page opened from disk, so there
    // the page hands haslo the file's bytes.
    const held = engine === 'webkit' && how === 'disk';

    // What an element shows, and one of its properties.
    const shown = (id) => tab.eval((id) => document.getElementById(id).textContent, id);
    const property = (id, name) => tab.eval((id, name) => document.getElementById(id)[name], id, name);

    // Holds back what the page sends its workers, so that a run stays
    // running, however fast haslo would be, until let go: then what was
    // held is sent, to workers the page may have ended by then.
    const hold = () => tab.eval(() => {
      window.send = Worker.prototype.postMessage;
      window.held = [];
      Worker.prototype.postMessage = function (...message) { window.held.push(() => window.send.apply(this, message)); };
    });
    const letGo = () => tab.eval(() => {
      Worker.prototype.postMessage = window.send;
      window.held.splice(0).forEach((send) => send());
    });

    // Runs the page on bytes and gives its outcome and the native one.
    async function both(bytes) {
      const tree = scratch(bytes);
      try {
        return { web: await replay(tab, tree.file), native: native(tree) };
      } finally {
        tree.remove();
      }
    }

    test('the sample gives the native report, byte for byte', limit, async () => {
      const { web, native: nat } = await both(sample);
      same(web, nat);
      assert.equal(web.status, 0);
      assert.match(web.stdout.toString('latin1'), /^1\.\t546\n4\.\tGYKY/);
      assert.equal(await shown('length'), '546');
      assert.equal(await shown('exit'), '0');
      // Every byte of it prints, so no note speaks of bytes that do not.
      assert.equal(await shown('text-note'), '');
      assert.equal(await property('held', 'hidden'), !held, 'the page says whether it held the whole file');
      if (process.env.HASLO_SCREENSHOT && engine === 'chromium' && how === 'served')
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT, fullPage: true });
    });

    test('a byte-order mark is told, and the run still succeeds', limit, async () => {
      const { web, native: nat } = await both(Buffer.from('\xEF\xBB\xBFDOPISZ A DOPISZ B', 'latin1'));
      same(web, nat);
      assert.equal(web.status, 0);
      assert.match(web.stderr.toString(), /UTF-8 byte-order mark/);
      assert.match(await shown('errors'), /UTF-8 byte-order mark/);
    });

    test('CR LF line ends and raw bytes pass as they do natively, and show by their code', limit, async () => {
      const bytes = Buffer.from('DOPISZ AB\r\nDOPISZ \x00\x7f\x80\xff\x1b[0m\r\nPRZESUN \x08DOPISZ \x08\r\nPRZESUN \x08', 'latin1');
      const { web, native: nat } = await both(bytes);
      same(web, nat);
      assert.equal(web.status, 0);
      assert.match(await shown('text'), /\u27e800\u27e9\u27e87F\u27e9\u27e880\u27e9\u27e8FF\u27e9/);
      // A run of bytes that do not print is one element; the note names the
      // first byte of the text that does not print.
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#text .byte')].map((e) => e.textContent)),
        ['\u27e800\u27e9\u27e87F\u27e9\u27e880\u27e9\u27e8FF\u27e9\u27e81B\u27e9']);
      assert.match(await shown('text-note'), /as \u27e800\u27e9\.$/);
      assert.equal(await property('status', 'className'), '');
    });

    // Laying out costs by the character, so the page lays out a million
    // characters at most, in a bounded number of elements (marks of bytes
    // that do not print, the text between them, and the blocks of 64 KiB
    // that hold them), however many bytes of the text do not print (each
    // shows as four).
    for (const [what, bytes, fits] of [
      ['a text that prints, past its first MiB', Buffer.alloc((1 << 20) + 1, 'AB'), 1 << 20],
      ['a text that alternates with a byte that does not print', Buffer.alloc(2 << 20, 'A\x80', 'latin1'), 419431],
    ]) test(`${what} is laid out as far as a million characters take it`, limit, async () => {
      const { web } = await both(Buffer.concat([Buffer.from('DOPISZ '), bytes]));
      assert.equal(web.status, 0);
      const [blocks, nodes] = await tab.eval(() => {
        const blocks = [...document.getElementById('text').children];
        return [blocks.length, blocks.reduce((n, b) => n + b.childNodes.length, 0)];
      });
      assert.ok(blocks <= 16 && nodes <= 2 * 4096 + blocks, `${blocks} blocks of ${nodes} nodes`);
      const text = await shown('text');
      assert.ok(text.length <= 1 << 20 && text.length > (1 << 20) - 4, 'characters laid out: ' + text.length);
      const glyphs = [...bytes.subarray(0, fits)].map((b) => b < 0x7f ? String.fromCharCode(b) : '\u27e880\u27e9');
      assert.ok(text === glyphs.join(''), `the text laid out is the first ${fits} bytes' glyphs`);
      assert.match(await shown('text-note'),
        new RegExp(`^The first ${fits} of ${bytes.length} bytes are shown; save the report for all of it\\.`));
    });

    test('running out of memory in the capped page is told, with no report', limit, async () => {
      await tab.goto(at.capped);
      try {
        const { web } = await both(Buffer.from('DOPISZ ' + 'w'.repeat(40 << 20)));
        assert.equal(web.stdout.length, 0);
        assert.equal(web.stderr.toString(), 'haslo: out of memory\n');
        assert.equal(web.status, 1);
        // A run that failed is marked as one, not grey like the rest.
        assert.equal(await property('status', 'className'), 'bad');
      } finally {
        await tab.goto(at.page);
      }
    });

    // Chromium and WebKit refuse to read a file changed after it was chosen;
    // Firefox reads it as far as its old size, and haslo replays that.
    test('a file changed after it was chosen is refused, or read to its old size', limit, async () => {
      const tree = scratch(Buffer.from('DOPISZ A'));
      try {
        // The page lets go of the file it was given; the test keeps it.
        await tab.eval(() => window.addEventListener('change', (e) => { window.kept = e.target.files[0]; },
          { capture: true, once: true }));
        await replay(tab, tree.file);
        // Edited as a person would, some seconds later: a browser may go by
        // the time a file was changed, to the second.
        const { mtimeMs } = statSync(tree.file);
        writeFileSync(tree.file, 'DOPISZ B DOPISZ CD');
        utimesSync(tree.file, new Date(mtimeMs + 10000), new Date(mtimeMs + 10000));
        await tab.eval(() => { document.body.dataset.state = 'chosen'; replay(window.kept); });
        await tab.until(() => document.body.dataset.state === 'done', 60000);
        if (engine === 'firefox') {
          assert.equal(await tab.eval(() => new TextDecoder().decode(window.hasloLast.stdout)), '1.\t1\n4.\tB');
        } else {
          assert.match(await shown('status'), /^The run failed in the browser: .*\(was the file changed or removed after it was chosen\?\)$/);
          assert.equal(await property('status', 'className'), 'bad');
          assert.equal(await tab.eval(() => window.hasloLast === undefined), true);
        }
      } finally {
        tree.remove();
      }
    });

    test('haslo that cannot be loaded is told as such, not blamed on the file', limit, async () => {
      try {
        // The page as a download cut short might carry it: the WebAssembly
        // broken, the rest whole.
        await tab.eval(() => { document.getElementById('haslo-wasm').textContent = btoa('not WebAssembly'); });
        await assert.rejects(both(Buffer.from('DOPISZ A')), /the run failed in the browser/);
        assert.match(await shown('status'), /^The run failed in the browser: haslo could not be loaded: /);
        assert.doesNotMatch(await shown('status'), /was the file changed/);
      } finally {
        await tab.goto(at.page);
      }
    });

    test('a file dropped anywhere on the page is replayed as a chosen one is, and named', limit, async () => {
      await tab.eval(() => {
        document.body.dataset.state = 'chosen';
        const dropped = new DataTransfer();
        dropped.items.add(new File(['DOPISZ AB ZMIEN C'], 'dropped.txt'));
        document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
      });
      await tab.until(() => document.body.dataset.state === 'done', 60000);
      assert.equal(await tab.eval(() => new TextDecoder().decode(window.hasloLast.stdout)), '1.\t2\n4.\tAC');
      assert.equal(await shown('name'), 'dropped.txt');
    });

    test('the same file chosen again, after an edit, is replayed again', limit, async () => {
      const tree = scratch(Buffer.from('DOPISZ A'));
      try {
        assert.equal((await replay(tab, tree.file)).stdout.toString(), '1.\t1\n4.\tA');
        writeFileSync(tree.file, 'DOPISZ AB');
        assert.equal((await replay(tab, tree.file)).stdout.toString(), '1.\t2\n4.\tAB');
      } finally {
        tree.remove();
      }
    });

    // Only the run going on is ever shown: a file chosen during a run ends
    // it, and so does Cancel. The runs they end are held running, and let
    // go once ended; each then waits twice as long as such a run takes
    // alone for a report that must not come.
    test('a file chosen during a run ends that run, and so does Cancel', limit, async () => {
      const long = scratch(Buffer.from('DOPISZ ' + 'w'.repeat(12 << 20)));
      const again = scratch(Buffer.from('DOPISZ ' + 'w'.repeat(12 << 20)));
      const short = scratch(Buffer.from('DOPISZ AB'));
      const lastOut = () => tab.eval(() => window.hasloLast ? new TextDecoder().decode(window.hasloLast.stdout) : null);
      try {
        const alone = (await replay(tab, long.file)).ms;
        await hold();
        await chosen(tab, again.file, 'running');
        assert.equal(await tab.eval(() => window.held.length), 1, 'the run to be ended is held');
        await tab.eval(() => { Worker.prototype.postMessage = window.send; });
        assert.equal((await replay(tab, short.file)).stdout.toString(), '1.\t2\n4.\tAB');
        await letGo();
        await pause(2 * alone + 1000);
        assert.equal(await lastOut(), '1.\t2\n4.\tAB');
        assert.equal(await shown('length'), '2');
        await hold();
        await chosen(tab, long.file, 'running');
        await tab.click('#cancel');
        await tab.until(() => document.body.dataset.state === 'done', 10000);
        assert.equal(await shown('status'), 'The run was cancelled.');
        await letGo();
        await pause(2 * alone + 1000);
        assert.equal(await lastOut(), null);
        assert.equal(await property('cancel', 'hidden'), true);
      } finally {
        long.remove();
        again.remove();
        short.remove();
      }
    });

    // What Save hands the browser to download: its link's file name and
    // bytes, caught on their way out.
    test('Save writes the native standard output, byte for byte', limit, async () => {
      await tab.eval(() => {
        const made = URL.createObjectURL;
        URL.createObjectURL = (blob) => { window.saving = blob; return made.call(URL, blob); };
        HTMLAnchorElement.prototype.click = function () { window.saved = { name: this.download, blob: window.saving }; };
      });
      try {
        const tree = scratch(Buffer.from('DOPISZ za\xc5\xbc\xc3\xb3\x00\xff ZMIEN \x0b', 'latin1'));
        try {
          await replay(tab, tree.file);
          await tab.click('#save');
          const saved = await tab.eval(async () => {
            const bytes = new Uint8Array(await window.saved.blob.arrayBuffer());
            return { name: window.saved.name, bytes: btoa(String.fromCharCode(...bytes)) };
          });
          assert.equal(saved.name, 'instrukcje-report.txt');
          assert.deepEqual(Buffer.from(saved.bytes, 'base64'), native(tree).stdout);
        } finally {
          tree.remove();
        }
      } finally {
        await tab.goto(at.page);
      }
    });

    // Where the page has a clipboard, what it hands it is kept here instead:
    // a headless browser has no clipboard of the system's.
    test('Copy copies the text as UTF-8, and is hidden where there is no clipboard', limit, async () => {
      const clipboard = await tab.eval(() => {
        if (!navigator.clipboard?.writeText)
          return false;
        window.copied = [];
        navigator.clipboard.writeText = async (text) => { window.copied.push(text); };
        return true;
      });
      await both(Buffer.from('DOPISZ za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87', 'latin1'));
      assert.equal(await property('copy', 'hidden'), !clipboard);
      if (clipboard) {
        await tab.click('#copy');
        await tab.until(() => /copied/.test(document.getElementById('status').textContent), 10000);
        assert.deepEqual(await tab.eval(() => window.copied), ['za\u017c\u00f3\u0142\u0107']);
        assert.equal(await shown('status'), 'The text was copied, read as UTF-8.');
      }
      try {
        await tab.eval(() => { Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true }); });
        await both(Buffer.from('DOPISZ A'));
        assert.equal(await property('copy', 'hidden'), true);
      } finally {
        await tab.goto(at.page);
      }
    });

    // Where a worker can read no file, the page reads it and hands haslo
    // its bytes; the run is the same, and the page says it held the file.
    test('the file handed over as bytes gives the same report, and the page says so', limit, async () => {
      await tab.eval(withoutFileReading);
      try {
        const { web, native: nat } = await both(sample);
        same(web, nat);
        assert.equal(await property('held', 'hidden'), false);
        assert.match(await shown('held'), /read the whole\s+file into memory/);
      } finally {
        await tab.goto(at.page);
      }
    });

    test('the page has one live region, and its scrolling texts are named regions', limit, async () => {
      assert.equal(await tab.eval(() =>
        document.querySelectorAll('[aria-live], [role=status], [role=alert], [role=log], output').length), 1);
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('pre')].map((p) =>
        [p.getAttribute('role'), Boolean(p.getAttribute('aria-labelledby') || p.getAttribute('aria-label'))])),
      [['region', true], ['region', true], ['region', true], ['region', true]]);
    });

    test('an empty text shows as an open box, and the file button has the page\'s font', limit, async () => {
      const { web } = await both(Buffer.from('DOPISZ A USUN A'));
      assert.equal(web.stdout.toString(), '1.\t0\n4.\t');
      assert.ok(await tab.eval(() => document.getElementById('text').getBoundingClientRect().height) >= 30);
      const [input, body] = await tab.eval(() =>
        [document.getElementById('file'), document.body].map((e) => getComputedStyle(e).fontSize));
      assert.equal(input, body);
    });

    test('the page carries its licence and notices', limit, async () => {
      const [licence, notices] = await tab.eval(() =>
        [...document.querySelectorAll('#licence pre')].map((p) => p.textContent));
      assert.equal(licence, readFileSync(join(import.meta.dirname, '../../LICENSE'), 'utf8'));
      assert.match(notices, /emscripten/i);
    });

    test('the page asks for nothing but itself, under a policy that allows only its own code', limit, async () => {
      const policy = await tab.eval(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
      assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]+=' 'wasm-unsafe-eval'; worker-src blob:; /);
      assert.doesNotMatch(policy, /https?:|\*|'self'|unsafe-inline|'unsafe-eval'/);
      if (how === 'served')
        assert.deepEqual(asked.filter((p) => p !== '/' && p !== '/capped'), [], 'nothing else was asked of the server');
    });

    // The page's worker, started from a Blob as the page starts it, runs
    // under the page's policy, so that the code handling the user's file
    // can eval nothing.
    test('eval is refused in the page\'s worker', limit, async () => {
      const answer = await tab.eval(() => new Promise((answered) => {
        const script = document.getElementById('haslo-worker').textContent +
          "\ntry { eval('1'); postMessage('ran'); } catch (e) { postMessage(e.name); }";
        const w = new Worker(URL.createObjectURL(new Blob([script])));
        w.onmessage = (e) => { answered(e.data); w.terminate(); };
        w.onerror = (e) => { e.preventDefault(); answered('error: ' + e.message); };
      }));
      assert.equal(answer, 'EvalError');
    });

    test('the page works by keyboard alone, in the order it reads', limit, async () => {
      await both(Buffer.from('DOPISZ AB'));
      await tab.eval(() => document.activeElement.blur());
      const order = [];
      for (let i = 0; i < 6; i++) {
        await tab.press('Tab');
        order.push(await tab.eval(() => document.activeElement.id || document.activeElement.tagName));
      }
      assert.deepEqual(order, ['file', 'text', 'save', 'copy', 'errors', 'SUMMARY']);
      assert.equal(await tab.eval(() => document.getElementById('file').labels.length), 1);
    });

    test('the page fits 320 px during a run and after, in dark mode too', { ...limit, skip: engine === 'webkit' && 'WebKitWebDriver sets no viewport or colour scheme' }, async () => {
      const page = tab.puppeteer;
      await page.setViewport({ width: 320, height: 640 });
      if (engine === 'chromium')
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
      try {
        await tab.goto(at.page);
        // A long run, so that the status line, which names the file, is
        // seen at its widest.
        const tree = scratch(Buffer.from('DOPISZ ' + 'w'.repeat(8 << 20) + ' DOPISZ ' + 'AB'.repeat(400)));
        const name = join(tree.root, 'a-file-name-much-longer-than-three-hundred-and-twenty-pixels-of-screen-' + 'x'.repeat(60) + '.txt');
        writeFileSync(name, readFileSync(tree.file));
        const fits = () => tab.eval(() => document.documentElement.scrollWidth <= 320);
        try {
          await hold();
          await chosen(tab, name, 'running');
          assert.ok(await fits(), 'no sideways scrolling during the run');
          await letGo();
          await tab.until(() => document.body.dataset.state === 'done', 60000);
        } finally {
          tree.remove();
        }
        assert.ok(await fits(), 'no sideways scrolling after it');
        const [save, copy] = await tab.eval(() => ['save', 'copy'].map((id) => document.getElementById(id).offsetWidth));
        assert.equal(save, copy, 'the buttons, stacked, are as wide as each other');
        if (engine === 'chromium') {
          const background = await tab.eval(() => getComputedStyle(document.body).backgroundColor);
          const [r, g, b] = background.match(/\d+/g).map(Number);
          assert.ok(r + g + b < 150, 'dark background: ' + background);
        }
        if (process.env.HASLO_SCREENSHOT_NARROW && engine === 'chromium' && how === 'served')
          await page.screenshot({ path: process.env.HASLO_SCREENSHOT_NARROW, fullPage: true });
      } finally {
        await page.setViewport({ width: 800, height: 600 });
        await tab.goto(at.page);
      }
    });
  });
});
