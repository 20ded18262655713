// The page: takes an instruction file (chosen, dropped, or the example), runs
// haslo on it in a fresh worker, and shows what haslo wrote and returned, in
// English or Polish. The page is one file (see pack.mjs), which carries
// haslo and its worker. For tests, document.body.dataset.state is "running"
// during a run and "done" once it has ended, and window.hasloLast holds
// exactly what haslo wrote and returned: { stdout, stderr, status }.
'use strict';

const $ = (id) => document.getElementById(id);

// ---- Words -----------------------------------------------------------------
// The page's own words, in each language it speaks. haslo's lines and the
// report's bytes are never translated: the page speaks only of the outcome
// and of the browser.

const words = {
  en: {
    language: 'Polski',
    intro: 'haslo replays a file of text-editing instructions (DOPISZ, ZMIEN, USUN, PRZESUN) and shows the text they leave.',
    private: 'Your file never leaves this computer: the page reads it here and sends it nowhere.',
    choose: 'Choose an instruction file, or drop one on the page',
    pick: 'Choose a file\u2026',
    example: 'An instruction file is words separated by spaces or lines, taken two at a time: a command and its word. These seven leave the text BD.',
    'example-title': 'An example instruction file',
    'example-name': 'example.txt',
    try: 'Run this example',
    idle: 'No file chosen yet.',
    running: (name) => ['Replaying ', name, '\u2026'],
    handing: (name) => ['Replaying ', name, '\u2026 This browser lets haslo read no file from this page, so the page hands it the file\u2019s first part.'],
    done: 'Done.',
    warned: 'Done, with a warning: see the notice below.',
    unread: 'haslo could not read the whole file: see the notice below. The report shows what it read.',
    memory: 'haslo ran out of memory: the text is too long for this browser. The program for your system can replay it.',
    failed: (n) => 'haslo ended with exit status ' + n + ': see the notice below.',
    reread: 'The browser could not read the file: choose it again. It may have been changed or moved since it was chosen.',
    unloaded: 'haslo could not be loaded: reload the page, or download it again.',
    'browser-memory': 'The browser ran out of memory for this file. The program for your system can replay it.',
    broken: 'The run failed in the browser: try again, or reload the page.',
    cancelled: 'The run was cancelled.',
    why: 'What the browser said',
    cancel: 'Cancel the run',
    report: 'Report of',
    length: 'Length',
    bytes: (b, c) => counted(b, { one: 'byte', other: 'bytes' }) + (c === null ? '' : ' (' + counted(c, { one: 'character', other: 'characters' }) + ')'),
    'no-report': 'no report',
    text: 'Text',
    shown: (n, all) => 'The first ' + n + ' of ' + all + ' bytes are shown; save the report for all of it.',
    codes: (first) => 'Bytes that are not UTF-8, control bytes, and the invisible characters that set a text\u2019s direction or hide in it, are shown by their code, as ' + first + '. haslo works on bytes, so USUN and ZMIEN can cut a letter of two bytes in half; those bytes then show by their code.',
    held: (n, all) => 'This browser lets haslo read no file from this page, so the page handed it the file\u2019s first ' + n + ' of ' + all + ' bytes, which held all it read.',
    save: 'Save the report',
    copy: 'Copy the text',
    copied: 'The text was copied.',
    'not-copied': (why) => 'The text could not be copied: ' + why,
    'save-only': 'This text holds a NUL byte, or bytes that are not UTF-8, which a clipboard does not keep as they are: Save gives it byte for byte.',
    exact: 'haslo\u2019s exact output',
    exit: 'Exit status',
    stdout: 'Standard output',
    head: (head) => head + ' and then the text',
    'no-stdout': 'nothing',
    stderr: 'Standard error',
    licence: (version) => 'haslo ' + version + ': its licence, and what it is built from',
  },
  pl: {
    language: 'English',
    intro: 'haslo odtwarza plik instrukcji edycji tekstu (DOPISZ, ZMIEN, USUN, PRZESUN) i pokazuje tekst, który po nich zostaje.',
    private: 'Twój plik nie opuszcza tego komputera: strona czyta go tutaj i nigdzie nie wysyła.',
    choose: 'Wybierz plik instrukcji albo upuść go na stronę',
    pick: 'Wybierz plik\u2026',
    example: 'Plik instrukcji to słowa oddzielone spacjami lub wierszami, brane po dwa: polecenie i jego słowo. Te siedem zostawia tekst BD.',
    'example-title': 'Przykładowy plik instrukcji',
    'example-name': 'przyklad.txt',
    try: 'Uruchom ten przykład',
    idle: 'Nie wybrano jeszcze pliku.',
    running: (name) => ['Odtwarzanie ', name, '\u2026'],
    handing: (name) => ['Odtwarzanie ', name, '\u2026 Ta przeglądarka nie pozwala haslo czytać plików z tej strony, więc strona przekazuje mu początek pliku.'],
    done: 'Gotowe.',
    warned: 'Gotowe, z ostrzeżeniem: zobacz komunikat poniżej.',
    unread: 'haslo nie mógł przeczytać całego pliku: zobacz komunikat poniżej. Raport pokazuje to, co przeczytał.',
    memory: 'Programowi haslo zabrakło pamięci: tekst jest za długi dla tej przeglądarki. Program dla Twojego systemu go odtworzy.',
    failed: (n) => 'haslo zakończył się kodem wyjścia ' + n + ': zobacz komunikat poniżej.',
    reread: 'Przeglądarka nie mogła przeczytać pliku: wybierz go ponownie. Mógł zostać zmieniony lub przeniesiony po wybraniu.',
    unloaded: 'Nie udało się wczytać haslo: odśwież stronę albo pobierz ją ponownie.',
    'browser-memory': 'Przeglądarce zabrakło pamięci na ten plik. Program dla Twojego systemu go odtworzy.',
    broken: 'Uruchomienie nie powiodło się w przeglądarce: spróbuj ponownie albo odśwież stronę.',
    cancelled: 'Uruchomienie przerwano.',
    why: 'Co powiedziała przeglądarka',
    cancel: 'Przerwij',
    report: 'Raport z pliku',
    length: 'Długość',
    bytes: (b, c) => counted(b, { one: 'bajt', few: 'bajty', many: 'bajtów', other: 'bajta' }) +
      (c === null ? '' : ' (' + counted(c, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + ')'),
    'no-report': 'brak raportu',
    text: 'Tekst',
    shown: (n, all) => 'Pokazano pierwsze ' + n + ' z ' + all + ' bajtów; zapisz raport, aby mieć całość.',
    codes: (first) => 'Bajty spoza UTF-8, bajty sterujące i niewidoczne znaki, które zmieniają kierunek tekstu lub się w nim ukrywają, są pokazane jako kody, np. ' + first + '. haslo działa na bajtach, więc USUN i ZMIEN mogą przeciąć dwubajtową literę na pół; jej bajty są wtedy pokazane kodem.',
    held: (n, all) => 'Ta przeglądarka nie pozwala haslo czytać plików z tej strony, więc strona przekazała mu pierwsze ' + n + ' z ' + all + ' bajtów pliku, w których było wszystko, co przeczytał.',
    save: 'Zapisz raport',
    copy: 'Kopiuj tekst',
    copied: 'Skopiowano tekst.',
    'not-copied': (why) => 'Nie udało się skopiować tekstu: ' + why,
    'save-only': 'Ten tekst zawiera bajt NUL albo bajty, które nie są UTF-8, a schowek nie zachowuje ich takimi, jakie są: Zapisz daje go bajt po bajcie.',
    exact: 'Dokładne wyjście haslo',
    exit: 'Kod wyjścia',
    stdout: 'Standardowe wyjście',
    head: (head) => head + ', a potem tekst',
    'no-stdout': 'nic',
    stderr: 'Standardowe wyjście błędów',
    licence: (version) => 'haslo ' + version + ': licencja i to, z czego jest zbudowany',
  },
};

// Where the choice of language is kept: the browser's storage where it lets
// this page keep one (a page opened from disk may not), else nowhere, so
// that it lasts until the page is closed.
const kept = (() => {
  try {
    localStorage.setItem('haslo-test', '1');
    localStorage.removeItem('haslo-test');
    return localStorage;
  } catch {
    return null;
  }
})();

// The language to speak: the one chosen here before, else the first of the
// browser's languages that the page speaks, else English.
function pickLanguage(chosen, spoken) {
  if (chosen in words)
    return chosen;
  return spoken.map((l) => String(l).slice(0, 2).toLowerCase()).find((l) => l in words) ?? 'en';
}

// The language the page speaks.
let language = pickLanguage(kept?.getItem('haslo-language'), navigator.languages ?? [navigator.language]);

// One of the page's words, in its language, with what it says filled in.
const say = (key, ...args) => {
  const w = words[language][key];
  return typeof w === 'function' ? w(...args) : w;
};

// A number with its digits grouped, as the page's language writes them.
const grouped = (n) => new Intl.NumberFormat(language).format(n);

// A count with its digits grouped and the noun it counts, in the form the
// page's language gives that number.
const counted = (n, forms) => grouped(n) + '\u00a0' + (forms[new Intl.PluralRules(language).select(n)] ?? forms.other);

// A file's name as the page shows it, kept apart from the text around it,
// so that a name holding a right-to-left mark cannot reorder that text.
function isolated(name) {
  const b = document.createElement('bdi');
  b.textContent = name;
  return b;
}

// ---- The text, as it is laid out -----------------------------------------

// A byte's code, in two hexadecimal digits, between marks.
const code = (b) => '\u27e8' + b.toString(16).padStart(2, '0').toUpperCase() + '\u27e9';

// The code point of the sequence sequence() last found.
let point = 0;

// The length of the UTF-8 sequence that starts at bytes[i], with its code
// point in point; 0 where none does: a stray or missing continuation byte, an
// overlong form, a surrogate, or past U+10FFFF.
function sequence(bytes, i) {
  const b = bytes[i];
  if (b < 0x80) {
    point = b;
    return 1;
  }
  const n = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
  if (n === 0 || i + n > bytes.length)
    return 0;
  let p = b & (0x7f >> n);
  for (let k = 1; k < n; k++) {
    const c = bytes[i + k];
    if ((c & 0xc0) !== 0x80)
      return 0;
    p = (p << 6) | (c & 0x3f);
  }
  if (p < [0, 0, 0x80, 0x800, 0x10000][n] || p > 0x10ffff || (p >= 0xd800 && p <= 0xdfff))
    return 0;
  point = p;
  return n;
}

// Whether a code point shows by its bytes' codes: a control character (C0,
// DEL or C1), or a format character (Unicode's category Cf: direction marks,
// overrides and isolates, zero-width characters, U+FEFF), which would
// reorder or hide the text around it. None of those is below U+00AD.
const format = /\p{Cf}/u;
const control = (p) => p < 0x20 || (p >= 0x7f && p <= 0x9f) || (p >= 0xad && format.test(String.fromCodePoint(p)));

// Whether the bytes are ASCII alone, looked at a word at a time.
function ascii(bytes) {
  let i = 0;
  for (; i < bytes.length && (bytes.byteOffset + i) % 4; i++)
    if (bytes[i] & 0x80)
      return false;
  const quads = new Uint32Array(bytes.buffer, bytes.byteOffset + i, (bytes.length - i) >> 2);
  for (let k = 0; k < quads.length; k++)
    if (quads[k] & 0x80808080)
      return false;
  for (i += quads.length * 4; i < bytes.length; i++)
    if (bytes[i] & 0x80)
      return false;
  return true;
}

// How many characters the text holds, as UTF-8 reads it, each byte that is
// not UTF-8 one character; and whether every byte is UTF-8 and none a NUL,
// so that a clipboard gives the text back.
function characters(text) {
  if (ascii(text))
    return { count: text.length, clean: text.indexOf(0) === -1 };
  let count = 0, clean = true;
  for (let i = 0; i < text.length; count++) {
    const n = sequence(text, i);
    clean &&= n > 0 && point !== 0;
    i += n || 1;
  }
  return { count, clean };
}

// The most characters of the text laid out, since laying out costs by the
// character (a code counts as its four), and the most runs of bytes shown by
// their code, each an element: past either, the text is not laid out.
const most = 1 << 20;
const marks = 4096;

// How many bytes of the text each block holds, at least.
const block = 1 << 16;

// The text laid out, as far as the bounds take it: its letters as letters,
// and each run of bytes that are not UTF-8, or are control bytes, as one
// marked element of their codes. It comes in blocks of 64 KiB or so, each
// starting a line: a browser lays out a long text slowly (WebKit took over a
// second for a MiB of it), and the style lets it leave a block that is out
// of sight unlaid until it is scrolled to. Gives the blocks and how many of
// the text's bytes they show.
function laidOut(text) {
  const all = document.createDocumentFragment(), decoder = new TextDecoder();
  let room = most, left = marks, i = 0, part = null, end = 0;
  while (i < text.length && room > 0) {
    if (i >= end) {
      part = all.appendChild(document.createElement('div'));
      part.className = 'block';
      end = i + block;
    }
    // A run of letters, up to the block's end.
    const from = i;
    for (let n; i < end && i < text.length && room > 0 && (n = sequence(text, i)) && !control(point); i += n)
      room -= point > 0xffff ? 2 : 1;
    if (i > from)
      part.append(decoder.decode(text.subarray(from, i)));
    // A run of bytes shown by their code.
    let codes = '';
    for (let n; i < text.length && room >= 4 && !((n = sequence(text, i)) && !control(point));) {
      for (const b of text.subarray(i, i + (n || 1)))
        codes += code(b);
      room -= 4 * (n || 1);
      i += n || 1;
    }
    if (codes) {
      if (left-- === 0) {
        i -= codes.length / 4;
        break;
      }
      const mark = part.appendChild(document.createElement('span'));
      mark.className = 'byte';
      mark.textContent = codes;
    } else if (i === from)
      break;
  }
  return { blocks: all, shown: i };
}

// ---- A run's outcome -------------------------------------------------------

// The instruction file's path as haslo names it in what it says, which the
// page replaces by the chosen file's name; where haslo could not read the
// file, it adds the whole path it looked at, in the worker's file system.
const path = /\.\.\/\.\.\/excel\/tavrok\/Dane_2105\/instrukcje\.txt(?: \(\/run\/excel\/tavrok\/Dane_2105\/instrukcje\.txt\))?/;

// The report's parts: its length line's number, the bytes before the text,
// and the text after "4.\t".
function parts(stdout) {
  const head = new TextDecoder('latin1').decode(stdout.subarray(0, 64));
  const m = /^1\.\t(\d+)\r?\n4\.\t/.exec(head);
  return m ? { length: m[1], head: m[0], text: stdout.subarray(m[0].length) } : null;
}

// How a run ended, in the page's words: the key of what the status says.
function outcome(last, report) {
  if (last.status === 0)
    return last.stderr.length ? 'warned' : 'done';
  if (!report)
    return 'memory';
  return last.status === 1 ? 'unread' : 'failed';
}

// What is on the page for the run going on, or the last: its number, which
// every late answer is held against, and what its status says.
let run = { number: 0, status: () => say('idle'), bad: false };

// Says, at the top, how the page stands, for people and for tests; bad
// marks a run that failed, in the browser or in haslo. The status is told
// again in the page's language when that changes.
function state(name, status, bad = false) {
  document.body.dataset.state = name;
  run.status = status;
  run.bad = bad;
  const said = status();
  $('status').replaceChildren(...(Array.isArray(said) ? said : [said]));
  $('status').classList.toggle('bad', bad);
}

// Shows each line haslo wrote to standard error, whole, as a notice, with
// the path it reads named as the chosen file.
function notices(stderr, fileName) {
  const lines = new TextDecoder().decode(stderr).split(/\r?\n/).filter(Boolean);
  $('notices').replaceChildren(...lines.map((line) => {
    const li = document.createElement('li');
    const pieces = line.split(path);
    pieces.forEach((piece, k) => li.append(...(k ? [isolated(fileName), piece] : [piece])));
    return li;
  }));
}

// Everything shown of a run that ended in haslo, redrawn in the page's
// language when that changes.
let shownRun = null;

// Shows a run's outcome.
function show(last, fileName, handed) {
  window.hasloLast = last;
  const report = parts(last.stdout);
  const text = report ? report.text : new Uint8Array(0);
  const { count, clean } = characters(text);
  const { blocks, shown } = laidOut(text);
  const number = run.number;
  shownRun = { last, fileName, handed, report, text, count, clean, shown, number };
  $('name').textContent = fileName;
  $('text').replaceChildren(blocks);
  $('exit').textContent = String(last.status);
  $('errors').textContent = new TextDecoder().decode(last.stderr);
  notices(last.stderr, fileName);
  $('save').onclick = () => save(last.stdout, fileName);
  $('copy').onclick = () => copy(text, number);
  $('copied').textContent = '';
  $('save').hidden = last.stdout.length === 0;
  // Copy is offered only where it gives the text back: the page has a
  // clipboard (it is a secure context), and the text is not empty and
  // holds no NUL and no byte that is not UTF-8.
  $('copy').hidden = !navigator.clipboard?.writeText || !report || text.length === 0 || !clean;
  $('copy-note').hidden = !report || text.length === 0 || clean;
  $('result').hidden = false;
  runWords();
  const ended = outcome(last, report);
  state('done', () => say(ended, String(last.status)), ended !== 'done' && ended !== 'warned');
}

// The words of the run shown, in the page's language.
function runWords() {
  if (!shownRun)
    return;
  const { last, handed, report, text, count, shown } = shownRun;
  const mark = $('text').querySelector('.byte');
  $('length').textContent = report
    ? say('bytes', text.length, count === text.length ? null : count) : say('no-report');
  $('text-note').textContent = [
    shown < text.length ? say('shown', grouped(shown), grouped(text.length)) : '',
    mark ? say('codes', mark.textContent.slice(0, 4)) : '',
  ].filter(Boolean).join(' ');
  $('held').hidden = !handed;
  if (handed)
    $('held').textContent = say('held', grouped(handed.bytes), grouped(handed.size));
  $('stdout').textContent = report ? say('head', JSON.stringify(report.head).slice(1, -1)) : last.stdout.length ? '' : say('no-stdout');
  $('copy-note').textContent = say('save-only');
}

// The name the report is saved under: the file's name without its
// extension, and without what would hide or turn it (a leading dot, and
// control and direction characters), then "-report.txt".
function reportName(fileName) {
  const plain = fileName.replace(/[\u0000-\u001f\u007f-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g, '')
    .replace(/^\.+/, '').replace(/(.)\.[^.]*$/, '$1');
  return (plain || 'haslo') + '-report.txt';
}

// Offers the exact report as a file.
function save(stdout, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([stdout], { type: 'application/octet-stream' }));
  a.download = reportName(fileName);
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// Copies the text, which is UTF-8, to the clipboard, and says so beside the
// button, if the run it was asked for is still the one shown.
async function copy(text, number) {
  let said;
  try {
    await navigator.clipboard.writeText(new TextDecoder().decode(text));
    said = say('copied');
  } catch (e) {
    said = say('not-copied', e.message);
  }
  if (number === run.number && shownRun?.number === number)
    $('copied').textContent = said;
}

// ---- Running haslo ---------------------------------------------------------

// The worker of the run going on, if one is: only its answer is shown.
let current = null;

// Ends the run going on, if one is; nothing it would say is shown.
function stop() {
  current?.terminate();
  current = null;
  $('cancel').hidden = true;
}

// haslo's worker, whose script the page carries (see worker.js), started
// from a Blob, which runs under the page's own policy and from any page,
// one opened from disk among them.
const workerScript = URL.createObjectURL(new Blob([$('haslo-worker').textContent], { type: 'text/javascript' }));

// haslo's WebAssembly, which the page carries as base64.
const wasm = () => Uint8Array.from(atob($('haslo-wasm').textContent.trim()), (c) => c.charCodeAt(0));

// How much of the file is handed over first where the worker can read none;
// then, each time haslo read to the end of what it was handed, twice as
// much, or the whole file once that is at most whole bytes: each try runs
// haslo from the start, so a file haslo reads to its end costs it a try for
// every doubling, and one of a few hundred MiB is held whole all the same.
const firstPart = 4 << 20;
const whole = 256 << 20;

// Whether an error the browser gave was its memory running out.
const outOfMemory = (e) => e?.name === 'RangeError' || /memory|allocat|size exceeds/i.test(e?.message ?? '');

// Whether an error the browser gave was its refusing to read the file.
const unreadable = (e) => ['NotReadableError', 'NotFoundError', 'NotAllowedError'].includes(e?.name);

// Ends a run that failed in the browser: what happened and what to do at the
// top, the browser's own words below it.
function failed(key, why) {
  stop();
  $('result').hidden = true;
  shownRun = null;
  document.body.dataset.failed = why;
  $('why-text').textContent = why;
  $('why').hidden = false;
  state('done', () => say(key), true);
}

// Runs haslo on the file in a worker of its own, which ends with the run,
// and ends the run before it. Where the worker can read no file, the page
// hands it the file's first part, and again twice as much while haslo read
// to the end of what it had and the file holds more.
function replay(file, part = firstPart) {
  if (!file)
    return;
  stop();
  $('chosen').textContent = file.name;
  const number = ++run.number;
  state('running', () => say('running', isolated(file.name)));
  $('result').hidden = true;
  $('why').hidden = true;
  shownRun = null;
  window.hasloLast = undefined;
  delete document.body.dataset.failed;
  let worker;
  try {
    worker = new Worker(workerScript);
  } catch (e) {
    failed('broken', e.message);
    return;
  }
  current = worker;
  $('cancel').hidden = false;
  const mine = (handler) => (arg) => {
    if (worker === current && number === run.number)
      handler(arg);
  };
  let handed = null;
  worker.onmessage = mine((event) => {
    const m = event.data;
    if (m.wants) {
      // This browser's worker can read no file here: the page reads a part.
      state('running', () => say('handing', isolated(file.name)));
      const size = Math.min(part, file.size);
      file.slice(0, size).arrayBuffer().then(mine((bytes) => {
        handed = { bytes: size, size: file.size };
        window.hasloHanded = (window.hasloHanded ?? []).concat(size);
        worker.postMessage({ bytes, size: file.size }, [bytes]);
      }), mine((e) => (unreadable(e) ? failed('reread', e.message) : outOfMemory(e) ? failed('browser-memory', e.message)
        : failed('broken', e.message))));
      return;
    }
    if (m.more) {
      replay(file, file.size <= whole ? file.size : 2 * part);
      return;
    }
    stop();
    if (m.loading)
      failed('unloaded', m.failed);
    else if (m.failed)
      failed(unreadable(m) ? 'reread' : outOfMemory({ name: m.name, message: m.failed }) ? 'browser-memory' : 'broken', m.failed);
    else {
      $('why').hidden = true;
      show(m, file.name, handed && handed.bytes < handed.size ? handed : null);
    }
  });
  worker.onerror = mine((event) => {
    event.preventDefault();
    failed(outOfMemory(event) ? 'browser-memory' : 'broken', event.message || 'its worker stopped');
  });
  worker.onmessageerror = mine(() => failed('broken', 'its worker sent what could not be read'));
  try {
    worker.postMessage({ wasm: wasm(), file });
  } catch (e) {
    failed('unloaded', e.message);
  }
}

// Puts every word of the page in its language, and the run's status too.
function speak() {
  document.documentElement.lang = language;
  for (const e of document.querySelectorAll('[data-words]'))
    e.textContent = say(e.dataset.words, document.title.replace(/^haslo /, ''));
  $('language').lang = language === 'en' ? 'pl' : 'en';
  state(document.body.dataset.state, run.status, run.bad);
  runWords();
}

$('language').addEventListener('click', () => {
  language = language === 'en' ? 'pl' : 'en';
  kept?.setItem('haslo-language', language);
  speak();
});
$('cancel').addEventListener('click', () => {
  stop();
  run.number++;
  state('done', () => say('cancelled'));
  $('file').focus();
});
// The input is emptied once its file is taken, so that the same file chosen
// again, edited or not, runs again; the page names the file itself (replay).
$('file').addEventListener('change', () => {
  const file = $('file').files[0];
  $('file').value = '';
  replay(file);
});
$('try').addEventListener('click', () =>
  replay(new File([$('example-file').textContent + '\n'], say('example-name'), { type: 'text/plain' })));
// A file dropped anywhere on the page is taken.
const drop = $('drop');
document.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
document.addEventListener('dragleave', (e) => {
  if (!e.relatedTarget)
    drop.classList.remove('over');
});
document.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  replay(e.dataTransfer.files[0]);
});
speak();
