// The web page in real browsers: in each engine, opened from disk and
// served, each test chooses a file in the page, as a user would, and holds
// what the page's haslo wrote and returned against the native haslo's run
// on the same file, byte for byte.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, openSync, readFileSync, statSync, truncateSync, utimesSync, writeFileSync, writeSync } from 'node:fs';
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

    // A test of the page, which, should it fail, says how the page stood:
    // its state, what its status said, and why a run failed, if one did.
    const check = (name, options, fn) => test(name, options, async (t) => {
      try {
        await fn(t);
      } catch (e) {
        const page = await tab.eval(() => ({ state: document.body.dataset.state, status: document.getElementById('status')?.textContent,
          failed: document.body.dataset.failed ?? null })).catch((why) => ({ unreadable: String(why) }));
        e.message += '\nthe page: ' + JSON.stringify(page);
        throw e;
      }
    });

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

    check('the sample gives the native report, byte for byte', limit, async () => {
      const { web, native: nat } = await both(sample);
      same(web, nat);
      assert.equal(web.status, 0);
      assert.match(web.stdout.toString('latin1'), /^1\.\t546\n4\.\tGYKY/);
      assert.equal(await shown('length'), '546\u00a0bytes');
      assert.equal(await shown('exit'), '0');
      assert.equal(await shown('status'), 'Done.');
      assert.equal(await shown('notices'), '');
      // Every byte of it prints, so no note speaks of bytes that do not.
      assert.equal(await shown('text-note'), '');
      // A file within the first part handed over is handed whole.
      assert.equal(await property('held', 'hidden'), true);
      assert.equal(await shown('chosen'), 'instrukcje.txt', 'the file control names the file run');
      // An empty standard error is said to be empty, as standard output would be.
      assert.equal(await property('errors', 'hidden'), true);
      assert.equal(await property('no-errors', 'hidden'), false);
      assert.equal(await shown('no-errors'), 'nothing');
      if (process.env.HASLO_SCREENSHOT && engine === 'chromium' && how === 'served')
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT, fullPage: true });
    });

    // What haslo said is told at the top of the report, whole, naming the
    // file chosen, and below, in haslo's exact words.
    check('a byte-order mark is told at the top, naming the file, and the run still succeeds', limit, async () => {
      const { web, native: nat } = await both(Buffer.from('\xEF\xBB\xBFDOPISZ A DOPISZ \xC5\xBB\xC3\x93\xC5\x81W', 'latin1'));
      same(web, nat);
      assert.equal(web.status, 0);
      assert.equal(await shown('status'), 'Done, with a warning: see the notice below.');
      assert.equal(await property('status', 'className'), '');
      const line = nat.stderr.toString().trimEnd();
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#notices li .said')].map((said) => said.textContent)),
        [line.replace('../../excel/tavrok/Dane_2105/instrukcje.txt', 'instrukcje.txt')]);
      assert.equal(await tab.eval(() => document.querySelector('#notices li bdi').textContent), 'instrukcje.txt');
      assert.equal(await shown('errors'), nat.stderr.toString());
      assert.equal(await shown('text'), '\u017b\u00d3\u0141W');
      if (process.env.HASLO_SCREENSHOT_LETTERS && engine === 'chromium' && how === 'served')
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT_LETTERS, fullPage: true });
    });

    // The text shows as UTF-8 wherever its bytes are UTF-8, with its length
    // in bytes and, where they differ, in characters.
    for (const [what, file, text, length, note] of [
      ['Polish letters show as letters', 'DOPISZ \xC5\xBB\xC3\x93\xC5\x81W DOPISZ KOT USUN x', '\u017b\u00d3\u0141WKO',
        '9\u00a0bytes (6\u00a0characters)', ''],
      ['a letter cut in half by USUN shows its byte by its code, and is said to be cut', 'DOPISZ \xC5\xBB\xC3\x93\xC5\x81 USUN x',
        '\u017b\u00d3\u27e8C5\u27e9', '5\u00a0bytes (3\u00a0characters)', /^haslo works on bytes, and here USUN or ZMIEN cut a letter in half: its bytes are shown by their code, as \u27e8C5\u27e9\.$/],
      ['a letter of three bytes cut by ZMIEN is said to be cut, and nothing else', 'DOPISZ \xE2\x82\xAC ZMIEN x DOPISZ y',
        '\u27e8E2\u27e9\u27e882\u27e9xy', '4\u00a0bytes', /^haslo works on bytes, and here USUN or ZMIEN cut a letter in half: its bytes are shown by their code, as \u27e8E2\u27e9\.$/],
      ['a character of four bytes, and one overlong, a surrogate and a stray byte', 'DOPISZ \xF0\x9F\x98\x80\xC0\xAF\xED\xA0\x80\xBF',
        '\u{1F600}\u27e8C0\u27e9\u27e8AF\u27e9\u27e8ED\u27e9\u27e8A0\u27e9\u27e880\u27e9\u27e8BF\u27e9', '10\u00a0bytes (7\u00a0characters)',
        /^Bytes that are neither UTF-8 nor letters of an encoding the page knows are shown by their code, as \u27e8C0\u27e9\.$/],
      ['a C1 control shows by its bytes\' codes', 'DOPISZ a\xC2\x85b', 'a\u27e8C2\u27e9\u27e885\u27e9b', '4\u00a0bytes (3\u00a0characters)', /^Control bytes, .* as \u27e8C2\u27e9\.$/],
      ['a NUL is said to be a control byte, not a cut letter', 'DOPISZ \xC5\xBB\x00', '\u017b\u27e800\u27e9', '3\u00a0bytes (2\u00a0characters)', /^Control bytes, .* as \u27e800\u27e9\.$/],
      ['a direction override and a zero-width space show by their bytes\' codes, and reorder nothing',
        'DOPISZ AB\xE2\x80\xAEXYZ\xE2\x80\x8Bq', 'AB\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9XYZ\u27e8E2\u27e9\u27e880\u27e9\u27e88B\u27e9q',
        '12\u00a0bytes (8\u00a0characters)', /turn the text round .* as \u27e8E2\u27e9\.$/],
    ]) check(what, limit, async () => {
      const { web, native: nat } = await both(Buffer.from(file, 'latin1'));
      same(web, nat);
      assert.equal(await shown('text'), text);
      assert.equal(await shown('length'), length);
      if (note)
        assert.match(await shown('text-note'), note);
      else
        assert.equal(await shown('text-note'), '');
    });

    // A text that is not UTF-8, and reads as Polish in one of the two older
    // encodings (every byte above ASCII one of its Polish letters, and two of
    // them at least), is shown in it, with the encoding named, and the bytes'
    // codes a click away; anything else is not claimed.
    const zazolc = 'Za\u017c\u00f3\u0142\u0107g\u0119\u015bl\u0105ja\u017a\u0144';
    const bytesOf = (seed, n) => Buffer.from(Array.from({ length: n }, (_, i) => (Math.imul(seed + i, 2654435761) >>> 24)));
    for (const [what, file, text, named] of [
      ['a Windows-1250 file with CR LF line ends', 'DOPISZ Za\xbf\xf3\xb3\xe6\r\nDOPISZ g\xea\x9cl\xb9\r\nDOPISZ ja\x9f\xf1\r\n', zazolc,
        'Windows-1250 (what Notepad calls ANSI on a Polish Windows)'],
      ['an ISO-8859-2 file', 'DOPISZ Za\xbf\xf3\xb3\xe6\nDOPISZ g\xea\xb6l\xb1\nDOPISZ ja\xbc\xf1\n', zazolc, 'ISO-8859-2'],
      ['a file whose letters read the same in both', 'DOPISZ \xbf\xf3\xb3\xe6', '\u017c\u00f3\u0142\u0107', 'Windows-1250 (ISO-8859-2 reads it the same)'],
      ['random bytes', Buffer.concat([Buffer.from('DOPISZ '), bytesOf(7, 3000).filter((b) => ![9, 10, 11, 12, 13, 32].includes(b))]), null],
      ['UTF-8 cut in half by USUN', 'DOPISZ \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 USUN x', null],
      ['one Polish letter of Windows-1250', 'DOPISZ kot\xb3', null],
      ['Windows-1250 letters beside a byte of neither', 'DOPISZ \xbf\xf3\xb3\xe6\xe9', null],
    ]) check(`${what} is ${named ? 'shown in its encoding, named' : 'not claimed for an encoding'}`, limit, async () => {
      const { web, native: nat } = await both(Buffer.isBuffer(file) ? file : Buffer.from(file, 'latin1'));
      same(web, nat);
      const note = await shown('text-note');
      if (!named) {
        assert.doesNotMatch(note, /reads as Polish/);
        assert.equal(await property('view-row', 'hidden'), true);
        assert.match(await shown('text'), /\u27e8[0-9A-F]{2}\u27e9/);
        return;
      }
      assert.equal(await shown('text'), text);
      if (process.env.HASLO_SCREENSHOT_ENCODING && engine === 'chromium' && how === 'served' && named.startsWith('Windows-1250 (what'))
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT_ENCODING, fullPage: true });
      assert.equal(note, `This text is not UTF-8: it reads as Polish in ${named}, and is shown so. haslo copies bytes as they are, so the report is in that encoding too; ` +
        'for one in UTF-8, save the instruction file as UTF-8 (in Notepad, the encoding \u201cUTF-8\u201d) and choose it again.');
      const length = `${web.stdout.length - web.stdout.indexOf('4.\t') - 3}\u00a0bytes`;
      assert.equal(await shown('length'), length, 'a byte a letter');
      // The bytes' codes are a click away, and back again; Save is unchanged.
      assert.equal(await shown('view'), 'Show the bytes\u2019 codes');
      await tab.click('#view');
      const codes = [...web.stdout.subarray(web.stdout.indexOf('4.\t') + 3)].map((b) => b < 0x80 ? String.fromCharCode(b) : `\u27e8${b.toString(16).toUpperCase()}\u27e9`).join('');
      assert.equal(await shown('text'), codes);
      assert.match(await shown('text-note'), new RegExp(`^This text is not UTF-8: it reads as Polish in .*, and is shown here by its bytes\u2019 codes above ASCII, as ${codes.match(/\u27e8..\u27e9/)[0]}\\. haslo copies`));
      assert.equal(await shown('view'), 'Show the letters');
      await tab.click('#view');
      assert.equal(await shown('text'), text);
      assert.equal(await shown('length'), length);
    });

    // Below each of haslo's lines the page says what happened and what to
    // do, in its own language; haslo's line stays as haslo wrote it.
    for (const [what, file, english, polish] of [
      ['a UTF-8 byte-order mark', '\xEF\xBB\xBFDOPISZ A DOPISZ B', /^The file starts with a byte-order mark.* the first instruction is lost\. Save the file as UTF-8 without a byte-order mark \(in Notepad, the encoding \u201cUTF-8\u201d, not \u201cUTF-8 with BOM\u201d\)/,
        /^Plik zaczyna się od znacznika kolejności bajtów \(BOM\).* pierwsze polecenie przepada\. Zapisz plik jako UTF-8 bez BOM/],
      ['a byte-order mark as a word of its own', '\xEF\xBB\xBF DOPISZ A DOPISZ B', /^The file starts with a byte-order mark.* every word after it is paired with the wrong one\. Save the file as UTF-8 without a byte-order mark/,
        /^Plik zaczyna się od znacznika kolejności bajtów \(BOM\).* złe pary\. Zapisz plik jako UTF-8 bez BOM/],
      ['UTF-16', '\xFF\xFED\x00O\x00P\x00I\x00S\x00Z\x00 \x00A\x00', /^The file is saved as UTF-16, in which every letter takes two or four bytes, .* Save it as UTF-8 \(in Notepad, the encoding \u201cUTF-8\u201d\)/,
        /^Plik jest zapisany jako UTF-16, w którym każda litera zajmuje dwa lub cztery bajty, .* Zapisz go jako UTF-8/],
      ['UTF-32', '\x00\x00\xFE\xFF\x00\x00\x00D', /^The file is saved as UTF-32, in which every letter takes four bytes, .* Save it as UTF-8/,
        /^Plik jest zapisany jako UTF-32, w którym każda litera zajmuje cztery bajty, .* Zapisz go jako UTF-8/],
    ]) check(`${what} is told with its remedy, in English and Polish`, limit, async () => {
      const { web, native: nat } = await both(Buffer.from(file, 'latin1'));
      same(web, nat);
      const notice = () => tab.eval(() => [...document.querySelectorAll('#notices li')].map((li) =>
        [li.querySelector('.said').textContent, li.querySelector('.remedy')?.textContent]));
      const line = nat.stderr.toString().trimEnd().replace('../../excel/tavrok/Dane_2105/instrukcje.txt', 'instrukcje.txt');
      const [[said, remedy], ...more] = await notice();
      assert.deepEqual([said, more], [line, []]);
      assert.match(remedy, english);
      try {
        await tab.click('#language');
        const [[saidPl, remedyPl]] = await notice();
        assert.equal(saidPl, line, 'haslo\'s line is not translated');
        assert.match(remedyPl, polish);
      } finally {
        await tab.eval(() => { kept?.removeItem('haslo-language'); });
        await tab.goto(at.page);
      }
    });

    // A byte's code never breaks across lines, however narrow the text.
    check('each code is kept whole on one line', limit, async () => {
      await both(Buffer.from('DOPISZ ' + 'w'.repeat(37) + '\x80\x9b\xff'.repeat(60) + 'x', 'latin1'));
      const broken = await tab.eval(() => {
        document.getElementById('text').style.width = '11em';
        const mark = document.querySelector('#text .byte'), node = mark.firstChild, cut = [];
        for (let i = 0; i < node.length; i += 4) {
          const r = document.createRange();
          r.setStart(node, i);
          r.setEnd(node, i + 4);
          // A code may come as several boxes (its marks from another font),
          // which must all stand on one line; WebKit adds an empty one where
          // the line before ends.
          const [first, ...rest] = [...r.getClientRects()].filter((box) => box.width > 0);
          if (!rest.every((box) => box.top < first.bottom && box.bottom > first.top))
            cut.push(node.data.slice(i, i + 4));
        }
        return [cut, mark.getClientRects().length];
      });
      assert.deepEqual(broken[0], [], 'codes cut across lines');
      assert.ok(broken[1] > 1, 'the run of codes wraps');
    });

    check('CR LF line ends and raw bytes pass as they do natively, and show by their code', limit, async () => {
      const bytes = Buffer.from('DOPISZ AB\r\nDOPISZ \x00\x7f\x80\xff\x1b[0m\r\nPRZESUN \x08DOPISZ \x08\r\nPRZESUN \x08', 'latin1');
      const { web, native: nat } = await both(bytes);
      same(web, nat);
      assert.equal(web.status, 0);
      assert.match(await shown('text'), /\u27e800\u27e9\u27e87F\u27e9\u27e880\u27e9\u27e8FF\u27e9/);
      // A run of bytes that do not print is one element; the note names the
      // first byte of the text that does not print.
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#text .byte')].map((e) => e.textContent)),
        ['\u27e800\u27e9\u27e87F\u27e9\u27e880\u27e9\u27e8FF\u27e9\u27e81B\u27e9']);
      assert.match(await shown('text-note'), /as \u27e800\u27e9\. /);
      assert.equal(await property('status', 'className'), '');
    });

    // Laying out costs by the character, so the page lays out a million
    // characters at most (a code counts as its four), in a bounded number
    // of elements (4096 marks of bytes shown by their code, the text
    // between them, and the blocks of 64 KiB or so that hold them).
    const grouped = (n) => n.toLocaleString('en');
    for (const [what, bytes, fits, shows] of [
      ['a text that prints, past its first MiB', Buffer.alloc((1 << 20) + 1, 'AB'), 1 << 20, (b) => b.toString('latin1')],
      ['a text of letters of two bytes, past its first million', Buffer.alloc((2 << 20) + 2, '\xC5\xBB', 'latin1'), 2 << 20,
        (b) => b.toString('utf8')],
      ['a text that alternates with a byte that is not UTF-8', Buffer.alloc(2 << 20, 'A\x80', 'latin1'), 2 * 4096 + 1,
        (b) => b.toString('latin1').replace(/\x80/g, '\u27e880\u27e9')],
    ]) check(`${what} is laid out as far as the bounds take it`, limit, async () => {
      const { web } = await both(Buffer.concat([Buffer.from('DOPISZ '), bytes]));
      assert.equal(web.status, 0);
      const [blocks, nodes] = await tab.eval(() => {
        const blocks = [...document.getElementById('text').children];
        return [blocks.length, blocks.reduce((n, b) => n + b.childNodes.length, 0)];
      });
      assert.ok(blocks <= 40 && nodes <= 2 * 4096 + blocks, `${blocks} blocks of ${nodes} nodes`);
      const text = await shown('text');
      assert.ok([...text].length <= 1 << 20, 'characters laid out: ' + [...text].length);
      assert.ok(text === shows(bytes.subarray(0, fits)), `the text laid out is the first ${fits} bytes`);
      assert.match(await shown('text-note'),
        new RegExp(`^The first ${grouped(fits)} of ${grouped(bytes.length)} bytes are shown; save the report for all of it\\.`));
    });

    check('running out of memory in the capped page is told, with no report', limit, async () => {
      await tab.goto(at.capped);
      try {
        const { web } = await both(Buffer.from('DOPISZ ' + 'w'.repeat(40 << 20)));
        assert.equal(web.stdout.length, 0);
        assert.equal(web.stderr.toString(), 'haslo: out of memory\n');
        assert.equal(web.status, 1);
        // A run that failed is marked as one, and says what ran out.
        assert.equal(await property('status', 'className'), 'bad');
        assert.match(await shown('status'), /^haslo ran out of memory/);
        assert.equal(await tab.eval(() => document.querySelector('#notices').textContent), 'haslo: out of memory', 'no remedy where the page knows none');
      } finally {
        await tab.goto(at.page);
      }
    });

    // Chromium and WebKit refuse to read a file changed after it was chosen;
    // Firefox reads it as far as its old size, and haslo replays that.
    check('a file changed after it was chosen is refused, or read to its old size', limit, async () => {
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
          assert.match(await shown('status'), /^The browser could not read the file: choose it again\./);
          assert.equal(await property('status', 'className'), 'bad');
          assert.equal(await property('why', 'hidden'), false, 'the browser\'s own words are kept below');
          assert.notEqual(await shown('why-text'), '');
          assert.equal(await tab.eval(() => window.hasloLast === undefined), true);
        }
      } finally {
        tree.remove();
      }
    });

    check('haslo that cannot be loaded is told as such, not blamed on the file', limit, async () => {
      try {
        // The page as a download cut short might carry it: the WebAssembly
        // broken, the rest whole.
        await tab.goto(at.broken);
        await assert.rejects(both(Buffer.from('DOPISZ A')), /the run failed in the browser/);
        assert.match(await shown('status'), /^haslo could not be loaded: reload the page/);
        assert.doesNotMatch(await shown('status'), /choose it again/);
        assert.notEqual(await shown('why-text'), '');
      } finally {
        await tab.goto(at.page);
      }
    });

    // haslo is started in a worker before a file is chosen, and in a new one
    // once a run has ended or been cancelled, so that the next run finds it
    // ready; a run that finds none ready waits for one, and gives the same
    // report.
    check('haslo is ready before a file is chosen, again after each run and after Cancel, and waited for where it is not', limit, async () => {
      const ready = (why) => tab.until(() => document.body.dataset.haslo === 'ready', 60000).catch((e) => {
        throw new Error(`haslo was not made ready ${why}: ${e.message}`);
      });
      const tree = scratch(Buffer.from('DOPISZ AB ZMIEN C PRZESUN A'));
      try {
        await tab.goto(at.page);
        await ready('as the page opened');
        same(await replay(tab, tree.file), native(tree));
        await ready('after a run');
        await hold();
        await chosen(tab, tree.file, 'running');
        assert.equal(await tab.eval(() => document.body.dataset.haslo ?? null), null, 'the run took the ready worker');
        await tab.click('#cancel');
        await letGo();
        await ready('after Cancel');
        // The page's own ready worker (spare, page.js's) gone, as if it had
        // not started yet.
        await tab.eval(() => {
          spare.terminate();
          spare = null;
        });
        same(await replay(tab, tree.file), native(tree));
        await ready('after a run that found none ready');
      } finally {
        tree.remove();
        await tab.goto(at.page);
      }
    });

    check('a file dropped anywhere on the page is replayed as a chosen one is, and named', limit, async () => {
      await tab.eval(() => {
        document.body.dataset.state = 'chosen';
        const dropped = new DataTransfer();
        dropped.items.add(new File(['DOPISZ AB ZMIEN C'], 'dropped.txt'));
        document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
      });
      await tab.until(() => document.body.dataset.state === 'done', 60000);
      assert.equal(await tab.eval(() => new TextDecoder().decode(window.hasloLast.stdout)), '1.\t2\n4.\tAC');
      assert.equal(await shown('name'), 'dropped.txt');
      assert.equal(await shown('chosen'), 'dropped.txt');
    });

    check('the same file chosen again, after an edit, is replayed again', limit, async () => {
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
    check('a file chosen during a run ends that run, and so does Cancel', limit, async () => {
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
        assert.equal(await shown('length'), '2\u00a0bytes');
        await hold();
        await chosen(tab, long.file, 'running');
        await tab.click('#cancel');
        await tab.until(() => document.body.dataset.state === 'done', 10000);
        assert.equal(await shown('status'), 'The run was cancelled.');
        assert.equal(await tab.eval(() => document.activeElement.id), 'status', 'focus goes to the words saying so');
        assert.equal(await shown('chosen'), '', 'the chooser names no file');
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

    // A run that goes on past half a second shows a labelled bar of how far
    // haslo has read, beside Cancel, gone once the run ends. The file keeps
    // haslo busy between its reads: each PRZESUN looks through a text of
    // 8 MiB for a Q it does not hold, between words that spread the file
    // over many reads. Handed over as bytes, the page speaks of a first part
    // only while it hands one.
    for (const handing of [false, true]) check(`a long run shows a progress bar that rises, and is gone when it ends${handing ? ', the file handed over as bytes' : ''}`, limit, async () => {
      if (handing)
        await tab.eval(withoutFileReading);
      const tree = scratch(Buffer.concat([Buffer.from('DOPISZ ' + 'w'.repeat(8 << 20) + '\n'),
        Buffer.from(('PRZESUN Q NIC ' + 'x'.repeat(10000) + '\n').repeat(999))]));
      try {
        const size = statSync(tree.file).size;
        await chosen(tab, tree.file, 'running');
        const seen = [];
        while (await tab.eval(() => document.body.dataset.state) === 'running')
          seen.push(await tab.eval(() => {
            const bar = document.getElementById('progress');
            return { shown: !bar.hidden, value: bar.value, max: bar.max, label: document.getElementById('progress-label').textContent,
              labelled: bar.labels[0]?.id, beside: bar.nextElementSibling.id, cancel: !document.getElementById('cancel').hidden,
              status: document.getElementById('status').textContent };
          }));
        const bars = seen.filter((s) => s.shown);
        const rising = bars.filter((s) => s.value > 0 && s.value < s.max).map((s) => s.value);
        assert.ok(rising.length >= 2 && rising.at(-1) > rising[0], 'the bar rises: ' + JSON.stringify(rising));
        for (const s of bars) {
          assert.deepEqual([s.max, s.labelled, s.beside, s.cancel], [size, 'progress-label', 'cancel', true]);
          assert.equal(s.label, `haslo has read ${s.value.toLocaleString('en')} of ${size.toLocaleString('en')}\u00a0bytes`);
        }
        // Handed over as bytes, the first try is 4 MiB, and the second the
        // whole file, which is no first part.
        const part = seen.filter((s) => /first part/.test(s.status));
        assert.deepEqual(part.filter((s) => !(handing || held) || s.value > 4 << 20), [], 'the first part is spoken of only while it is handed');
        assert.ok(seen.some((s) => s.value > 4 << 20 && s.status.startsWith('Replaying ')), 'the whole file is handed as no part');
        assert.deepEqual(await tab.eval(() => ['progress', 'progress-label', 'cancel'].map((id) => document.getElementById(id).hidden)), [true, true, true]);
        same(await replay(tab, tree.file), native(tree));
      } finally {
        tree.remove();
        await tab.goto(at.page);
      }
    });

    // What Save hands the browser to download: its link's file name and
    // bytes, caught on their way out.
    check('Save writes the native standard output, byte for byte', limit, async () => {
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

    // The report's name is sound whatever the file's name: never hidden,
    // never turned round by a direction mark, never empty.
    // The report's name is the file's as the page shows it, a character that
    // would turn it round or hide in it by its bytes' codes; only what a
    // file's name cannot hold differs, and there the page says so.
    check('Save names the report soundly for any file name', limit, async () => {
      const names = ['notes.txt', 'notes', '.hidden', '..txt', 'a.b.txt', 'x\u202Etxt.exe', 'tab\there.txt', '\u202E', '', 'a:b?<c>.txt', 'za\u017c\u00f3\u0142\u0107.txt'];
      assert.deepEqual(await tab.eval((names) => names.map((n) => [reportName(n).name, reportName(n).plain]), names), [
        ['notes-report.txt', true], ['notes-report.txt', true], ['hidden-report.txt', false], ['txt-report.txt', false], ['a.b-report.txt', true],
        ['x\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9txt-report.txt', true], ['tab\u27e809\u27e9here-report.txt', true],
        ['\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9-report.txt', true], ['haslo-report.txt', true], ['a_b__c_-report.txt', false],
        ['za\u017c\u00f3\u0142\u0107-report.txt', true]]);
      const tree = scratch(Buffer.from('DOPISZ A'));
      const odd = join(tree.root, 'a:b.txt');
      writeFileSync(odd, 'DOPISZ A');
      try {
        await replay(tab, join(tree.root, 'excel/tavrok/Dane_2105/instrukcje.txt'));
        assert.equal(await property('save-note', 'hidden'), true);
        await replay(tab, odd);
        assert.equal(await property('save-note', 'hidden'), false);
        assert.match(await shown('save-note'), /^The report is saved as a_b-report\.txt, since a file\u2019s name cannot hold /);
      } finally {
        tree.remove();
      }
    });

    // A name holding a right-to-left override or a zero-width space shows
    // them by their bytes' codes, marked as in the text, and is isolated, so
    // that it turns nothing round it, wherever the page names the file.
    check('the file\'s name shows its format characters by code, isolated from the words around it', limit, async () => {
      const tree = scratch(Buffer.from('DOPISZ A'));
      const name = join(tree.root, 'zam\u00f3wienie\u202Etxt.exe\u200B');
      writeFileSync(name, '\xEF\xBB\xBFDOPISZ A', 'latin1');
      try {
        await replay(tab, name);
        const shownName = 'zam\u00f3wienie\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9txt.exe\u27e8E2\u27e9\u27e880\u27e9\u27e88B\u27e9';
        const names = await tab.eval(() => ['#chosen', '#result-title', '#notices .said'].map((where) =>
          [...document.querySelectorAll(where + ' bdi')].map((e) => [e.textContent, [...e.querySelectorAll('.byte')].map((m) => m.textContent)])));
        const marked = [shownName, ['\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9', '\u27e8E2\u27e9\u27e880\u27e9\u27e88B\u27e9']];
        assert.deepEqual(names, [[marked], [marked], [marked]]);
        assert.equal(await tab.eval(() => /[\u202e\u200b]/.test(document.querySelector('main').textContent)), false, 'no format character is shown as it is');
      } finally {
        tree.remove();
      }
    });

    // Where the page has a clipboard, what it hands it is kept here instead,
    // answering after `late` ms: a headless browser has no clipboard of the
    // system's.
    const clipboard = (late = 0) => tab.eval((late) => {
      if (!navigator.clipboard?.writeText)
        return false;
      window.copied = [];
      navigator.clipboard.writeText = (text) => new Promise((done) => setTimeout(() => { window.copied.push(text); done(); }, late));
      return true;
    }, late);

    check('Copy copies the text, and says so beside its button', limit, async () => {
      const has = await clipboard();
      await both(Buffer.from('DOPISZ za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87', 'latin1'));
      assert.equal(await property('copy', 'hidden'), !has);
      if (has) {
        await tab.click('#copy');
        await tab.until(() => !/^$|^Copying/.test(document.getElementById('copied').textContent), 10000);
        assert.deepEqual(await tab.eval(() => window.copied), ['za\u017c\u00f3\u0142\u0107']);
        assert.equal(await shown('copied'), 'The text was copied: 6\u00a0characters.');
        assert.equal(await shown('status'), 'Done.', 'the status stays the run\'s');
      }
      try {
        await tab.eval(() => { Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true }); });
        await both(Buffer.from('DOPISZ A'));
        assert.equal(await property('copy', 'hidden'), true);
        assert.equal(await shown('copy-note'), 'Copy is not offered: this browser gives the page no clipboard. Save gives the text.');
      } finally {
        await tab.goto(at.page);
      }
    });

    // A Copy that takes a while says it is at it, then what it did.
    check('Copy of a large text says it is copying, then what it copied', limit, async (t) => {
      if (!(await clipboard(1500))) {
        t.skip('this page has no clipboard, so no Copy');
        return;
      }
      await both(Buffer.from('DOPISZ ' + 'a\xc5\xbc'.repeat(1 << 20), 'latin1'));
      await tab.click('#copy');
      assert.equal(await shown('copied'), 'Copying the text\u2026');
      await tab.until(() => document.getElementById('copied').textContent !== 'Copying the text\u2026', 10000);
      assert.equal(await shown('copied'), 'The text was copied: 2,097,152\u00a0characters.');
      assert.equal(await tab.eval(() => window.copied[0].length), 2 << 20);
    });

    // A clipboard keeps text, not bytes: a NUL, or a byte that is not
    // UTF-8, would not come back as it is, so there Save is offered alone,
    // saying why; an empty text has nothing to copy.
    for (const [what, file, note] of [
      ['a text with a NUL', 'DOPISZ A\x00B', 'Copy is not offered: this text holds a NUL byte, which a clipboard does not keep. Save gives it byte for byte.'],
      ['a text with a byte that is not UTF-8', 'DOPISZ A\xffB',
        'Copy is not offered: this text holds bytes that are not UTF-8, which a clipboard does not keep as they are. Save gives them byte for byte.'],
      ['an empty text', 'DOPISZ A USUN A', 'The text is empty: there is nothing to copy.'],
    ]) check(`Copy is not offered for ${what}, saying why beside Save`, limit, async () => {
      await clipboard();
      await both(Buffer.from(file, 'latin1'));
      assert.equal(await property('copy', 'hidden'), true);
      assert.equal(await property('save', 'hidden'), false);
      assert.equal(await property('copy-note', 'hidden'), false);
      assert.equal(await shown('copy-note'), note);
      assert.equal(await tab.eval(() => document.getElementById('copy-note').parentElement === document.getElementById('save').parentElement), true);
    });

    // A Copy that answers late belongs to the run it was asked in: a newer
    // run's page is never told of it.
    check('a late Copy never speaks over a newer run', limit, async (t) => {
      if (!(await clipboard(400))) {
        t.skip('this page has no clipboard, so no Copy');
        return;
      }
      const next = scratch(Buffer.from('DOPISZ B'));
      try {
        await both(Buffer.from('DOPISZ A'));
        await tab.click('#copy');
        await hold();
        await chosen(tab, next.file, 'running');
        await pause(800);
        assert.equal(await tab.eval(() => window.copied.length), 1, 'the copy was made');
        assert.equal(await shown('copied'), '');
        assert.match(await shown('status'), /^Replaying /);
        await letGo();
        await tab.until(() => document.body.dataset.state === 'done', 60000);
        assert.equal(await shown('copied'), '');
      } finally {
        next.remove();
        await tab.goto(at.page);
      }
    });

    // The worker reads the file in blocks of 32 MiB, those of its first
    // 128 MiB side by side before haslo starts and the rest as haslo comes
    // to them: a word across each kind of edge between blocks is read whole.
    // The file is 160 MiB of holes, which cost no disk: each reads as a word
    // of NUL bytes, the argument of a NIC, between four words appended.
    check('words across the edges of the blocks the worker reads give the same report', limit, async () => {
      const block = 32 << 20, tree = scratch(Buffer.alloc(0));
      try {
        truncateSync(tree.file, 5 * block + 100);
        const fd = openSync(tree.file, 'r+');
        writeSync(fd, 'NIC ', 0);
        for (const [at, word] of [[block, 'XY'], [4 * block, 'PQ'], [5 * block, 'RS'], [5 * block + 50, 'Z']])
          writeSync(fd, ` DOPISZ ${word} NIC `, at - 9);
        closeSync(fd);
        const web = await replay(tab, tree.file);
        same(web, native(tree));
        assert.equal(web.stdout.toString(), '1.\t7\n4.\tXYPQRSZ');
      } finally {
        tree.remove();
        await tab.goto(at.page);
      }
    });

    // Where a worker can read no file, the page reads it and hands haslo
    // its bytes; the run is the same, and the page says it held the file.
    // Where a worker can read no file, the page hands haslo a first part of
    // 4 MiB, and while haslo read to its end and the file holds more, twice
    // as much, or the whole file where that is at most 256 MiB; the report
    // is the same, and the page says how much it handed where that was not
    // the whole file.
    const part = 4 << 20;
    for (const [what, bytes, handed, size] of [
      ['a file within the first part', sample, [sample.length]],
      ['a file longer than the first part, whose pairs end inside it',
        Buffer.concat([sample, Buffer.alloc(part + 100, ' ')]), [part]],
      ['a file whose pairs run past the first part',
        Buffer.from('NIC ' + 'w'.repeat(9 << 20) + ' DOPISZ B ' + ' '.repeat(part)), [part, (13 << 20) + 14]],
      ['a file that ends exactly at the first part\'s end',
        Buffer.concat([Buffer.from('NIC '), Buffer.alloc(part - 13, 'w'), Buffer.from(' DOPISZ B')]), [part]],
      // Its last 248 MiB are a hole, which costs no disk.
      ['a file of 257 MiB whose pairs run past the first part and the second',
        Buffer.from('NIC ' + 'w'.repeat(9 << 20) + ' DOPISZ B' + ' NIC a'.repeat(1998) + ' '), [part, 2 * part, 4 * part], 257 << 20],
    ]) check(`${what} handed over as bytes gives the same report`, limit, async () => {
      await tab.eval(withoutFileReading);
      const tree = scratch(bytes);
      try {
        if (size)
          truncateSync(tree.file, size);
        const length = size ?? bytes.length;
        same(await replay(tab, tree.file), native(tree));
        assert.deepEqual(await tab.eval(() => window.hasloHanded), handed);
        const whole = handed.at(-1) === length;
        assert.equal(await property('held', 'hidden'), whole);
        if (!whole)
          assert.equal(await shown('held'), `The page handed haslo the file\u2019s first ${handed.at(-1).toLocaleString('en')} of ${length.toLocaleString('en')} bytes, ` +
            'and that was enough: haslo read no further, as its 2000 instructions end within them.');
      } finally {
        tree.remove();
        await tab.goto(at.page);
      }
    });

    // What the browser says when it will not hand the file over decides
    // what the page says: the file is blamed only when the browser could
    // not read it.
    for (const [what, error, said] of [
      ['could not read it', 'unreadable', /^The browser could not read the file: choose it again/],
      ['ran out of memory', 'memory', /^The browser ran out of memory for this file/],
      ['failed otherwise', 'other', /^The run failed in the browser: try again/],
    ]) check(`a browser that ${what} handing the file over is told so`, limit, async () => {
      await tab.eval(withoutFileReading);
      await tab.eval((error) => {
        const errors = {
          unreadable: () => new DOMException('gone', 'NotReadableError'),
          memory: () => new RangeError('Array buffer allocation failed'),
          other: () => new TypeError('broken'),
        };
        Blob.prototype.arrayBuffer = () => Promise.reject(errors[error]());
      }, error);
      try {
        await assert.rejects(both(Buffer.from('DOPISZ A')), /the run failed in the browser/);
        assert.match(await shown('status'), said);
        assert.equal(await property('status', 'className'), 'bad');
      } finally {
        await tab.goto(at.page);
      }
    });

    check('the page has three live regions, the steps\', its status and Copy\'s, and its scrolling texts are named regions', limit, async () => {
      assert.deepEqual(await tab.eval(() =>
        [...document.querySelectorAll('[aria-live], [role=status], [role=alert], [role=log], output')].map((e) => e.id)),
      ['steps-note', 'status', 'copied']);
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('pre')].map((p) =>
        [p.getAttribute('role'), Boolean(p.getAttribute('aria-labelledby') || p.getAttribute('aria-label'))])),
      Array(6).fill(['region', true]));
    });

    check('an empty text shows as an open box, and the file button has the page\'s font', limit, async () => {
      const { web } = await both(Buffer.from('DOPISZ A USUN A'));
      assert.equal(web.stdout.toString(), '1.\t0\n4.\t');
      assert.ok(await tab.eval(() => document.getElementById('text').getBoundingClientRect().height) >= 30);
      const [picker, body] = await tab.eval(() =>
        [document.querySelector('.picker'), document.body].map((e) => getComputedStyle(e).fontSize));
      assert.equal(picker, body);
    });

    // The way in: an instruction file to look at, which one button runs as
    // a chosen file is run.
    check('the example runs as a chosen file does', limit, async () => {
      const example = await shown('example-file');
      assert.match(example, /^DOPISZ A\nDOPISZ B\n/);
      await tab.eval(() => { document.body.dataset.state = 'chosen'; });
      await tab.click('#try');
      await tab.until(() => document.body.dataset.state === 'done', 60000);
      const tree = scratch(Buffer.from(example + '\n'));
      try {
        const nat = native(tree);
        assert.equal(await tab.eval(() => new TextDecoder().decode(window.hasloLast.stdout)), nat.stdout.toString());
        assert.equal(nat.stdout.toString(), '1.\t2\n4.\tBD');
      } finally {
        tree.remove();
      }
      assert.equal(await shown('name'), 'example.txt');
      assert.equal(await shown('chosen'), '', 'the chooser does not look as if a file was chosen');
      assert.doesNotMatch(await tab.eval(() => document.querySelector('main').textContent), /WebAssembly/);
      assert.match(await tab.eval(() => document.querySelector('main').textContent), /never leaves this computer/);
    });

    // Each step of the example is the text haslo itself reports for the
    // example up to that instruction, run when asked for, apart from the
    // page's own run.
    check('the example\'s steps are haslo\'s own reports on its first instructions', limit, async () => {
      const example = (await shown('example-file')).split('\n');
      await both(Buffer.from('DOPISZ Q'));
      assert.equal(await tab.eval(() => document.querySelectorAll('#steps tbody tr').length), 0, 'nothing is run before it is asked for');
      await tab.eval(() => { window.before = window.hasloLast; });
      await tab.click('#steps summary');
      await tab.until(() => document.getElementById('steps').dataset.state === 'done', 60000);
      const rows = await tab.eval(() => [...document.querySelectorAll('#steps tbody tr')].map((tr) => [...tr.cells].map((c) => c.textContent)));
      assert.equal(rows.length, example.length);
      for (let k = 1; k <= example.length; k++) {
        const tree = scratch(Buffer.from(example.slice(0, k).join('\n') + '\n'));
        try {
          const nat = native(tree);
          assert.equal(nat.status, 0);
          assert.deepEqual(rows[k - 1], [example[k - 1], nat.stdout.toString('latin1').replace(/^1\.\t\d+\n4\.\t/, '')], `step ${k}`);
        } finally {
          tree.remove();
        }
      }
      assert.deepEqual(rows.map((r) => r[1]), ['A', 'AB', 'AD', 'BD', 'BDZ', 'BDA', 'BD']);
      assert.equal(await tab.eval(() => window.before === window.hasloLast && document.body.dataset.state), 'done', 'the page\'s run is left as it was');
      assert.equal(await shown('steps-note'), 'Each text is haslo\u2019s own report, run on the example up to that instruction.');
      await tab.goto(at.page);
    });

    // The page speaks English and Polish: every word in both, the browser's
    // languages followed, and a switch whose choice is kept where the
    // browser lets the page keep it. haslo's own lines are never translated.
    check('the page speaks English and Polish, as chosen', limit, async () => {
      const [same, missing, picks] = await tab.eval(() => [
        Object.keys(words.en).join(' ') === Object.keys(words.pl).join(' '),
        Object.entries(words).flatMap(([l, w]) => Object.keys(words.en).filter((k) => !w[k]).map((k) => l + ':' + k)),
        [[null, ['pl-PL', 'en']], [null, ['de', 'pl']], [null, ['de']], ['en', ['pl']], ['pl', ['en']]].map(([c, s]) => pickLanguage(c, s)),
      ]);
      assert.deepEqual(missing, []);
      assert.ok(same, 'the same words, in the same order');
      assert.deepEqual(picks, ['pl', 'pl', 'en', 'en', 'pl']);
      await both(Buffer.from('\xEF\xBB\xBFDOPISZ A DOPISZ \xC5\xBB', 'latin1'));
      const lines = () => tab.eval(() => [...document.querySelectorAll('#notices .said')].map((e) => e.textContent));
      const english = await lines();
      await tab.click('#language');
      assert.equal(await tab.eval(() => document.documentElement.lang), 'pl');
      assert.equal(await shown('status'), 'Gotowe, z ostrzeżeniem: zobacz komunikat poniżej.');
      assert.equal(await shown('length'), '2\u00a0bajty (1\u00a0znak)');
      assert.deepEqual(await lines(), english, 'haslo\'s lines are not translated');
      assert.equal(await shown('try'), 'Uruchom ten przykład');
      const keeps = await tab.eval(() => kept !== null);
      await tab.goto(at.page);
      assert.equal(await tab.eval(() => document.documentElement.lang), keeps ? 'pl' : 'en', 'the choice is kept where it can be');
      await tab.eval(() => { kept?.removeItem('haslo-language'); });
      await tab.goto(at.page);
      assert.equal(await tab.eval(() => document.documentElement.lang), 'en');
    });

    // How a run ended is said at the top, in plain words, for each way it
    // can end in haslo: a read that failed part-way cannot be made here, so
    // those outcomes are handed to the page as haslo would give them.
    check('the status says how the run ended, in plain words', limit, async () => {
      const said = await tab.eval(() => [
        [{ status: 0, stderr: '' }, 'x.txt'],
        [{ status: 0, stderr: 'haslo: ../../excel/tavrok/Dane_2105/instrukcje.txt: UTF-8 byte-order mark\n' }, 'x.txt'],
        [{ status: 1, stderr: 'haslo: ../../excel/tavrok/Dane_2105/instrukcje.txt: I/O error\n' }, 'x.txt'],
        [{ status: 1, stderr: 'haslo: out of memory\n', none: true }, 'x.txt'],
      ].map(([m, name]) => {
        const enc = new TextEncoder();
        show({ stdout: m.none ? new Uint8Array(0) : enc.encode('1.\t1\n4.\tA'), stderr: enc.encode(m.stderr), status: m.status }, name, null);
        return [document.getElementById('status').textContent, document.getElementById('status').className,
          [...document.querySelectorAll('#notices .said')].map((e) => e.textContent).join('')];
      }));
      assert.deepEqual(said, [
        ['Done.', '', ''],
        ['Done, with a warning: see the notice below.', '', 'haslo: x.txt: UTF-8 byte-order mark'],
        ['haslo could not read the whole file: see the notice below. The report shows what it read.', 'bad', 'haslo: x.txt: I/O error'],
        ['haslo ran out of memory: the text is too long for this browser. The program for your system, run in a console, can replay it.', 'bad',
          'haslo: out of memory'],
      ]);
      await tab.goto(at.page);
    });

    check('the page carries its licence and notices', limit, async () => {
      const [licence, notices] = await tab.eval(() =>
        [...document.querySelectorAll('#licence pre')].map((p) => p.textContent));
      assert.equal(licence, readFileSync(join(import.meta.dirname, '../../LICENSE'), 'utf8'));
      assert.match(notices, /emscripten/i);
    });

    check('the page asks for nothing but itself, under a policy that allows only its own code', limit, async () => {
      const policy = await tab.eval(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]').content);
      assert.match(policy, /^default-src 'none'; script-src 'sha256-[A-Za-z0-9+/]+=' 'wasm-unsafe-eval'; worker-src blob:; /);
      assert.doesNotMatch(policy, /https?:|\*|'self'|unsafe-inline|'unsafe-eval'/);
      if (how === 'served')
        assert.deepEqual(asked.filter((p) => !['/', '/capped', '/broken'].includes(p)), [], 'nothing else was asked of the server');
    });

    // The page's worker, started from a Blob as the page starts it, runs
    // under the page's policy, so that the code handling the user's file
    // can eval nothing.
    check('eval is refused in the page\'s worker', limit, async () => {
      const answer = await tab.eval(() => new Promise((answered) => {
        const script = document.getElementById('haslo-worker').textContent +
          "\ntry { eval('1'); postMessage('ran'); } catch (e) { postMessage(e.name); }";
        const w = new Worker(URL.createObjectURL(new Blob([script])));
        w.onmessage = (e) => { answered(e.data); w.terminate(); };
        w.onerror = (e) => { e.preventDefault(); answered('error: ' + e.message); };
      }));
      assert.equal(answer, 'EvalError');
    });

    check('the page works by keyboard alone, in the order it reads', limit, async () => {
      // A page of its own, whose Tab starts from its top.
      await tab.goto(at.page);
      await both(Buffer.from('DOPISZ AB'));
      await tab.eval(() => document.activeElement.blur());
      const order = [];
      for (let i = 0; i < 10; i++) {
        await tab.press('Tab');
        order.push(await tab.eval(() => document.activeElement.id || document.activeElement.tagName));
      }
      assert.deepEqual(order, ['language', 'file', 'example-file', 'try', 'SUMMARY', 'text', 'save', 'copy', 'SUMMARY', 'SUMMARY']);
      assert.equal(await tab.eval(() => document.getElementById('file').labels.length), 1);
    });

    // On a phone's screen the words saying how a run ended are in view,
    // whatever the chooser and the example above them take; at 180 px (a
    // phone's 360 at 200%) nothing scrolls sideways, nor leaves the page.
    // MiniBrowser's window is 447 px wide at least, so WebKit is tried at
    // that width, and not at 180.
    check('on a phone\'s screen the end of a run is in view, and at 180 px nothing scrolls sideways', limit, async (t) => {
      // The page scrolls in the frame after a run ends, as it lays it out.
      const inView = () => tab.eval(() => new Promise((framed) => requestAnimationFrame(() => requestAnimationFrame(framed))).then(() => {
        const r = document.getElementById('status').getBoundingClientRect();
        return r.top > -1 && r.bottom < innerHeight + 1 && r.height > 0;
      }));
      const fits = () => tab.eval(() => {
        const r = document.getElementById('language').getBoundingClientRect();
        return [document.documentElement.scrollWidth <= innerWidth, r.left >= 0 && r.right <= innerWidth];
      });
      const before = await tab.eval(() => [outerWidth, outerHeight]);
      try {
        await tab.resize(360, 740);
        await tab.goto(at.page);
        t.diagnostic(`the window shows ${await tab.eval(() => innerWidth + ' x ' + innerHeight)} px`);
        assert.ok(await tab.eval(() => document.getElementById('status').getBoundingClientRect().top > innerHeight),
          'the status starts out of view, below the chooser and the example');
        await both(sample);
        assert.ok(await inView(), 'the status of a chosen file\'s run is in view');
        await tab.eval(() => { scrollTo(0, 0); document.body.dataset.state = 'chosen'; });
        await tab.click('#try');
        await tab.until(() => document.body.dataset.state === 'done', 60000);
        assert.ok(await inView(), 'the status of the example\'s run is in view');
        // A run held running, cancelled from where Cancel is.
        const tree = scratch(sample);
        try {
          await hold();
          await chosen(tab, tree.file, 'running');
          await tab.click('#cancel');
          await letGo();
          assert.ok(await inView(), 'the status of a cancelled run is in view');
        } finally {
          tree.remove();
        }
        if (engine === 'webkit')
          return;
        await tab.resize(180, 740);
        await tab.goto(at.page);
        assert.deepEqual(await fits(), [true, true], 'before a run');
        await both(Buffer.from('\xEF\xBB\xBFDOPISZ Za\xbf\xf3\xb3\xe6', 'latin1'));
        await tab.click('#steps summary');
        await tab.until(() => document.getElementById('steps').dataset.state === 'done', 60000);
        assert.deepEqual(await fits(), [true, true], 'after one, with its notice and steps');
      } finally {
        await tab.resize(...(engine === 'webkit' ? before : [800, 600]));
        await tab.goto(at.page);
      }
    });

    check('the page fits 320 px during a run and after, in dark mode too', { ...limit, skip: engine === 'webkit' && 'WebKitWebDriver sets no viewport or colour scheme' }, async () => {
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
        if (engine === 'chromium')
          await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: '' }]);
        await tab.goto(at.page);
      }
    });
  });
});
