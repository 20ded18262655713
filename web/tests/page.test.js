// The web page in real browsers: in each engine, opened from disk and
// served, each test chooses a file in the page, as a user would, and holds
// what the page's haslo wrote and returned against the native haslo's run
// on the same file, byte for byte.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeSync, mkdirSync, openSync, readFileSync, rmSync, statSync, truncateSync, utimesSync, writeFileSync, writeSync } from 'node:fs';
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

// n bytes that look random, the same for the same seed.
const bytesOf = (seed, n) => Buffer.from(Array.from({ length: n }, (_, i) => (Math.imul(seed + i, 2654435761) >>> 24)));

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

    // Holds back what the page sends its workers, and its reads of files
    // (where the worker can read none, the page reads the file to hand it
    // over), so that a run stays running, however fast haslo would be, until
    // let go: then what was held is sent, to workers the page may have ended
    // by then, and read. Given up, the page sends and reads again, and what
    // it held stays held.
    const hold = () => tab.eval(() => {
      window.send = Worker.prototype.postMessage;
      window.read = Blob.prototype.arrayBuffer;
      window.held = [];
      Worker.prototype.postMessage = function (...message) { window.held.push(() => window.send.apply(this, message)); };
      Blob.prototype.arrayBuffer = function () {
        return new Promise((done, fail) => window.held.push(() => window.read.call(this).then(done, fail)));
      };
    });
    const giveUp = () => tab.eval(() => {
      Worker.prototype.postMessage = window.send;
      Blob.prototype.arrayBuffer = window.read;
    });
    const letGo = async () => {
      await giveUp();
      await tab.eval(() => window.held.splice(0).forEach((send) => send()));
    };
    // Cancels the run going on, once the page offers it to: a moment after
    // the run started.
    const cancel = async () => {
      await tab.until(() => !document.getElementById('cancel').hidden, 10000);
      await tab.click('#cancel');
    };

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
      assert.equal(await property('name-note', 'hidden'), true, 'a plain name is not explained');
      // An empty standard error is said to be empty, as standard output would be.
      assert.equal(await property('errors', 'hidden'), true);
      assert.equal(await property('no-errors', 'hidden'), false);
      assert.equal(await shown('no-errors'), 'nothing');
      if (process.env.HASLO_SCREENSHOT && engine === 'chromium' && how === 'served')
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT, fullPage: true });
    });

    // A browser older than Uint8Array.fromBase64 has haslo's WebAssembly
    // decoded from atob's letters, and runs it the same.
    check('a browser with no base64 decoder of its own runs haslo the same', { ...limit, skip: engine === 'webkit' && 'WebKitWebDriver runs no script before the page\'s own' }, async () => {
      const { identifier } = await tab.puppeteer.evaluateOnNewDocument(() => { delete Uint8Array.fromBase64; });
      try {
        await tab.goto(at.page);
        assert.equal(await tab.eval(() => typeof Uint8Array.fromBase64), 'undefined');
        const { web, native: nat } = await both(sample);
        same(web, nat);
      } finally {
        await tab.puppeteer.removeScriptToEvaluateOnNewDocument(identifier);
        await tab.goto(at.page);
      }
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

    // A text that is all UTF-8 shows as its letters, with its length in
    // bytes and, where they differ, in characters; its control and format
    // characters show by their bytes' codes, and the note's example is a
    // whole character's codes.
    for (const [what, file, text, length, note] of [
      ['Polish letters show as letters', 'DOPISZ \xC5\xBB\xC3\x93\xC5\x81W DOPISZ KOT USUN x', '\u017b\u00d3\u0141WKO',
        '9\u00a0bytes (6\u00a0characters)', ''],
      ['a character of four bytes shows as one', 'DOPISZ \xF0\x9F\x98\x80', '\u{1F600}', '4\u00a0bytes (1\u00a0character)', ''],
      ['a C1 control shows by its bytes\' codes', 'DOPISZ a\xC2\x85b', 'a\u27e8C2\u27e9\u27e885\u27e9b', '4\u00a0bytes (3\u00a0characters)', /^Control bytes, .* as \u27e8C2\u27e9\u27e885\u27e9\.$/],
      ['a NUL shows as a control byte', 'DOPISZ \xC5\xBB\x00', '\u017b\u27e800\u27e9', '3\u00a0bytes (2\u00a0characters)', /^Control bytes, .* as \u27e800\u27e9\.$/],
      ['a direction override and a zero-width space show by their bytes\' codes, and reorder nothing',
        'DOPISZ AB\xE2\x80\xAEXYZ\xE2\x80\x8Bq', 'AB\u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9XYZ\u27e8E2\u27e9\u27e880\u27e9\u27e88B\u27e9q',
        '12\u00a0bytes (8\u00a0characters)', /turn the text round .* as \u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9\.$/],
    ]) check(what, limit, async () => {
      const { web, native: nat } = await both(Buffer.from(file, 'latin1'));
      same(web, nat);
      assert.equal(await shown('text'), text);
      assert.equal(await shown('length'), length);
      assert.equal(await property('view-row', 'hidden'), true, 'a UTF-8 text has no other views');
      if (note)
        assert.match(await shown('text-note'), note);
      else
        assert.equal(await shown('text-note'), '');
    });

    // A text that is not UTF-8 is offered in each reading: Windows-1250,
    // ISO-8859-2, Windows-1252, and the bytes' codes. The page starts on its
    // guess, which it names as one, or on the codes where it has none; each
    // view shows exactly what it names (in an encoding, every byte that
    // encoding's character, its control and format characters by code; in
    // the codes, every byte outside printable ASCII by code), with the same
    // length line, and the report is haslo's whatever is shown. USUN or
    // ZMIEN is blamed for a cut letter only where the file holds one.
    const words = (bytes) => bytes.filter((b) => ![9, 10, 11, 12, 13, 32].includes(b));
    const ansi1250 = '\\(what Notepad calls ANSI on a Polish or Czech Windows', ansi1252 = '\\(what Notepad calls ANSI on an English, French, German or Spanish Windows';
    const guessed = (language, name) => new RegExp(`^This text is not saved in UTF-8; it looks like ${language} text in ${name}, and is shown so\\. ` +
      'haslo copies bytes as they are, so the report is in that encoding too; to get a UTF-8 report, save the instruction file as UTF-8');
    const unguessed = /^This text is not UTF-8, and the page cannot tell its encoding: it is shown here by its bytes\u2019 codes outside printable ASCII, as \u27e8[0-9A-F]{2}\u27e9\. /;
    for (const [what, file, view, note, cause] of [
      ['Polish in Windows-1250, with CR LF line ends', 'DOPISZ Za\xbf\xf3\xb3\xe6_g\xea\x9cl\xb9\r\nDOPISZ ja\x9f\xf1_\xa5\xc6\xca\xa3\xd1\xd3\x8c\x8f\xaf\r\n',
        'windows-1250', guessed('Polish', `Windows-1250 ${ansi1250}\\)`)],
      ['Polish in ISO-8859-2', 'DOPISZ Za\xbf\xf3\xb3\xe6\nDOPISZ g\xea\xb6l\xb1\nDOPISZ ja\xbc\xf1\n', 'iso-8859-2', guessed('Polish', 'ISO-8859-2')],
      ['one Polish letter, which both encodings read the same', 'DOPISZ \xbfaba', 'windows-1250',
        guessed('Polish', `Windows-1250 ${ansi1250}; ISO-8859-2 reads it the same\\)`)],
      ['another Polish letter, beside a control byte', 'DOPISZ kot\xb3\x01', 'windows-1250', /ISO-8859-2 reads it the same\).* Control bytes, .* as \u27e801\u27e9\.$/],
      ['French in Windows-1252', 'DOPISZ f\xeate DOPISZ \xeatre DOPISZ t\xeate', 'windows-1252', guessed('French, German or Spanish', `Windows-1252 ${ansi1252}\\)`)],
      ['Spanish in Windows-1252', 'DOPISZ canci\xf3n DOPISZ a\xf1o DOPISZ se\xf1or', 'windows-1252', guessed('French, German or Spanish', `Windows-1252 ${ansi1252}\\)`)],
      ['German in Windows-1252, its \xdf before a letter, which all three read the same', 'DOPISZ Gr\xf6\xdfe DOPISZ Stra\xdfe DOPISZ \xfcber', 'windows-1252',
        guessed('French, German or Spanish', `Windows-1252 ${ansi1252}; Windows-1250 and ISO-8859-2 read it the same\\)`)],
      ['Czech in Windows-1250', 'DOPISZ P\xf8\xedli\x9a DOPISZ \x9elu\x9dou\xe8k\xfd DOPISZ k\xf9\xf2', 'windows-1250', guessed('Czech', `Windows-1250 ${ansi1250}\\)`)],
      ['random bytes', Buffer.concat([Buffer.from('DOPISZ '), words(bytesOf(7, 4096))]), 'codes', unguessed, /It holds bytes that are not UTF-8, as /],
      ['UTF-8 cut in half by USUN', 'DOPISZ \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 USUN x', 'codes', unguessed, /USUN or ZMIEN cut a letter in half: what is left of it is \u27e8C4\u27e9\.$/],
      ['a letter of three bytes cut by ZMIEN', 'DOPISZ \xE2\x82\xAC ZMIEN x DOPISZ y', 'codes', unguessed, /what is left of it is \u27e8E2\u27e9\u27e882\u27e9\.$/],
      ['a letter cut short in a file with no USUN or ZMIEN', 'DOPISZ \xC5\xBC\xC5 DOPISZ x', 'codes', unguessed, /It holds bytes that are not UTF-8, as \u27e8C5\u27e9, /],
      ['Polish letters beside a byte no encoding holds', 'DOPISZ \xbf\xf3\xb3\xe6\x81', 'codes', unguessed, /It holds bytes that are not UTF-8, as /],
    ]) check(`${what} is shown ${view === 'codes' ? 'by its codes, with no guess' : 'as its guess reads it'}, and in every reading`, limit, async () => {
      const bytes = Buffer.isBuffer(file) ? file : Buffer.from(file, 'latin1');
      const { web, native: nat } = await both(bytes);
      same(web, nat);
      const text = web.stdout.subarray(web.stdout.indexOf('4.\t') + 3);
      const length = `${text.length.toLocaleString('en')}\u00a0bytes`;
      // Each encoding's character for each byte, as the standard's decoder
      // in the browser gives it.
      const tables = await tab.eval(() => Object.fromEntries(['windows-1250', 'iso-8859-2', 'windows-1252'].map((e) =>
        [e, Array.from({ length: 256 }, (_, b) => new TextDecoder(e).decode(Uint8Array.of(b)))])));
      const coded = (b) => `\u27e8${b.toString(16).toUpperCase().padStart(2, '0')}\u27e9`;
      const views = {
        codes: (b) => (b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : coded(b)),
        ...Object.fromEntries(Object.entries(tables).map(([e, table]) => [e, (b) => (/[\p{Cc}\p{Cf}]/u.test(table[b]) ? coded(b) : table[b])])),
      };
      if (process.env.HASLO_SCREENSHOT_ENCODING && engine === 'chromium' && how === 'served' && what.startsWith('Polish in Windows-1250'))
        await tab.puppeteer.screenshot({ path: process.env.HASLO_SCREENSHOT_ENCODING, fullPage: true });
      assert.equal(await property('view-row', 'hidden'), false, 'the readings are offered');
      assert.equal(await property('view', 'value'), view, 'the first view');
      const said = await shown('text-note');
      assert.match(said, note);
      if (cause)
        assert.match(said, cause);
      if (!/USUN|ZMIEN/.test(bytes.toString('latin1')))
        assert.doesNotMatch(said, /USUN or ZMIEN/, 'no command is blamed that the file does not hold');
      for (const v of [view, ...Object.keys(views).filter((v) => v !== view)]) {
        await tab.eval((v) => {
          const list = document.getElementById('view');
          list.value = v;
          list.dispatchEvent(new Event('change'));
        }, v);
        assert.equal(await shown('text'), [...text].map(views[v]).join(''), `the text in ${v}`);
        assert.equal(await shown('length'), length, `the length line in ${v}`);
      }
    });

    // Below each of haslo's lines the page says what happened and what to
    // do, in its own language; haslo's line stays as haslo wrote it.
    for (const [what, file, english, polish] of [
      ['a UTF-8 byte-order mark', '\xEF\xBB\xBFDOPISZ A DOPISZ B', /^The file starts with a byte-order mark.* the first instruction is lost\. Save the file as UTF-8 without a byte-order mark \(in Notepad, the encoding \u201cUTF-8\u201d, not \u201cUTF-8 with BOM\u201d\)/,
        /^Plik zaczyna się od znacznika kolejności bajtów \(BOM\).* pierwsza instrukcja przepada\. Zapisz plik jako UTF-8 bez BOM/],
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
        assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#notices li > *')].map((e) => e.className)), ['label', 'said'],
          'no remedy where the page knows none');
        assert.equal(await tab.eval(() => document.querySelector('#notices .said').textContent), 'haslo: out of memory');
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

    // A file deleted after it was chosen, before the worker read it, is the
    // file's failure in every engine (Firefox's worker says its read was
    // aborted). A folder given as the file is told as a folder where the
    // page can tell (one dropped, and in WebKit one chosen, which reads as
    // no bytes there); Chromium refuses to read a folder chosen as it
    // refuses a deleted file, and there the page names both. Firefox's
    // driver will not choose a folder, and a real folder cannot be dropped
    // by a driver, so the drop's folder is the browser's own entry, stood in
    // for.
    check('a file deleted after it was chosen, and a folder, are told as what they are', limit, async () => {
      const tree = scratch(Buffer.from('DOPISZ A'));
      const folder = join(tree.root, 'folder.txt');
      mkdirSync(folder);
      try {
        await hold();
        await chosen(tab, tree.file, 'running');
        rmSync(tree.file);
        await letGo();
        await tab.until(() => document.body.dataset.state === 'done', 60000);
        assert.match(await shown('status'), /^The browser could not read the file: choose it again\. It may have been changed, moved or deleted since it was chosen/);
        assert.equal(await property('status', 'className'), 'bad');
        if (engine !== 'firefox') {
          await chosen(tab, folder, 'done');
          assert.match(await shown('status'), engine === 'webkit' ? /^That is a folder, not a file: choose a file\.$/ : /or be a folder\.$/);
          assert.equal(await property('result', 'hidden'), true);
        }
        await tab.eval(() => {
          document.body.dataset.state = 'chosen';
          DataTransferItem.prototype.webkitGetAsEntry = () => ({ isDirectory: true });
          const dropped = new DataTransfer();
          dropped.items.add(new File([], 'folder'));
          document.querySelector('h1').dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, bubbles: true, cancelable: true }));
        });
        await tab.until(() => document.body.dataset.state === 'done', 10000);
        assert.equal(await shown('status'), 'That is a folder, not a file: choose a file.');
        assert.deepEqual([await property('why', 'hidden'), await property('result', 'hidden')], [true, true]);
      } finally {
        tree.remove();
        await tab.goto(at.page);
      }
    });

    // A run in which haslo found no command word says so, naming the four,
    // where the text it leaves is empty; one that found a command says
    // only that it is done.
    for (const [what, file, none] of [
      ['an empty file', '', true],
      ['a file of whitespace', ' \n\t\r\n ', true],
      ['a file of other words, the commands in small letters among them', 'dopisz A Dopisz B NIC C', true],
      ['random bytes', bytesOf(3, 2000).filter((b) => b > 0x80), true],
      ['a command word whose argument is another\'s word', 'NIC DOPISZ', true],
      ['a USUN on the empty text', 'USUN x', false],
      ['a DOPISZ with no argument', 'DOPISZ', false],
    ]) check(`${what} is ${none ? 'said to hold no command' : 'done, with no word of commands'}`, limit, async () => {
      const { web, native: nat } = await both(Buffer.isBuffer(file) ? file : Buffer.from(file, 'latin1'));
      same(web, nat);
      assert.equal(await shown('length'), '0\u00a0bytes');
      assert.equal(await shown('status'), none ? 'Done, but haslo found no command in the file: it carries out DOPISZ, ZMIEN, USUN and PRZESUN, ' +
        'each followed by its argument, and skips any other word.' : 'Done.');
      assert.equal(await property('status', 'className'), '');
      if (none && typeof file === 'string' && file === '') {
        try {
          await tab.click('#language');
          assert.equal(await shown('status'), 'Gotowe, ale program haslo nie znalazł w pliku żadnego polecenia: wykonuje DOPISZ, ZMIEN, USUN i PRZESUN, ' +
            'każde z argumentem, a inne słowa pomija.');
        } finally {
          await tab.eval(() => { kept?.removeItem('haslo-language'); });
          await tab.goto(at.page);
        }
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
        await cancel();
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
        await giveUp();
        assert.equal((await replay(tab, short.file)).stdout.toString(), '1.\t2\n4.\tAB');
        await letGo();
        await pause(2 * alone + 1000);
        assert.equal(await lastOut(), '1.\t2\n4.\tAB');
        assert.equal(await shown('length'), '2\u00a0bytes');
        await hold();
        await chosen(tab, long.file, 'running');
        await cancel();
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

    // A run is said to be running, with Cancel, only once it has gone on a
    // moment (a tenth of a second): one that ends sooner is drawn once,
    // ended, naming its file. The page's timers of a moment to a second
    // (WebKit's driver keeps its own, longer, timers in the page) are held
    // here, so that for the page no moment passes until they are let go;
    // every text the status is given is noted.
    check('a run is said to be running, with Cancel, only once it has gone on a moment', limit, async () => {
      const tree = scratch(sample), next = scratch(Buffer.from('DOPISZ B'));
      try {
        await tab.eval(() => {
          const set = window.setTimeout, clear = window.clearTimeout, waiting = new Map();
          let last = 0;
          window.setTimeout = (f, ms, ...args) => {
            if (!(ms >= 100 && ms <= 1000))
              return set(f, ms, ...args);
            waiting.set(--last, () => f(...args));
            return last;
          };
          window.clearTimeout = (id) => (waiting.delete(id) ? undefined : clear(id));
          window.aMoment = () => {
            const due = [...waiting.values()];
            waiting.clear();
            due.forEach((f) => f());
          };
          window.said = [];
          new MutationObserver(() => window.said.push(document.getElementById('status').textContent))
            .observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
        });
        const { stdout } = await replay(tab, tree.file);
        assert.match(stdout.toString('latin1'), /^1\.\t546\n/);
        assert.deepEqual(await tab.eval(() => window.said), ['Done.'], 'a run that ended at once was never said to be running');
        assert.equal(await shown('chosen'), 'instrukcje.txt');
        await hold();
        await chosen(tab, next.file, 'running');
        assert.deepEqual([await shown('status'), await property('cancel', 'hidden'), await property('result', 'hidden')], ['Done.', true, false],
          'until a moment has passed, the last run stays as it was');
        await tab.eval(() => window.aMoment());
        assert.equal(await shown('status'), 'Running the instructions in instrukcje.txt\u2026');
        assert.deepEqual([await property('cancel', 'hidden'), await property('result', 'hidden')], [false, true]);
        await letGo();
        await tab.until(() => document.body.dataset.state === 'done', 60000);
        assert.equal(await shown('status'), 'Done.');
        assert.equal(await shown('length'), '1\u00a0byte');
      } finally {
        tree.remove();
        next.remove();
        await tab.goto(at.page);
      }
    });

    // A run that goes on past half a second shows a labelled bar of how far
    // haslo has read, beside Cancel, gone once the run ends. The file keeps
    // haslo busy between its reads: each PRZESUN looks through a text of
    // 8 MiB for a Q it does not hold, between words that spread the file
    // over many reads. Handed over as bytes, first 4 MiB, then the whole
    // file, in two runs of haslo, the bar only moves forward, staying up, and
    // the page says below it that it hands the file over.
    for (const handing of [false, true]) check(`a long run shows a progress bar that rises, and is gone when it ends${handing ? ', the file handed over as bytes' : ''}`, limit, async () => {
      if (handing)
        await tab.eval(withoutFileReading);
      // The page's worker has said whether it can read a file.
      await tab.until(() => document.body.dataset.haslo === 'ready', 60000);
      const tree = scratch(Buffer.concat([Buffer.from('DOPISZ ' + 'w'.repeat(8 << 20) + '\n'),
        Buffer.from(('PRZESUN Q NIC ' + 'x'.repeat(10000) + '\n').repeat(999))]));
      try {
        const size = statSync(tree.file).size;
        await tab.eval(() => {
          window.hasloHanded = [];
          window.posted = [];
          const post = Worker.prototype.postMessage;
          Worker.prototype.postMessage = function (message, ...rest) {
            window.posted.push(Object.keys(message).join());
            return post.call(this, message, ...rest);
          };
        });
        await chosen(tab, tree.file, 'running');
        const seen = [];
        for (let s; (s = await tab.eval(() => {
          const bar = document.getElementById('progress');
          return document.body.dataset.state === 'running' && { shown: !bar.hidden, value: bar.value, max: bar.max, label: document.getElementById('progress-label').textContent,
              labelled: bar.labels[0]?.id, beside: bar.nextElementSibling.id, cancel: !document.getElementById('cancel').hidden,
              status: document.getElementById('status').textContent, handing: !document.getElementById('handing').hidden };
        }));)
          seen.push(s);
        const bars = seen.filter((s) => s.shown);
        const rising = bars.filter((s) => s.value > 0 && s.value < s.max).map((s) => s.value);
        assert.ok(rising.length >= 2 && rising.at(-1) > rising[0], 'the bar rises: ' + JSON.stringify(rising));
        const values = bars.map((s) => s.value);
        assert.deepEqual(values, [...values].sort((a, b) => a - b), 'the bar never moves back');
        assert.ok(bars.length && seen.indexOf(bars[0]) + bars.length === seen.length, 'once up, the bar stays up');
        for (const s of bars) {
          assert.deepEqual([s.max, s.labelled, s.beside, s.cancel], [size, 'progress-label', 'cancel', true]);
          assert.equal(s.label, `haslo has read ${s.value.toLocaleString('en')} of ${size.toLocaleString('en')} bytes`);
        }
        const running = 'Running the instructions in instrukcje.txt\u2026', said = seen.findIndex((s) => s.status === running);
        assert.ok(said >= 0 && seen.slice(0, said).every((s) => !s.shown && !s.cancel), 'the run is said, with Cancel, before its bar');
        assert.deepEqual(new Set(seen.slice(said).map((s) => s.status)), new Set([running]), 'the status stays once said');
        if (handing || held) {
          assert.deepEqual(await tab.eval(() => window.hasloHanded), [4 << 20, size]);
          assert.ok(seen.some((s) => s.handing && s.value > 4 << 20), 'the page says it hands the file over');
          assert.ok(!(await tab.eval(() => window.posted)).includes('file'), 'a worker that said it can read no file is sent none');
        } else
          assert.deepEqual(seen.filter((s) => s.handing), [], 'nothing is handed over');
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
        assert.equal(await shown('save-note'), 'The report is saved as a_b-report.txt, since a file\u2019s name cannot hold \\ / : * ? " < > |.',
          'the one reason that applies');
        const hidden = join(tree.root, '.a:b.txt');
        writeFileSync(hidden, 'DOPISZ A');
        await replay(tab, hidden);
        assert.equal(await shown('save-note'), 'The report is saved as a_b-report.txt, since a file\u2019s name cannot hold \\ / : * ? " < > |, ' +
          'and a file whose name starts with a dot is hidden.');
        await tab.click('#language');
        assert.equal(await shown('save-note'), 'Raport zostanie zapisany jako a_b-raport.txt: nazwa pliku nie może zawierać znaków \\ / : * ? " < > |, ' +
          'a plik o nazwie zaczynającej się od kropki byłby ukryty.', 'in Polish, named in Polish');
        await tab.eval(() => { kept?.removeItem('haslo-language'); });
        await tab.goto(at.page);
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
        assert.equal(await shown('name-note'), 'The file\u2019s name holds characters that would turn it round or hide in it, ' +
          'which the page shows by their bytes\u2019 codes, as \u27e8E2\u27e9\u27e880\u27e9\u27e8AE\u27e9.', 'once, beside the name');
        assert.equal(await tab.eval(() => document.querySelectorAll('main p:not([hidden])').length -
          [...document.querySelectorAll('main p:not([hidden])')].filter((p) => !/turn it round/.test(p.textContent)).length), 1, 'and nowhere else');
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
        // A text in another encoding is copied as the letters it is shown
        // as, and said to be; shown by its codes, it is not offered.
        await both(Buffer.from('DOPISZ \xbfaba', 'latin1'));
        await tab.click('#copy');
        await tab.until(() => !/^$|^Copying/.test(document.getElementById('copied').textContent), 10000);
        assert.deepEqual(await tab.eval(() => window.copied), ['za\u017c\u00f3\u0142\u0107', '\u017caba']);
        assert.equal(await shown('copied'), 'The text was copied as the letters Windows-1250 reads: 4\u00a0characters. Save the report to keep its bytes.');
        await tab.eval(() => {
          document.getElementById('view').value = 'codes';
          document.getElementById('view').dispatchEvent(new Event('change'));
        });
        assert.equal(await property('copy', 'hidden'), true);
        assert.match(await shown('copy-note'), /^Copy is not offered for the bytes\u2019 codes/);
      }
      try {
        await tab.eval(() => { Object.defineProperty(Navigator.prototype, 'clipboard', { get: () => undefined, configurable: true }); });
        await both(Buffer.from('DOPISZ A'));
        assert.equal(await property('copy', 'hidden'), true);
        assert.equal(await shown('copy-note'), 'Copy is not offered: this browser gives the page no clipboard. Save the report to keep the text.');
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
      ['a text with a NUL', 'DOPISZ A\x00B', 'Copy is not offered: this text holds a NUL byte, which a clipboard does not keep. Save the report to keep it exactly.'],
      ['a text shown by its bytes\' codes', 'DOPISZ A\x81B',
        'Copy is not offered for the bytes\u2019 codes: show the text in an encoding to copy its letters, or save the report to keep its bytes exactly.'],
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
        assert.match(await shown('status'), /^Running the instructions in /);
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
    // 4 MiB, and while haslo read to its end and the file holds more, 256
    // MiB, or the whole file where that is at most 256 MiB, then the whole
    // file; the report is the same, and the page says how much it handed
    // where that was not the whole file.
    const part = 4 << 20;
    for (const [what, bytes, handed, size, tail] of [
      ['a file within the first part', sample, [sample.length]],
      ['a file longer than the first part, whose pairs end inside it',
        Buffer.concat([sample, Buffer.alloc(part + 100, ' ')]), [part]],
      ['a file whose pairs run past the first part',
        Buffer.from('NIC ' + 'w'.repeat(9 << 20) + ' DOPISZ B ' + ' '.repeat(part)), [part, (13 << 20) + 14]],
      ['a file that ends exactly at the first part\'s end',
        Buffer.concat([Buffer.from('NIC '), Buffer.alloc(part - 13, 'w'), Buffer.from(' DOPISZ B')]), [part]],
      // A file of more than 256 MiB is handed over in at most three tries:
      // 4 MiB, 256 MiB, and the whole file. This one's word of NUL bytes, the
      // argument of a NIC, is a hole, which costs no disk.
      ['a file of 257 MiB whose pairs run past the first part and the second',
        Buffer.from('NIC '), [part, 256 << 20, (257 << 20) + 9], 257 << 20, ' DOPISZ B'],
    ]) check(`${what} handed over as bytes gives the same report`, limit, async () => {
      await tab.eval(withoutFileReading);
      const tree = scratch(bytes);
      try {
        if (size)
          truncateSync(tree.file, size);
        if (tail)
          writeFileSync(tree.file, tail, { flag: 'a' });
        const length = statSync(tree.file).size;
        // The bar, while the run goes on: over every try, once up it stays
        // up, and it only moves forward.
        const web = await replay(tab, tree.file, () => document.body.dataset.state === 'running' &&
          [!document.getElementById('progress').hidden, document.getElementById('progress').value]);
        same(web, native(tree));
        assert.deepEqual(await tab.eval(() => window.hasloHanded), handed);
        const up = web.seen.findIndex(([shown]) => shown), values = web.seen.map(([, value]) => value);
        assert.ok(up === -1 || web.seen.slice(up).every(([shown]) => shown), 'once up, the bar stays up');
        assert.deepEqual(values, [...values].sort((a, b) => a - b), 'the bar never moves back');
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
      assert.match(await tab.eval(() => document.querySelector('main').textContent), /never leaves this device/);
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
      assert.equal(await shown('status'), 'Gotowe, ale z ostrzeżeniem \u2014 zobacz komunikat poniżej.');
      assert.equal(await shown('length'), '2\u00a0bajty (1\u00a0znak)');
      assert.deepEqual(await lines(), english, 'haslo\'s lines are not translated');
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#notices .label')].map((e) => e.textContent)),
        ['Komunikat programu (po angielsku):'], 'but they are said to be English');
      assert.deepEqual(await tab.eval(() => [...document.querySelectorAll('#licence pre')].map((e) => e.getAttribute('aria-label'))),
        ['Licencja', 'Informacje o składnikach']);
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

    // On a phone's screen (360 x 740) and in the smallest window MiniBrowser
    // takes (447 x 702), the words saying how a run ended are in view however
    // it ended, whatever the chooser and the example above them take, and
    // the page moves no focus away from them; during a run, its status, bar
    // and Cancel are in view. MiniBrowser's window is 447 px wide at least,
    // so WebKit is tried at that size alone.
    check('on a small screen the end of a run is in view however it ends, and the bar and Cancel during it', limit, async (t) => {
      // The page scrolls in the frame after a run ends, as it lays it out.
      const framed = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const inView = (...ids) => tab.eval((ids) => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))).then(() =>
        ids.filter((id) => {
          const r = document.getElementById(id).getBoundingClientRect();
          return !(r.top > -1 && r.bottom < innerHeight + 1 && r.height > 0);
        })), ids);
      void framed;
      const focused = () => tab.eval(() => document.activeElement?.id || document.activeElement?.tagName);
      const before = await tab.eval(() => [outerWidth, outerHeight]);
      const tree = scratch(sample), warned = scratch(Buffer.from('\xEF\xBB\xBFDOPISZ A', 'latin1')), gone = scratch(sample);
      // A file whose run goes on for seconds, of which each PRZESUN looks
      // through 8 MiB for a Q it does not hold.
      const long = scratch(Buffer.concat([Buffer.from('DOPISZ ' + 'w'.repeat(8 << 20) + '\n'),
        Buffer.from(('PRZESUN Q NIC ' + 'x'.repeat(10000) + '\n').repeat(1999))]));
      // A file of 1.5 GB of hole, whose run is held while the bar shows.
      const big = scratch(Buffer.alloc(0));
      truncateSync(big.file, 1572864000);
      try {
        for (const [width, height] of engine === 'webkit' ? [[447, 702]] : [[360, 740], [447, 702]]) {
          await tab.resize(width, height);
          await tab.goto(at.page);
          t.diagnostic(`at ${width} x ${height}, the page shows ${await tab.eval(() => innerWidth + ' x ' + innerHeight)} px`);
          assert.ok(await tab.eval(() => document.getElementById('status').getBoundingClientRect().top > innerHeight),
            'the status starts out of view, below the chooser and the example');
          const ended = async (how, expected, focus) => {
            assert.match(await shown('status'), expected, how);
            assert.deepEqual(await inView('status'), [], `the status, ${how}, at ${width} x ${height}`);
            if (focus)
              assert.equal(await focused(), focus, `focus, ${how}`);
            await tab.eval(() => scrollTo(0, 0));
          };
          // A run held while the page is scrolled back to its top.
          await hold();
          await chosen(tab, tree.file, 'running');
          await tab.eval(() => scrollTo(0, 0));
          await letGo();
          await tab.until(() => document.body.dataset.state === 'done', 60000);
          await ended('done', /^Done\.$/);
          await replay(tab, warned.file);
          await ended('with a warning', /^Done, with a warning/);
          await tab.eval(() => { document.body.dataset.state = 'chosen'; });
          await tab.click('#try');
          await tab.until(() => document.body.dataset.state === 'done', 60000);
          await ended('the example', /^Done\.$/, 'try');
          // A failure: the file deleted once chosen.
          await hold();
          await chosen(tab, gone.file, 'running');
          rmSync(gone.file);
          await letGo();
          await tab.until(() => document.body.dataset.state === 'done', 60000);
          await ended('failed', /^The browser could not read the file/);
          writeFileSync(gone.file, sample);
          // A run held running: its status, bar and Cancel in view, then Cancel.
          await hold();
          await chosen(tab, big.file, 'running');
          await tab.until(() => !document.getElementById('progress').hidden, 10000);
          assert.deepEqual(await inView('status', 'progress', 'cancel'), [], 'during a run');
          await tab.click('#cancel');
          await letGo();
          await ended('cancelled', /^The run was cancelled\.$/, 'status');
          // A long run let go, whose file the page hands over in parts where
          // the worker can read none: its status and Cancel in view during
          // it, however soon its first part was done.
          await chosen(tab, long.file, 'running');
          await tab.until(() => !document.getElementById('cancel').hidden, 10000);
          assert.deepEqual(await inView('status', 'cancel'), [], 'during a run let go');
          await tab.click('#cancel');
          await ended('cancelled again', /^The run was cancelled\.$/, 'status');
          // A second file chosen while the first runs.
          await hold();
          await chosen(tab, big.file, 'running');
          await giveUp();
          await replay(tab, tree.file);
          await letGo();
          await ended('a second file chosen', /^Done\.$/);
        }
      } finally {
        for (const made of [tree, warned, gone, big, long])
          made.remove();
        await tab.resize(...(engine === 'webkit' ? before : [800, 600]));
        await tab.goto(at.page);
      }
    });

    // At 180 px (a phone's 360 at 200%) nothing scrolls sideways, nor leaves
    // the page, in any state: before a run, during one whose progress line
    // names a count of ten digits, and after one with a notice, a text in
    // another encoding, the steps and haslo's exact output open, in both
    // languages; and a word breaks inside only where it is longer than its
    // line, at 180 px and at 360. MiniBrowser's window is 447 px wide at
    // least, so WebKit is not tried.
    check('at 180 px nothing scrolls sideways in any state, and a word breaks only where it must', { ...limit, skip: engine === 'webkit' && 'MiniBrowser\'s window is 447 px wide at least' }, async () => {
      const fits = (what) => tab.eval(() => {
        const r = document.getElementById('language').getBoundingClientRect();
        return [document.documentElement.scrollWidth <= innerWidth, r.left >= 0 && r.right <= innerWidth];
      }).then((got) => assert.deepEqual(got, [true, true], what));
      // The words of the page's text, as shown, that break across lines
      // though they would fit on one (by a pixel at least, as a browser's
      // widths are not whole): a word is a run between whitespace,
      // each byte's code is one, and a break after a hyphen or a slash is
      // the line's, not the word's.
      const broken = (what) => tab.eval(() => {
        const bad = [];
        const walker = document.createTreeWalker(document.querySelector('main'), NodeFilter.SHOW_TEXT);
        const top = (node, from, to) => {
          const r = document.createRange();
          r.setStart(node, from);
          r.setEnd(node, to);
          return [...r.getClientRects()].filter((b) => b.width > 0);
        };
        for (let node; (node = walker.nextNode());) {
          const box = node.parentElement.closest('p, li, td, th, dd, dt, pre, label, h1, h2, h3, h4, summary, figcaption, caption, button, span.picker');
          if (!box || !box.checkVisibility())
            continue;
          const style = getComputedStyle(box);
          const room = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
          for (const m of node.data.matchAll(/\u27e8[^\u27e9]*\u27e9|[^\s\u27e8]+/g)) {
            const rects = top(node, m.index, m.index + m[0].length);
            const width = rects.reduce((w, b) => w + b.width, 0);
            if (new Set(rects.map((b) => Math.round(b.top))).size < 2 || width > room - 1)
              continue;
            // Where the word's lines change, and what ends each line.
            let last = null;
            for (let i = 0; i < m[0].length; i++) {
              const at = top(node, m.index + i, m.index + i + 1)[0]?.top;
              if (at === undefined)
                continue;
              if (last !== null && Math.round(at) !== Math.round(last) && !/[-/\u2010-\u2014]/.test(m[0][i - 1])) {
                bad.push(`${m[0]}, ${Math.round(width)} px in ${Math.round(room)} px of ${box.tagName.toLowerCase()}#${box.id}`);
                break;
              }
              last = at;
            }
          }
        }
        return bad;
      }).then((bad) => assert.deepEqual(bad, [], what));
      const tree = scratch(Buffer.from('\xEF\xBB\xBFDOPISZ Za\xbf\xf3\xb3\xe6 DOPISZ odwr\xf3cone', 'latin1'));
      const big = scratch(Buffer.alloc(0));
      truncateSync(big.file, 1572864000);
      try {
        for (const width of [180, 360]) {
          await tab.resize(width, 740);
          for (const language of ['en', 'pl']) {
            await tab.eval((language) => { kept?.setItem('haslo-language', language); }, language);
            await tab.goto(at.page);
            const where = `at ${width} px, in ${language}`;
            await fits(`before a run, ${where}`);
            await broken(`before a run, ${where}`);
            await hold();
            await chosen(tab, big.file, 'running');
            await tab.until(() => !document.getElementById('progress-label').hidden, 10000);
            await fits(`during a run, ${where}`);
            await broken(`during a run, ${where}`);
            await letGo();
            await tab.eval(() => document.getElementById('cancel').click());
            await replay(tab, tree.file);
            await tab.click('#exact summary');
            await tab.click('#steps summary');
            await tab.until(() => document.getElementById('steps').dataset.state === 'done', 60000);
            await fits(`after a run, ${where}`);
            await broken(`after a run, ${where}`);
          }
        }
      } finally {
        tree.remove();
        big.remove();
        await tab.eval(() => { kept?.removeItem('haslo-language'); });
        await tab.resize(800, 600);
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
