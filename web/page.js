// The page: takes an instruction file (chosen, dropped, or the example), runs
// haslo on it in a worker made ready before the file was chosen, and shows
// what haslo wrote and returned, in English or Polish. The page is one file
// (see pack.mjs), which carries
// haslo and its worker. For tests, document.body.dataset.state is "running"
// during a run and "done" once it has ended, and window.hasloLast holds
// exactly what haslo wrote and returned: { stdout, stderr, status };
// document.body.dataset.haslo is "ready" while a worker with haslo started
// waits for the next run, and window.hasloReady is when the first one was,
// in ms from the page's start.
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
    example: 'An instruction file is words separated by spaces or line ends, read in pairs: a command and its argument. These seven instructions give the text BD.',
    'example-title': 'An example instruction file',
    'example-name': 'example.txt',
    try: 'Run this example',
    'show-steps': 'Show each step',
    'steps-running': 'Running haslo on the example, one instruction more each time\u2026',
    'steps-done': 'Each text is haslo\u2019s own report, run on the example up to that instruction.',
    'steps-failed': (why) => 'The steps could not be run: ' + why,
    'step-instruction': 'Instruction',
    'step-text': 'The text after it',
    commands: 'The commands',
    DOPISZ: 'appends the argument to the text',
    ZMIEN: 'replaces the text\u2019s last byte with the argument (on an empty text, appends it)',
    USUN: 'removes the text\u2019s last byte; the argument is read and not used',
    PRZESUN: 'moves the first byte of the text that equals the argument\u2019s first byte one code on: A becomes B, and Z becomes A',
    'other-word': 'Any other word',
    other: 'is skipped, with its argument',
    idle: 'No file chosen yet.',
    running: (name) => ['Replaying ', name, '\u2026'],
    handing: (name) => ['Replaying ', name, '\u2026 This browser does not let haslo read files on a page opened from disk, so the page hands it the file\u2019s first part.'],
    progress: (read, size) => 'haslo has read ' + grouped(read) + ' of ' + counted(size, { one: 'byte', other: 'bytes' }),
    done: 'Done.',
    warned: 'Done, with a warning: see the notice below.',
    unread: 'haslo could not read the whole file: see the notice below. The report shows what it read.',
    memory: 'haslo ran out of memory: the text is too long for this browser. The program for your system, run in a console, can replay it.',
    failed: (n) => 'haslo ended with exit status ' + n + ': see the notice below.',
    reread: 'The browser could not read the file: choose it again. It may have been changed or moved since it was chosen.',
    unloaded: 'haslo could not be loaded: reload the page, or download it again.',
    'browser-memory': 'The browser ran out of memory for this file. The program for your system, run in a console, can replay it.',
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
    control: (first) => 'Control bytes, and the invisible characters that would turn the text round or hide in it, are shown by their code, as ' + first + '.',
    cut: (first) => 'haslo works on bytes, and here USUN or ZMIEN cut a letter in half: its bytes are shown by their code, as ' + first + '.',
    unknown: (first) => 'Bytes that are neither UTF-8 nor letters of an encoding the page knows are shown by their code, as ' + first + '.',
    encoding: (name, first) => 'This text is not UTF-8: it reads as Polish in ' + name + (first ? ', and is shown here by its bytes\u2019 codes above ASCII, as ' + first : ', and is shown so') +
      '. haslo copies bytes as they are, so the report is in that encoding too; ' +
      'for one in UTF-8, save the instruction file as UTF-8 (in Notepad, the encoding \u201cUTF-8\u201d) and choose it again.',
    'windows-1250': 'Windows-1250 (what Notepad calls ANSI on a Polish Windows)',
    'iso-8859-2': 'ISO-8859-2',
    both: 'Windows-1250 (ISO-8859-2 reads it the same)',
    'show-codes': 'Show the bytes\u2019 codes',
    'show-letters': 'Show the letters',
    held: (n, all) => 'The page handed haslo the file\u2019s first ' + n + ' of ' + all + ' bytes, and that was enough: haslo read no further, as its 2000 instructions end within them.',
    bom: (alone) => 'The file starts with a byte-order mark, an invisible mark some editors put at the start of a UTF-8 file. haslo reads it ' +
      (alone ? 'as a word of its own, so every word after it is paired with the wrong one. ' : 'as part of the first word, so the first instruction is lost. ') +
      'Save the file as UTF-8 without a byte-order mark (in Notepad, the encoding \u201cUTF-8\u201d, not \u201cUTF-8 with BOM\u201d), and choose it again.',
    wide: (form) => 'The file is saved as ' + form + ', in which every letter takes ' + (form === 'UTF-16' ? 'two or four bytes' : 'four bytes') +
      ', so haslo finds none of its commands. Save it as UTF-8 (in Notepad, the encoding \u201cUTF-8\u201d), and choose it again.',
    save: 'Save the report',
    'save-name': (name) => 'The report is saved as ' + name + ', since a file\u2019s name cannot hold \\ / : * ? " < > |, and one that starts with a dot is hidden.',
    copy: 'Copy the text',
    copying: 'Copying the text\u2026',
    copied: (n) => 'The text was copied: ' + counted(n, { one: 'character', other: 'characters' }) + '.',
    'not-copied': (why) => 'The text could not be copied: ' + why,
    'not-utf8': 'Copy is not offered: this text holds bytes that are not UTF-8, which a clipboard does not keep as they are. Save gives them byte for byte.',
    nul: 'Copy is not offered: this text holds a NUL byte, which a clipboard does not keep. Save gives it byte for byte.',
    empty: 'The text is empty: there is nothing to copy.',
    'no-clipboard': 'Copy is not offered: this browser gives the page no clipboard. Save gives the text.',
    exact: 'haslo\u2019s exact output',
    exit: 'Exit status',
    stdout: 'Standard output',
    head: (head) => head + ' and then the text',
    nothing: 'nothing',
    stderr: 'Standard error',
    licence: (version) => 'haslo ' + version + ': its licence, and what it is built from',
  },
  pl: {
    language: 'English',
    intro: 'Program haslo wykonuje po kolei polecenia edycji tekstu z pliku (DOPISZ, ZMIEN, USUN, PRZESUN) i pokazuje tekst, który z nich powstaje.',
    private: 'Twój plik nie opuszcza tego komputera: strona czyta go tutaj i nigdzie nie wysyła.',
    choose: 'Wybierz plik z poleceniami albo upuść go na stronę',
    pick: 'Wybierz plik\u2026',
    example: 'Plik z poleceniami to słowa oddzielone spacjami lub końcami wierszy, czytane parami: polecenie i jego argument. Te siedem poleceń daje tekst BD.',
    'example-title': 'Przykładowy plik z poleceniami',
    'example-name': 'przykład.txt',
    try: 'Uruchom ten przykład',
    'show-steps': 'Pokaż kolejne kroki',
    'steps-running': 'Program haslo działa na przykładzie, za każdym razem o jedno polecenie dłuższym\u2026',
    'steps-done': 'Każdy tekst to wynik programu haslo uruchomionego na przykładzie do tego polecenia włącznie.',
    'steps-failed': (why) => 'Nie udało się wykonać kroków: ' + why,
    'step-instruction': 'Polecenie',
    'step-text': 'Tekst po nim',
    commands: 'Polecenia',
    DOPISZ: 'dopisuje argument na końcu tekstu',
    ZMIEN: 'zastępuje ostatni bajt tekstu argumentem (pusty tekst: dopisuje)',
    USUN: 'usuwa ostatni bajt tekstu; argument jest wczytywany, ale nieużywany',
    PRZESUN: 'zamienia pierwszy bajt tekstu równy pierwszemu bajtowi argumentu na następny kod: A na B, a Z na A',
    'other-word': 'Każde inne słowo',
    other: 'jest pomijane razem ze swoim argumentem',
    idle: 'Nie wybrano jeszcze pliku.',
    running: (name) => ['Przetwarzanie pliku ', name, '\u2026'],
    handing: (name) => ['Przetwarzanie pliku ', name, '\u2026 Ta przeglądarka nie pozwala programowi haslo czytać plików na stronie otwartej z dysku, więc strona przekazuje mu początek pliku.'],
    progress: (read, size) => 'Program haslo przeczytał ' + grouped(read) + ' z ' + grouped(size) + '\u00a0' + (size === 1 ? 'bajta' : 'bajtów'),
    done: 'Gotowe.',
    warned: 'Gotowe, z ostrzeżeniem: zobacz komunikat poniżej.',
    unread: 'Program haslo nie mógł przeczytać całego pliku: zobacz komunikat poniżej. Raport pokazuje to, co przeczytał.',
    memory: 'Programowi haslo zabrakło pamięci: tekst jest za długi dla tej przeglądarki. Poradzi sobie z nim wersja programu na Twój system (uruchamiana w konsoli).',
    failed: (n) => 'Program haslo zakończył działanie z kodem wyjścia ' + n + ': zobacz komunikat poniżej.',
    reread: 'Przeglądarka nie mogła przeczytać pliku: wybierz go ponownie. Mógł zostać zmieniony lub przeniesiony po wybraniu.',
    unloaded: 'Nie udało się wczytać programu haslo: odśwież stronę albo pobierz ją ponownie.',
    'browser-memory': 'Przeglądarce zabrakło pamięci na ten plik. Poradzi sobie z nim wersja programu na Twój system (uruchamiana w konsoli).',
    broken: 'Przeglądarka nie zdołała uruchomić programu: spróbuj ponownie albo odśwież stronę.',
    cancelled: 'Przerwano.',
    why: 'Komunikat przeglądarki',
    cancel: 'Przerwij',
    report: 'Wynik dla pliku',
    length: 'Długość',
    bytes: (b, c) => counted(b, { one: 'bajt', few: 'bajty', many: 'bajtów', other: 'bajta' }) +
      (c === null ? '' : ' (' + counted(c, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + ')'),
    'no-report': 'brak raportu',
    text: 'Tekst',
    shown: (n, all) => 'Pokazano pierwsze ' + n + ' z ' + all + ' bajtów; zapisz raport, aby mieć całość.',
    control: (first) => 'Bajty sterujące i niewidoczne znaki, które mogłyby odwrócić tekst lub się w nim ukryć, są pokazane jako kody, np. ' + first + '.',
    cut: (first) => 'Program haslo działa na bajtach, a USUN lub ZMIEN przecięły tu literę na pół: jej bajty są pokazane jako kody, np. ' + first + '.',
    unknown: (first) => 'Bajty, które nie są ani UTF-8, ani literami kodowania znanego stronie, są pokazane jako kody, np. ' + first + '.',
    encoding: (name, first) => 'Ten tekst nie jest w UTF-8: czyta się jako polski w kodowaniu ' + name + (first ? '; tutaj jego bajty spoza ASCII są pokazane jako kody, np. ' + first : ' i tak jest pokazany') +
      '. Program haslo przepisuje bajty bez zmian, więc raport też jest w tym kodowaniu; ' +
      'aby dostać raport w UTF-8, zapisz plik z poleceniami jako UTF-8 (w Notatniku kodowanie \u201eUTF-8\u201d) i wybierz go ponownie.',
    'windows-1250': 'Windows-1250 (w Notatniku na polskim Windowsie: ANSI)',
    'iso-8859-2': 'ISO-8859-2',
    both: 'Windows-1250 (w ISO-8859-2 czyta się tak samo)',
    'show-codes': 'Pokaż kody bajtów',
    'show-letters': 'Pokaż litery',
    held: (n, all) => 'Strona przekazała programowi haslo pierwsze ' + n + ' z ' + all + ' bajtów pliku i to wystarczyło, bo program nie czytał dalej: jego 2000 poleceń mieści się w nich.',
    bom: (alone) => 'Plik zaczyna się od znacznika kolejności bajtów (BOM), niewidocznego znaku, który niektóre edytory wstawiają na początku pliku UTF-8. Program haslo czyta go ' +
      (alone ? 'jako osobne słowo, więc wszystkie dalsze słowa łączą się w złe pary. ' : 'jako część pierwszego słowa, więc pierwsze polecenie przepada. ') +
      'Zapisz plik jako UTF-8 bez BOM (w Notatniku kodowanie \u201eUTF-8\u201d, a nie \u201eUTF-8 z BOM\u201d) i wybierz go ponownie.',
    wide: (form) => 'Plik jest zapisany jako ' + form + ', w którym każda litera zajmuje ' + (form === 'UTF-16' ? 'dwa lub cztery bajty' : 'cztery bajty') +
      ', więc program haslo nie rozpoznaje żadnego polecenia. Zapisz go jako UTF-8 (w Notatniku kodowanie \u201eUTF-8\u201d) i wybierz ponownie.',
    save: 'Zapisz raport',
    'save-name': (name) => 'Raport zostanie zapisany jako ' + name + ': nazwa pliku nie może zawierać znaków \\ / : * ? " < > |, a plik o nazwie zaczynającej się od kropki byłby ukryty.',
    copy: 'Skopiuj tekst',
    copying: 'Kopiowanie tekstu\u2026',
    copied: (n) => 'Skopiowano tekst: ' + counted(n, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + '.',
    'not-copied': (why) => 'Nie udało się skopiować tekstu: ' + why,
    'not-utf8': 'Kopiowanie niedostępne: tekst zawiera bajty spoza UTF-8, których schowek nie zachowa bez zmian. \u201eZapisz raport\u201d zapisze je bajt w bajt.',
    nul: 'Kopiowanie niedostępne: tekst zawiera bajt NUL, którego schowek nie zachowa. \u201eZapisz raport\u201d zapisze go bajt w bajt.',
    empty: 'Tekst jest pusty: nie ma czego kopiować.',
    'no-clipboard': 'Kopiowanie niedostępne: ta przeglądarka nie daje stronie dostępu do schowka. \u201eZapisz raport\u201d zapisze tekst.',
    exact: 'Dokładne wyjście programu haslo',
    exit: 'Kod wyjścia',
    stdout: 'Standardowe wyjście',
    head: (head) => head + ', a potem tekst',
    nothing: 'nic',
    stderr: 'Standardowe wyjście błędów',
    licence: (version) => 'Program haslo ' + version + ': licencja i użyte składniki',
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

// A file's name as the page shows it, in pieces: between its pieces of
// letters, at odd places, the runs of characters that would turn it round
// or hide in it (control and format characters), as their UTF-8 bytes'
// codes, as in the text.
const pieces = (name) => name.split(/([\p{Cc}\p{Cf}]+)/u).map((piece, k) =>
  (k % 2 ? Array.from(new TextEncoder().encode(piece), code).join('') : piece));

// A file's name as the page shows it, kept apart from the text around it,
// its codes marked as in the text.
function isolated(name) {
  const b = document.createElement('bdi');
  pieces(name).forEach((piece, k) => {
    if (k % 2 === 0) {
      b.append(piece);
      return;
    }
    const mark = b.appendChild(document.createElement('span'));
    mark.className = 'byte';
    mark.textContent = piece;
  });
  return b;
}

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
// not UTF-8 one character; whether every byte is UTF-8; and whether, with no
// NUL either, a clipboard gives the text back.
function characters(text) {
  if (ascii(text)) {
    const clean = text.indexOf(0) === -1;
    return { count: text.length, utf8: true, clean };
  }
  let count = 0, utf8 = true, nul = false;
  for (let i = 0; i < text.length; count++) {
    const n = sequence(text, i);
    utf8 &&= n > 0;
    nul ||= n > 0 && point === 0;
    i += n || 1;
  }
  return { count, utf8, clean: utf8 && !nul };
}

// The bytes of the Polish letters (ĄąĆćĘęŁłŃńÓóŚśŹźŻż) in the two older
// encodings a Polish file is found in.
const polish = {
  'windows-1250': [0xa5, 0xb9, 0xc6, 0xe6, 0xca, 0xea, 0xa3, 0xb3, 0xd1, 0xf1, 0xd3, 0xf3, 0x8c, 0x9c, 0x8f, 0x9f, 0xaf, 0xbf],
  'iso-8859-2': [0xa1, 0xb1, 0xc6, 0xe6, 0xca, 0xea, 0xa3, 0xb3, 0xd1, 0xf1, 0xd3, 0xf3, 0xa6, 0xb6, 0xac, 0xbc, 0xaf, 0xbf],
};

// Which of the bytes each encoding reads as a letter of a Polish text: the
// printable ASCII and its Polish letters, as a bit per encoding.
const fits = (() => {
  const table = new Uint8Array(256);
  table.fill(3, 0x21, 0x7f);
  polish['windows-1250'].forEach((b) => { table[b] |= 1; });
  polish['iso-8859-2'].forEach((b) => { table[b] |= 2; });
  return table;
})();

// The encoding a text that is not UTF-8 reads in as Polish, if one does:
// every byte of it printable ASCII or a Polish letter of that encoding, and
// two such letters at least. Random bytes fail at once, and UTF-8 cut in
// half fails at its first byte, since no Polish letter's byte in either
// encoding leads a Polish letter in UTF-8 (0xC3, 0xC4, 0xC5). Gives
// windows-1250, iso-8859-2, both (they read it the same), or null.
function polishIn(text) {
  let both = 3, letters = 0;
  for (const b of text) {
    both &= fits[b];
    if (both === 0)
      return null;
    letters += b >> 7;
  }
  return letters < 2 ? null : ['', 'windows-1250', 'iso-8859-2', 'both'][both];
}

// The most characters of the text laid out, since laying out costs by the
// character (a code counts as its four), and the most runs of bytes shown by
// their code, each an element: past either, the text is not laid out.
const most = 1 << 20;
const marks = 4096;

// How many bytes of the text each block holds, at least.
const block = 1 << 16;

// Why a byte that is not a letter shows by its code, for the run of bytes
// that starts at bytes[i], whose UTF-8 sequence is n bytes long (0 where
// none is): a control or format character; a letter cut in half, whose
// leading byte is followed by fewer continuation bytes than it needs; or a
// byte that fits nothing. Gives the cause and how many bytes it covers.
function why(bytes, i, n) {
  if (n)
    return ['control', n];
  const b = bytes[i], needs = b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
  let k = 1;
  while (k < needs && i + k < bytes.length && (bytes[i + k] & 0xc0) === 0x80)
    k++;
  return needs && k < needs ? ['cut', k] : ['unknown', 1];
}

// A block of the text, starting a line.
function newBlock(all) {
  const part = all.appendChild(document.createElement('div'));
  part.className = 'block';
  return part;
}

// The text laid out, as far as the bounds take it: its letters as letters,
// and each run of bytes that are not UTF-8, or are control bytes, as one
// marked element of their codes. It comes in blocks of 64 KiB or so, each
// starting a line: a browser lays out a long text slowly (WebKit took over a
// second for a MiB of it), and the style lets it leave a block that is out
// of sight unlaid until it is scrolled to. Gives the blocks, how many of
// the text's bytes they show, and why bytes show by their code: each cause
// with the first code it shows.
function laidOut(text) {
  const all = document.createDocumentFragment(), decoder = new TextDecoder(), causes = new Map();
  let room = most, left = marks, i = 0, part = null, end = 0;
  while (i < text.length && room > 0) {
    if (i >= end) {
      part = newBlock(all);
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
    const met = [];
    for (let n; i < text.length && room >= 4 && !((n = sequence(text, i)) && !control(point));) {
      const [cause, k] = why(text, i, n);
      if (!causes.has(cause) && !met.some(([c]) => c === cause))
        met.push([cause, code(text[i])]);
      for (const b of text.subarray(i, i + k))
        codes += code(b);
      room -= 4 * k;
      i += k;
    }
    if (codes) {
      if (left-- === 0) {
        i -= codes.length / 4;
        break;
      }
      met.forEach(([cause, first]) => causes.set(cause, first));
      const mark = part.appendChild(document.createElement('span'));
      mark.className = 'byte';
      mark.textContent = codes;
    } else if (i === from)
      break;
  }
  return { blocks: all, shown: i, causes };
}

// The text laid out as letters of a single-byte encoding, each byte one, in
// blocks as laidOut makes them; it holds no byte that needs its code.
function laidOutIn(text, encoding) {
  const all = document.createDocumentFragment(), decoder = new TextDecoder(encoding), shown = Math.min(text.length, most);
  for (let i = 0; i < shown; i += block)
    newBlock(all).append(decoder.decode(text.subarray(i, Math.min(i + block, shown))));
  return { blocks: all, shown, causes: new Map() };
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

// Brings the status into view, at the top of the screen, where it is out of
// view or so low that what follows it would be: on a phone's screen, and
// on a small window, the chooser, the example and the commands fill it.
// It is done as the next frame is laid out: measured at once, the page
// would be laid out twice, which took a third of a short run.
function inView() {
  requestAnimationFrame(() => {
    const r = $('status').getBoundingClientRect();
    if (r.top < 0 || r.top > window.innerHeight / 2)
      $('status').scrollIntoView({ block: 'start' });
  });
}

// Says how a run ended, with the status in view.
function ended(status, bad = false) {
  state('done', status, bad);
  inView();
}

// The remedy for what one of haslo's lines says, in the page's words: a
// key and what it says, or null where the page knows none.
function remedy(line) {
  const mark = /UTF-8 byte-order mark( as a word of its own)?/.exec(line);
  if (mark)
    return ['bom', Boolean(mark[1])];
  const wide = /(UTF-16|UTF-32)(?:LE|BE) byte-order mark/.exec(line);
  return wide ? ['wide', wide[1]] : null;
}

// Shows each line haslo wrote to standard error, whole, as a notice, with
// the path it reads named as the chosen file, and below it, in the page's
// language, what happened and what to do, where the page knows.
function notices(stderr, fileName) {
  const lines = new TextDecoder().decode(stderr).split(/\r?\n/).filter(Boolean);
  $('notices').replaceChildren(...lines.map((line) => {
    const li = document.createElement('li'), said = li.appendChild(document.createElement('span'));
    said.className = 'said';
    line.split(path).forEach((piece, k) => said.append(...(k ? [isolated(fileName), piece] : [piece])));
    const what = remedy(line);
    if (what) {
      const p = li.appendChild(document.createElement('p'));
      p.className = 'remedy';
      p.dataset.remedy = JSON.stringify(what);
    }
    return li;
  }));
}

// Everything shown of a run that ended in haslo, redrawn in the page's
// language when that changes.
let shownRun = null;

// Lays out the text shown, as letters of its encoding or by its bytes'
// codes, as the person chose.
function layOut() {
  const { text, encoding, letters } = shownRun;
  const laid = encoding && letters ? laidOutIn(text, encoding === 'both' ? 'windows-1250' : encoding) : laidOut(text);
  Object.assign(shownRun, { shown: laid.shown, causes: laid.causes });
  $('text').replaceChildren(laid.blocks);
}

// Shows a run's outcome.
function show(last, fileName, handed) {
  window.hasloLast = last;
  const report = parts(last.stdout);
  const text = report ? report.text : new Uint8Array(0);
  const { count, utf8, clean } = characters(text);
  const encoding = utf8 ? null : polishIn(text);
  const number = run.number;
  shownRun = { last, fileName, handed, report, text, count, utf8, clean, encoding, letters: true, number };
  layOut();
  $('name').replaceChildren(isolated(fileName));
  $('exit').textContent = String(last.status);
  $('errors').textContent = new TextDecoder().decode(last.stderr);
  $('errors').hidden = last.stderr.length === 0;
  $('no-errors').hidden = last.stderr.length !== 0;
  notices(last.stderr, fileName);
  $('save').onclick = () => save(last.stdout, fileName);
  $('copy').onclick = () => copy(text, count, number);
  $('copied').textContent = '';
  $('save').hidden = last.stdout.length === 0;
  $('copy').hidden = !!withheld();
  $('copy-note').hidden = !report || !withheld();
  $('result').hidden = false;
  runWords();
  const end = outcome(last, report);
  ended(() => say(end, String(last.status)), end !== 'done' && end !== 'warned');
}

// Why Copy is not offered for the text shown, if it is not: Copy gives the
// text back only where the page has a clipboard (it is a secure context),
// and the text is not empty and holds no NUL and no byte that is not UTF-8.
function withheld() {
  const { report, text, utf8, clean } = shownRun;
  if (!report)
    return 'no-report';
  if (text.length === 0)
    return 'empty';
  if (!utf8)
    return 'not-utf8';
  if (!clean)
    return 'nul';
  return navigator.clipboard?.writeText ? null : 'no-clipboard';
}

// The words of the run shown, in the page's language.
function runWords() {
  if (!shownRun)
    return;
  const { last, fileName, handed, report, text, count, shown, causes, encoding, letters } = shownRun;
  $('length').textContent = report
    ? say('bytes', text.length, count === text.length || (encoding && letters) ? null : count) : say('no-report');
  $('text-note').textContent = [
    shown < text.length ? say('shown', grouped(shown), grouped(text.length)) : '',
    encoding ? say('encoding', say(encoding), letters ? null : $('text').querySelector('.byte')?.textContent.slice(0, 4)) : '',
    ...(encoding ? [] : [...causes].map(([cause, first]) => say(cause, first))),
  ].filter(Boolean).join(' ');
  $('view-row').hidden = !encoding;
  $('view').textContent = say(letters ? 'show-codes' : 'show-letters');
  $('held').hidden = !handed;
  if (handed)
    $('held').textContent = say('held', grouped(handed.bytes), grouped(handed.size));
  for (const p of document.querySelectorAll('#notices .remedy'))
    p.textContent = say(...JSON.parse(p.dataset.remedy));
  $('stdout').textContent = report ? say('head', JSON.stringify(report.head).slice(1, -1)) : last.stdout.length ? '' : say('nothing');
  const why = withheld();
  $('copy-note').textContent = why && why !== 'no-report' ? say(why) : '';
  const saved = reportName(fileName);
  $('save-note').hidden = saved.plain;
  $('save-note').textContent = saved.plain ? '' : say('save-name', saved.name);
}

// The name the report is saved under: the file's name as the page shows it
// (a character that would turn it round or hide in it by its bytes' codes),
// without its extension, then "-report.txt". A character a file's name
// cannot hold on some system becomes "_", and a leading dot, which hides a
// file, goes; plain tells whether neither was needed.
function reportName(fileName) {
  const shown = pieces(fileName).join('');
  const seen = shown.replace(/^\.+/, ''), stem = seen.replace(/(.)\.[^.]*$/, '$1');
  const sound = stem.replace(/[\\/:*?"<>|]/g, '_');
  return { name: (sound || 'haslo') + '-report.txt', plain: sound === stem && seen === shown };
}

// Offers the exact report as a file.
function save(stdout, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([stdout], { type: 'application/octet-stream' }));
  a.download = reportName(fileName).name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// Lets the page show what it has said before going on.
const painted = () => new Promise((later) => requestAnimationFrame(() => setTimeout(later, 0)));

// Copies the text, which is UTF-8 of count characters, to the clipboard,
// saying beside the button that it is at it and then what it did, if the
// run it was asked for is still the one shown.
async function copy(text, count, number) {
  const tell = (said) => {
    if (number === run.number && shownRun?.number === number)
      $('copied').textContent = said;
  };
  tell(say('copying'));
  await painted();
  try {
    await navigator.clipboard.writeText(new TextDecoder().decode(text));
    tell(say('copied', count));
  } catch (e) {
    tell(say('not-copied', e.message));
  }
}

// ---- Running haslo ---------------------------------------------------------

// The worker of the run going on, if one is: only its answer is shown.
let current = null;

// How long a run goes before the page shows how far haslo has read, in ms.
const patience = 500;

// The timer that shows the progress bar.
let later = null;

// How far haslo has read of the file of the run going on, in bytes.
let reading = { read: 0, size: 0 };

// Shows how far haslo has read: read bytes of the file's size.
function progress(read, size) {
  reading = { read, size };
  $('progress').max = Math.max(size, 1);
  $('progress').value = Math.min(read, size);
  $('progress-label').textContent = say('progress', read, size);
}

// Ends the run going on, if one is; nothing it would say is shown. The
// next run's worker is made ready.
function stop() {
  current?.terminate();
  current = null;
  clearTimeout(later);
  for (const id of ['cancel', 'progress', 'progress-label'])
    $(id).hidden = true;
  ready();
}

// haslo's worker, whose script the page carries (see worker.js), started
// from a Blob, which runs under the page's own policy and from any page,
// one opened from disk among them.
const workerScript = URL.createObjectURL(new Blob([$('haslo-worker').textContent], { type: 'text/javascript' }));

// haslo's WebAssembly, which the page carries as base64.
const wasm = () => Uint8Array.from(atob($('haslo-wasm').textContent.trim()), (c) => c.charCodeAt(0));

// haslo's WebAssembly compiled, once for the page: each run's worker gets
// the module and makes its own instance of it.
const compiled = new Promise((done) => done(WebAssembly.compile(wasm())));

// A worker with haslo started in it, or starting, before a run needs it:
// what it says before a run takes it waits for that run, but that it is
// ready, which the page notes (document.body.dataset.haslo). Where the
// module cannot be compiled, or sent, it is sent haslo's bytes, and fails,
// as it would, where haslo cannot start.
function fresh() {
  const worker = new Worker(workerScript), early = [];
  let on = (m) => early.push(m);
  worker.onmessage = (event) => {
    if (!event.data.ready) {
      on(event.data);
      return;
    }
    if (worker === spare)
      document.body.dataset.haslo = 'ready';
    window.hasloReady ??= performance.now();
  };
  worker.onerror = (event) => {
    event.preventDefault();
    on({ failed: event.message || 'its worker stopped', name: outOfMemory(event) ? 'RangeError' : undefined });
  };
  worker.onmessageerror = () => on({ failed: 'its worker sent what could not be read' });
  // What was kept goes to the run once it has taken the worker.
  worker.answer = (to) => {
    on = to;
    const kept = early.splice(0);
    queueMicrotask(() => kept.forEach(to));
  };
  const bytes = () => worker.postMessage({ wasm: wasm() });
  worker.loaded = compiled.then((module) => {
    try {
      worker.postMessage({ module });
    } catch {
      bytes();
    }
  }, bytes).then(() => { worker.sent = true; });
  return worker;
}

// The worker the next run takes, ready before it is needed.
let spare = null;

// Makes the next run's worker ready, where none is.
function ready() {
  spare ??= fresh();
}

// The ready worker, for a run; a new one where none is.
function take() {
  const worker = spare ?? fresh();
  spare = null;
  delete document.body.dataset.haslo;
  return worker;
}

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

// The key of what to say of a failure the browser gave.
const blamed = (e) => (unreadable(e) ? 'reread' : outOfMemory(e) ? 'browser-memory' : 'broken');

// Ends a run that failed in the browser: what happened and what to do at the
// top, the browser's own words below it.
function failed(key, why) {
  stop();
  $('result').hidden = true;
  shownRun = null;
  document.body.dataset.failed = why;
  $('why-text').textContent = why;
  $('why').hidden = false;
  ended(() => say(key), true);
}

// Gives the ready worker the file and answers it: where the worker can
// read no file, it is handed the file's first part bytes, and handing is
// told of them first. on tells of each answer, and of a failure in the
// browser as { failed, name }. Gives the worker; throws where none could
// start. The file follows haslo, whichever of the two the worker is sent,
// at once where haslo was sent already.
function begin(file, part, on) {
  const worker = take();
  worker.answer((m) => {
    if (!m.wants) {
      on(m);
      return;
    }
    const size = Math.min(part, file.size);
    on({ handing: size });
    file.slice(0, size).arrayBuffer().then((bytes) => worker.postMessage({ bytes, size: file.size }, [bytes]),
      (e) => on({ failed: e.message, name: e.name }));
  });
  const send = () => worker.postMessage({ file });
  if (worker.sent)
    send();
  else
    worker.loaded.then(send);
  return worker;
}

// Runs haslo on the file in a worker of its own, which ends with the run,
// and ends the run before it. Where the worker can read no file, the page
// hands it the file's first part, and again twice as much while haslo read
// to the end of what it had and the file holds more. The chooser names a
// file the person chose, not the example.
function replay(file, part = firstPart, chosen = true) {
  if (!file)
    return;
  stop();
  const number = ++run.number;
  let handed = null, worker, broken = null;
  const answer = (m) => {
    if (worker !== current || number !== run.number)
      return;
    if (m.handing !== undefined) {
      handed = { bytes: m.handing, size: file.size };
      window.hasloHanded = (window.hasloHanded ?? []).concat(m.handing);
      // This browser's worker can read no file here: the page hands it one.
      if (m.handing < file.size)
        state('running', () => say('handing', isolated(file.name)));
    } else if (m.read !== undefined)
      progress(Math.max(reading.read, m.read), file.size);
    else if (m.more)
      replay(file, file.size <= whole ? file.size : 2 * part, chosen);
    else if (m.loading)
      failed('unloaded', m.failed);
    else if (m.failed)
      failed(blamed({ name: m.name, message: m.failed }), m.failed);
    else {
      stop();
      show(m, file.name, handed && handed.bytes < handed.size ? handed : null);
    }
  };
  // The worker is given the file first, so that haslo runs while the page
  // says so.
  try {
    worker = begin(file, part, answer);
  } catch (e) {
    broken = e;
  }
  $('chosen').replaceChildren(...(chosen ? [isolated(file.name)] : []));
  state('running', () => say('running', isolated(file.name)));
  $('result').hidden = true;
  $('why').hidden = true;
  $('copied').textContent = '';
  shownRun = null;
  window.hasloLast = undefined;
  delete document.body.dataset.failed;
  $('cancel').hidden = false;
  inView();
  progress(0, file.size);
  later = setTimeout(() => {
    $('progress').hidden = false;
    $('progress-label').hidden = false;
  }, patience);
  if (broken) {
    failed('broken', broken.message);
    return;
  }
  current = worker;
}

// The example's first k instructions, as a file.
function exampleFile(k) {
  const lines = $('example-file').textContent.split('\n').slice(0, k);
  return new File([lines.join('\n') + '\n'], say('example-name'), { type: 'text/plain' });
}

// haslo's own report on a file, run apart from the page's run: what it
// wrote and returned, or a failure with the browser's words.
function report(file) {
  return new Promise((done, fail) => {
    const worker = begin(file, file.size, (m) => {
      if (m.handing !== undefined || m.read !== undefined)
        return;
      worker.terminate();
      ready();
      if (m.failed || m.more)
        fail(new Error(m.failed ?? 'haslo read past the file'));
      else
        done(m);
    });
  });
}

// Shows the text after each of the example's instructions, each haslo's own
// report on the example up to that instruction, run one after another the
// first time they are asked for.
async function steps() {
  const table = $('steps').querySelector('table'), rows = table.tBodies[0];
  if (rows.rows.length || $('steps').dataset.state === 'running')
    return;
  $('steps').dataset.state = 'running';
  $('steps-note').dataset.words = 'steps-running';
  speak();
  try {
    const lines = $('example-file').textContent.split('\n');
    const found = [];
    for (let k = 1; k <= lines.length; k++) {
      const r = parts((await report(exampleFile(k))).stdout);
      found.push([lines[k - 1], r ? new TextDecoder().decode(r.text) : '']);
    }
    rows.replaceChildren(...found.map((cells) => {
      const tr = document.createElement('tr');
      cells.forEach((c, i) => { tr.appendChild(document.createElement(i ? 'td' : 'th')).textContent = c; });
      tr.firstChild.scope = 'row';
      return tr;
    }));
    table.hidden = false;
    $('steps-note').dataset.words = 'steps-done';
    $('steps').dataset.state = 'done';
  } catch (e) {
    $('steps-note').removeAttribute('data-words');
    $('steps-note').textContent = say('steps-failed', e.message);
    $('steps').dataset.state = 'failed';
  }
  speak();
}

// Puts every word of the page in its language, and the run's status too.
function speak() {
  document.documentElement.lang = language;
  for (const e of document.querySelectorAll('[data-words]'))
    e.textContent = say(e.dataset.words, document.title.replace(/^haslo /, ''));
  $('language').lang = language === 'en' ? 'pl' : 'en';
  state(document.body.dataset.state, run.status, run.bad);
  progress(reading.read, reading.size);
  runWords();
}

$('language').addEventListener('click', () => {
  language = language === 'en' ? 'pl' : 'en';
  kept?.setItem('haslo-language', language);
  speak();
});
// Cancel takes its button away, so focus goes to the words saying the run
// was cancelled, where they are; the chooser no longer names the file.
$('cancel').addEventListener('click', () => {
  stop();
  run.number++;
  $('chosen').replaceChildren();
  ended(() => say('cancelled'));
  $('status').focus({ preventScroll: true });
});
$('view').addEventListener('click', () => {
  shownRun.letters = !shownRun.letters;
  layOut();
  runWords();
});
// The input is emptied once its file is taken, so that the same file chosen
// again, edited or not, runs again; the page names the file itself (replay).
$('file').addEventListener('change', () => {
  const file = $('file').files[0];
  $('file').value = '';
  replay(file);
});
$('try').addEventListener('click', () => replay(exampleFile(Infinity), firstPart, false));
$('steps').addEventListener('toggle', () => {
  if ($('steps').open)
    steps();
});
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
ready();
