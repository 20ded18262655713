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
    private: 'Your file never leaves this device: the page reads it here and sends it nowhere.',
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
    PRZESUN: 'the first byte of the text that equals the argument\u2019s first byte is advanced by one: A becomes B, and Z becomes A',
    'other-word': 'Any other word',
    other: 'is skipped, with its argument',
    idle: 'No file chosen yet.',
    running: (name) => ['Running the instructions in ', name, '\u2026'],
    handing: 'This browser does not let haslo read files on a page opened from disk, so the page hands it the file, a part at a time.',
    progress: (read, size) => 'haslo has read ' + grouped(read) + ' of ' + grouped(size) + ' ' + (size === 1 ? 'byte' : 'bytes'),
    done: 'Done.',
    warned: 'Done, with a warning: see the notice below.',
    unread: 'haslo could not read the whole file: see the notice below. The report shows what it read.',
    memory: 'haslo ran out of memory: the text is too long for this browser. The program for your system, run in a console, can replay it.',
    failed: (n) => 'haslo ended with exit status ' + n + ': see the notice below.',
    reread: 'The browser could not read the file: choose it again. It may have been changed, moved or deleted since it was chosen, or be a folder.',
    folder: 'That is a folder, not a file: choose a file.',
    'no-commands': 'Done, but haslo found no command in the file: it carries out DOPISZ, ZMIEN, USUN and PRZESUN, each followed by its argument, and skips any other word.',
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
    guessed: (language, name, how) => 'This text is not saved in UTF-8; it looks like ' + language + ' text in ' + name + ', and is ' + how + '.',
    unguessed: (how) => 'This text is not UTF-8, and the page cannot tell its encoding: it is ' + how + '.',
    'shown-so': 'shown so',
    'shown-as': (name) => 'shown here as ' + name + ' reads it',
    'shown-codes': (first) => 'shown here by its bytes\u2019 codes outside printable ASCII, as ' + first,
    cut: (first) => 'haslo works on bytes, and here USUN or ZMIEN cut a letter in half: what is left of it is ' + first + '.',
    stray: (first) => 'It holds bytes that are not UTF-8, as ' + first + ', and fits no language the page knows: the list above shows it as each of the encodings there reads it.',
    'to-utf8': 'haslo copies bytes as they are, so the report is in that encoding too; to get a UTF-8 report, save the instruction file as UTF-8 (in Notepad, the encoding \u201cUTF-8\u201d) and choose it again.',
    'language-polish': 'Polish',
    'language-czech': 'Czech',
    'language-western': 'French, German or Spanish',
    'ansi-windows-1250': 'what Notepad calls ANSI on a Polish or Czech Windows',
    'ansi-windows-1252': 'what Notepad calls ANSI on an English, French, German or Spanish Windows',
    same: (names) => names.join(' and ') + (names.length > 1 ? ' read' : ' reads') + ' it the same',
    'view-as': 'Show the text as',
    'view-windows-1250': 'Windows-1250 (Central European)',
    'view-iso-8859-2': 'ISO-8859-2 (Central European)',
    'view-windows-1252': 'Windows-1252 (Western European)',
    'view-codes': 'The bytes\u2019 codes',
    'name-codes': (first) => 'The file\u2019s name holds characters that would turn it round or hide in it, which the page shows by their bytes\u2019 codes, as ' + first + '.',
    held: (n, all) => 'The page handed haslo the file\u2019s first ' + n + ' of ' + all + ' bytes, and that was enough: haslo read no further, as its 2000 instructions end within them.',
    bom: (alone) => 'The file starts with a byte-order mark, an invisible mark some editors put at the start of a UTF-8 file. haslo reads it ' +
      (alone ? 'as a word of its own, so every word after it is paired with the wrong one. ' : 'as part of the first word, so the first instruction is lost. ') +
      'Save the file as UTF-8 without a byte-order mark (in Notepad, the encoding \u201cUTF-8\u201d, not \u201cUTF-8 with BOM\u201d), and choose it again.',
    wide: (form) => 'The file is saved as ' + form + ', in which every letter takes ' + (form === 'UTF-16' ? 'two or four bytes' : 'four bytes') +
      ', so haslo finds none of its commands. Save it as UTF-8 (in Notepad, the encoding \u201cUTF-8\u201d), and choose it again.',
    save: 'Save the report',
    'save-name': (name, forbidden, dot) => 'The report is saved as ' + name + ', since ' +
      [forbidden && 'a file\u2019s name cannot hold \\ / : * ? " < > |', dot && 'a file whose name starts with a dot is hidden'].filter(Boolean).join(', and ') + '.',
    'report-file': '-report.txt',
    copy: 'Copy the text',
    copying: 'Copying the text\u2026',
    copied: (n) => 'The text was copied: ' + counted(n, { one: 'character', other: 'characters' }) + '.',
    'copied-as': (n, name) => 'The text was copied as the letters ' + name + ' reads: ' + counted(n, { one: 'character', other: 'characters' }) + '. Save the report to keep its bytes.',
    'not-copied': (why) => 'The text could not be copied: ' + why,
    codes: 'Copy is not offered for the bytes\u2019 codes: show the text in an encoding to copy its letters, or save the report to keep its bytes exactly.',
    nul: 'Copy is not offered: this text holds a NUL byte, which a clipboard does not keep. Save the report to keep it exactly.',
    empty: 'The text is empty: there is nothing to copy.',
    'no-clipboard': 'Copy is not offered: this browser gives the page no clipboard. Save the report to keep the text.',
    exact: 'haslo\u2019s exact output',
    exit: 'Exit status',
    stdout: 'Standard output',
    head: (head) => head + ' and then the text',
    nothing: 'nothing',
    stderr: 'Standard error',
    licence: (version) => 'haslo ' + version + ': its licence, and what it is built from',
    'licence-text': 'Licence',
    'notices-text': 'Notices',
    'haslo-said': 'In haslo\u2019s own words:',
  },
  pl: {
    language: 'English',
    intro: 'Program haslo wykonuje po kolei instrukcje edycji tekstu z pliku (DOPISZ, ZMIEN, USUN, PRZESUN) i pokazuje tekst, który z nich powstaje.',
    private: 'Plik nie opuszcza Twojego urządzenia: strona odczytuje go lokalnie i nigdzie nie wysyła.',
    choose: 'Wybierz plik z instrukcjami albo przeciągnij go tutaj',
    pick: 'Wybierz plik\u2026',
    example: 'Plik z instrukcjami to słowa oddzielone spacjami lub końcami wierszy, czytane parami: polecenie i jego argument. Te siedem instrukcji daje tekst BD.',
    'example-title': 'Przykładowy plik z instrukcjami',
    'example-name': 'przykład.txt',
    try: 'Uruchom ten przykład',
    'show-steps': 'Pokaż tekst po każdej instrukcji',
    'steps-running': 'Program haslo działa na przykładzie, za każdym razem o jedną instrukcję dłuższym\u2026',
    'steps-done': 'Każdy tekst to raport programu haslo uruchomionego na przykładzie do tej instrukcji włącznie.',
    'steps-failed': (why) => 'Nie udało się wykonać kroków: ' + why,
    'step-instruction': 'Instrukcja',
    'step-text': 'Tekst po nim',
    commands: 'Polecenia',
    DOPISZ: 'dopisuje argument na końcu tekstu',
    ZMIEN: 'zastępuje ostatni bajt tekstu argumentem (pusty tekst: dopisuje)',
    USUN: 'usuwa ostatni bajt tekstu; argument jest wymagany, ale pomijany',
    PRZESUN: 'pierwszy w tekście bajt równy pierwszemu bajtowi argumentu zamienia na następny (A\u2192B, \u2026, Z\u2192A)',
    'other-word': 'Każde inne słowo',
    other: 'jest pomijane razem ze swoim argumentem',
    idle: 'Nie wybrano jeszcze pliku.',
    running: (name) => ['Trwa przetwarzanie pliku ', name, '\u2026'],
    handing: 'Ta przeglądarka nie pozwala programowi haslo czytać plików na stronie otwartej z dysku, więc strona przekazuje mu plik częściami.',
    progress: (read, size) => 'Program haslo przeczytał ' + grouped(read) + ' z ' + grouped(size) + ' ' + (size === 1 ? 'bajta' : 'bajtów'),
    done: 'Gotowe.',
    warned: 'Gotowe, ale z ostrzeżeniem \u2014 zobacz komunikat poniżej.',
    unread: 'Program haslo nie mógł przeczytać całego pliku: zobacz komunikat poniżej. Raport pokazuje to, co przeczytał.',
    memory: 'Programowi haslo zabrakło pamięci: tekst jest za długi dla tej przeglądarki. Poradzi sobie z nim wersja programu na Twój system (uruchamiana w konsoli).',
    failed: (n) => 'Program haslo zakończył działanie z kodem wyjścia ' + n + ': zobacz komunikat poniżej.',
    reread: 'Przeglądarka nie mogła przeczytać pliku: wybierz go ponownie. Mógł zostać zmieniony, przeniesiony lub usunięty po wybraniu albo jest folderem.',
    folder: 'To jest folder, a nie plik: wybierz plik.',
    'no-commands': 'Gotowe, ale program haslo nie znalazł w pliku żadnego polecenia: wykonuje DOPISZ, ZMIEN, USUN i PRZESUN, każde z argumentem, a inne słowa pomija.',
    unloaded: 'Nie udało się wczytać programu haslo: odśwież stronę albo pobierz ją ponownie.',
    'browser-memory': 'Przeglądarce zabrakło pamięci na ten plik. Poradzi sobie z nim wersja programu na Twój system (uruchamiana w konsoli).',
    broken: 'Przeglądarka nie zdołała uruchomić programu: spróbuj ponownie albo odśwież stronę.',
    cancelled: 'Przetwarzanie przerwane.',
    why: 'Komunikat przeglądarki',
    cancel: 'Przerwij',
    report: 'Raport dla pliku',
    length: 'Długość',
    bytes: (b, c) => counted(b, { one: 'bajt', few: 'bajty', many: 'bajtów', other: 'bajta' }) +
      (c === null ? '' : ' (' + counted(c, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + ')'),
    'no-report': 'brak raportu',
    text: 'Tekst',
    shown: (n, all) => 'Pokazano pierwszych ' + n + ' z ' + all + ' bajtów; całość zawiera zapisany raport.',
    control: (first) => 'Bajty sterujące i znaki specjalne, np. zmieniające kierunek tekstu lub niewidoczne, są pokazane jako kody, np. ' + first + '.',
    guessed: (language, name, how) => 'Ten tekst nie jest zapisany w UTF-8; wygląda na ' + language + ' tekst w kodowaniu ' + name + ' i jest ' + how + '.',
    unguessed: (how) => 'Ten tekst nie jest zapisany w UTF-8, a strona nie rozpoznaje jego kodowania: jest ' + how + '.',
    'shown-so': 'tak pokazany',
    'shown-as': (name) => 'tu pokazany tak, jak odczytuje go ' + name,
    'shown-codes': (first) => 'tu pokazany jako kody bajtów spoza drukowalnego ASCII, np. ' + first,
    cut: (first) => 'Program haslo działa na bajtach, a USUN lub ZMIEN przecięły tu literę na pół: zostało z niej ' + first + '.',
    stray: (first) => 'Zawiera bajty spoza UTF-8, np. ' + first + ', i nie pasuje do żadnego języka znanego stronie: lista powyżej pokazuje go tak, jak odczytuje go każde z podanych tam kodowań.',
    'to-utf8': 'Program haslo przepisuje bajty bez zmian, więc raport też jest w tym kodowaniu; aby otrzymać raport w UTF-8, zapisz plik z instrukcjami jako UTF-8 (w Notatniku kodowanie \u201eUTF-8\u201d) i wybierz go ponownie.',
    'language-polish': 'polski',
    'language-czech': 'czeski',
    'language-western': 'francuski, niemiecki lub hiszpański',
    'ansi-windows-1250': 'w Notatniku na polskim lub czeskim Windowsie: ANSI',
    'ansi-windows-1252': 'w Notatniku na angielskim, francuskim, niemieckim lub hiszpańskim Windowsie: ANSI',
    same: (names) => 'w ' + names.join(' i ') + ' wygląda tak samo',
    'view-as': 'Pokaż tekst jako',
    'view-windows-1250': 'Windows-1250 (środkowoeuropejskie)',
    'view-iso-8859-2': 'ISO-8859-2 (środkowoeuropejskie)',
    'view-windows-1252': 'Windows-1252 (zachodnioeuropejskie)',
    'view-codes': 'Kody bajtów',
    'name-codes': (first) => 'Nazwa pliku zawiera znaki specjalne, np. zmieniające kierunek tekstu lub niewidoczne, które strona pokazuje jako kody bajtów, np. ' + first + '.',
    held: (n, all) => 'Strona przekazała programowi haslo pierwsze ' + n + ' z ' + all + ' bajtów pliku i to wystarczyło, bo wszystkie 2000 czytanych instrukcji mieści się w tej części.',
    bom: (alone) => 'Plik zaczyna się od znacznika kolejności bajtów (BOM), niewidocznego znaku, który niektóre edytory wstawiają na początku pliku UTF-8. Program haslo czyta go ' +
      (alone ? 'jako osobne słowo, więc wszystkie dalsze słowa łączą się w złe pary. ' : 'jako część pierwszego słowa, więc pierwsza instrukcja przepada. ') +
      'Zapisz plik jako UTF-8 bez BOM (w Notatniku kodowanie \u201eUTF-8\u201d, a nie \u201eUTF-8 z BOM\u201d) i wybierz go ponownie.',
    wide: (form) => 'Plik jest zapisany jako ' + form + ', w którym każda litera zajmuje ' + (form === 'UTF-16' ? 'dwa lub cztery bajty' : 'cztery bajty') +
      ', więc program haslo nie rozpoznaje żadnego polecenia. Zapisz go jako UTF-8 (w Notatniku kodowanie \u201eUTF-8\u201d) i wybierz ponownie.',
    save: 'Zapisz raport',
    'save-name': (name, forbidden, dot) => 'Raport zostanie zapisany jako ' + name + ': ' +
      [forbidden && 'nazwa pliku nie może zawierać znaków \\ / : * ? " < > |', dot && 'plik o nazwie zaczynającej się od kropki byłby ukryty'].filter(Boolean).join(', a ') + '.',
    'report-file': '-raport.txt',
    copy: 'Skopiuj tekst',
    copying: 'Kopiowanie tekstu\u2026',
    copied: (n) => 'Skopiowano tekst: ' + counted(n, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + '.',
    'copied-as': (n, name) => 'Skopiowano tekst jako litery kodowania ' + name + ': ' + counted(n, { one: 'znak', few: 'znaki', many: 'znaków', other: 'znaku' }) + '. Jego bajty zachowa \u201eZapisz raport\u201d.',
    'not-copied': (why) => 'Nie udało się skopiować tekstu: ' + why,
    codes: 'Kopiowanie kodów bajtów jest niedostępne: pokaż tekst w jednym z kodowań, aby skopiować jego litery, albo zapisz raport, który zachowa bajty bez zmian.',
    nul: 'Kopiowanie niedostępne: tekst zawiera bajt NUL, którego schowek nie zachowa. \u201eZapisz raport\u201d zachowa go bez zmian.',
    empty: 'Tekst jest pusty: nie ma czego kopiować.',
    'no-clipboard': 'Kopiowanie niedostępne: ta przeglądarka nie daje stronie dostępu do schowka. \u201eZapisz raport\u201d zachowa tekst.',
    exact: 'Co dokładnie wypisał program haslo',
    exit: 'Kod wyjścia',
    stdout: 'Standardowe wyjście',
    head: (head) => head + ', a potem tekst',
    nothing: 'nic',
    stderr: 'Standardowe wyjście błędów',
    licence: (version) => 'Program haslo ' + version + ': licencja i użyte składniki',
    'licence-text': 'Licencja',
    'notices-text': 'Informacje o składnikach',
    'haslo-said': 'Komunikat programu (po angielsku):',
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

// The codes of a run of bytes.
const codes = (bytes) => Array.from(bytes, code).join('');

// The code point of the sequence sequence() last found.
let point = 0;

// How many bytes long a UTF-8 sequence that byte b leads is; 0 where b
// leads none (ASCII, a continuation byte, or a byte no UTF-8 holds).
const lead = (b) => (b >= 0xc2 && b <= 0xdf ? 2 : b >= 0xe0 && b <= 0xef ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0);

// The length of the UTF-8 sequence that starts at bytes[i], with its code
// point in point; 0 where none does: a stray or missing continuation byte, an
// overlong form, a surrogate, or past U+10FFFF.
function sequence(bytes, i) {
  const b = bytes[i];
  if (b < 0x80) {
    point = b;
    return 1;
  }
  const n = lead(b);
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
  (k % 2 ? codes(new TextEncoder().encode(piece)) : piece));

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

// How the text stands as UTF-8: how many characters it holds, where all of
// it is UTF-8; whether it holds a NUL, which a clipboard does not keep; and
// where it is not UTF-8, whether it is UTF-8 but for letters cut short (it
// holds a whole letter of two bytes or more, and every byte that is not
// UTF-8 starts a letter whose end is missing), with the codes of the first
// letter cut short, and of the first piece that is not UTF-8, cut or stray.
function characters(text) {
  if (ascii(text))
    return { count: text.length, utf8: true, nul: text.indexOf(0) !== -1 };
  let count = 0, nul = false, whole = false, stray = false, cut = null, off = null;
  for (let i = 0; i < text.length; count++) {
    const n = sequence(text, i);
    if (n) {
      nul ||= point === 0;
      whole ||= n > 1;
      i += n;
      continue;
    }
    // Only the first of each is spelt out: a long text may hold millions.
    const k = short(text, i);
    if (off === null || (k && cut === null)) {
      const piece = codes(text.subarray(i, i + (k || 1)));
      off ??= piece;
      if (k)
        cut ??= piece;
    }
    stray ||= !k;
    i += k || 1;
  }
  const utf8 = !off;
  return { count, utf8, nul, cutShort: whole && !stray, cut, off };
}

// How many bytes long the letter cut short that starts at bytes[i] is: a
// leading byte followed by fewer continuation bytes than it needs, and no
// more. 0 where none starts there.
function short(bytes, i) {
  const needs = lead(bytes[i]);
  let k = 1;
  while (k < needs && i + k < bytes.length && (bytes[i + k] & 0xc0) === 0x80)
    k++;
  return needs && k < needs ? k : 0;
}

// ---- What a text that is not UTF-8 may be ------------------------------------

// The older encodings a text that is not UTF-8 is likeliest to be in, in
// which the person may read it: Central European, in two forms, and
// Western European.
const encodings = ['windows-1250', 'iso-8859-2', 'windows-1252'];

// Each encoding's name, which no language translates.
const encodingName = { 'windows-1250': 'Windows-1250', 'iso-8859-2': 'ISO-8859-2', 'windows-1252': 'Windows-1252' };

// Each encoding's character for each byte. A byte that no text in it holds
// (one it leaves undefined, or a C1 control) is a C1 control.
const charsIn = Object.fromEntries(encodings.map((e) => {
  const decoder = new TextDecoder(e);
  return [e, Array.from({ length: 256 }, (_, b) => decoder.decode(Uint8Array.of(b)))];
}));

// The languages the page tells a text in, each with the encodings it is
// written in and its letters above ASCII. Western European comes first: its
// letters ê, ñ, æ, œ are the bytes of Polish ę, ń, ć, ś in Windows-1250, and
// a text that either reads equally well in is taken for it.
const languages = [
  { name: 'western', in: ['windows-1252'], letters: 'àáâäæçèéêëíîïñóôöœùúûüÿß' },
  { name: 'polish', in: ['windows-1250', 'iso-8859-2'], letters: 'ąćęłńóśźż' },
  { name: 'czech', in: ['windows-1250', 'iso-8859-2'], letters: 'áčďéěíňóřšťúůýž' },
];

// The signs above ASCII that a text in any of those languages may hold;
// they count for none of them.
const signs = '\u00a0«»„“”‘’–—¿¡°';

// How many times each byte is in the text.
function tally(text) {
  const counts = new Float64Array(256);
  for (const b of text)
    counts[b]++;
  return counts;
}

// The page's guess at a text's language and encoding, from how many times
// each byte is in it: of the readings in which every byte above ASCII is a
// letter of the language or a sign, the one with the most letters; null
// where none has one. Gives too the other encodings that read it the same.
function guess(counts) {
  let best = null;
  for (const language of languages)
    for (const encoding of language.in) {
      let letters = 0;
      for (let b = 0x80; b < 0x100 && letters >= 0; b++) {
        const c = charsIn[encoding][b].toLowerCase();
        if (counts[b])
          letters = language.letters.includes(c) ? letters + counts[b] : signs.includes(c) ? letters : -1;
      }
      if (letters > (best?.letters ?? 0))
        best = { language: language.name, encoding, letters };
    }
  if (best)
    best.same = encodings.filter((e) => e !== best.encoding &&
      counts.every((n, b) => !n || charsIn[e][b] === charsIn[best.encoding][b]));
  return best;
}

// The most characters of the text laid out, since laying out costs by the
// character (a code counts as its four), and the most runs of bytes shown by
// their code, each an element: past either, the text is not laid out.
const most = 1 << 20;
const marks = 4096;

// How many bytes of the text each block holds, at least.
const block = 1 << 16;

// A block of the text, starting a line.
function newBlock(all) {
  const part = all.appendChild(document.createElement('div'));
  part.className = 'block';
  return part;
}

// How many bytes the character a layout last looked at takes.
let span = 1;

// A text laid out, as far as the bounds take it: its letters as letters,
// each run of bytes shown by their code as one marked element of their
// codes. It comes in blocks of 64 KiB or so, each starting a line: a
// browser lays out a long text slowly (WebKit took over a second for a MiB
// of it), and the style lets it leave a block that is out of sight unlaid
// until it is scrolled to. next(i) gives what the character at text[i]
// costs as a letter, 0 where it shows by its code, and leaves in span how
// many bytes it takes; decoder makes the letters. Gives the blocks, how
// many of the text's bytes they show, and the first character shown by its
// code, as its codes.
function laidOutBy(text, next, decoder) {
  const all = document.createDocumentFragment();
  let room = most, left = marks, i = 0, part = null, end = 0, first = null;
  while (i < text.length && room > 0) {
    if (i >= end) {
      part = newBlock(all);
      end = i + block;
    }
    // A run of letters, up to the block's end; printable ASCII, a letter
    // in every reading, is passed at once.
    const from = i;
    for (let cost; i < end && i < text.length && room > 0;) {
      const b = text[i];
      if (b >= 0x20 && b < 0x7f) {
        i++;
        room--;
      } else if ((cost = next(i)) > 0) {
        i += span;
        room -= cost;
      } else
        break;
    }
    if (i > from)
      part.append(decoder.decode(text.subarray(from, i)));
    // A run of bytes shown by their code.
    const at = i;
    for (; i < text.length && room >= 4 && next(i) === 0; i += span)
      room -= 4 * span;
    if (i > at) {
      if (left-- === 0) {
        i = at;
        break;
      }
      first ??= codes(text.subarray(at, at + (next(at), span)));
      const mark = part.appendChild(document.createElement('span'));
      mark.className = 'byte';
      mark.textContent = codes(text.subarray(at, i));
    } else if (i === from)
      break;
  }
  return { blocks: all, shown: i, first };
}

// A text that is all UTF-8, laid out: its control and format characters by
// their bytes' codes, and the rest as letters. A letter beyond U+FFFF costs
// two, as it takes two of the string's units.
function laidOut(text) {
  return laidOutBy(text, (i) => {
    span = sequence(text, i) || 1;
    return control(point) ? 0 : point > 0xffff ? 2 : 1;
  }, new TextDecoder());
}

// Which bytes show by their code in each reading of a text that is not
// UTF-8: in an encoding, its control and format characters (and the bytes
// it holds no character for); in the codes, all but printable ASCII.
const byCode = Object.fromEntries([
  ...encodings.map((e) => [e, Uint8Array.from(charsIn[e], (c) => control(c.codePointAt(0)))]),
  ['codes', Uint8Array.from({ length: 256 }, (_, b) => b < 0x20 || b > 0x7e)],
]);

// A text that is not UTF-8, laid out in a reading: an encoding, a byte a
// character, or the codes, in which printable ASCII alone shows as letters.
function laidOutIn(text, reading) {
  const shows = byCode[reading];
  return laidOutBy(text, (i) => {
    span = 1;
    return shows[text[i]] ? 0 : 1;
  }, new TextDecoder(reading === 'codes' ? 'ascii' : reading));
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
// A run that found no command word in the file, where the page looked for
// them, says so.
function outcome(last, report, commands) {
  if (last.status === 0)
    return last.stderr.length ? 'warned' : commands?.size === 0 ? 'no-commands' : 'done';
  if (!report)
    return 'memory';
  return last.status === 1 ? 'unread' : 'failed';
}

// The command words haslo recognises.
const commandWords = ['DOPISZ', 'ZMIEN', 'USUN', 'PRZESUN'];

// How much of the file the page reads at a time when it looks for them.
const scanned = 8 << 20;

// The command words among the file's first 2000 instructions, as haslo
// reads them: words split by whitespace, taken in pairs, the first of each
// pair its command. The page reads the file again for them, in parts, and
// only where it needs them: for a text that is empty, or not UTF-8. A file
// of no bytes is read whole, which fails where it is a folder (WebKit's
// reads of a part of one give no bytes).
async function commandsIn(file) {
  const found = new Set();
  if (file.size === 0)
    await file.arrayBuffer();
  let words = 0, word = '', inWord = false;
  const ended = () => {
    if (words % 2 === 0 && commandWords.includes(word))
      found.add(word);
    words++;
    word = '';
    inWord = false;
  };
  for (let at = 0; at < file.size && words < 2 * 2000; at += scanned) {
    const bytes = new Uint8Array(await file.slice(at, at + scanned).arrayBuffer());
    for (let i = 0; i < bytes.length && words < 2 * 2000; i++) {
      const b = bytes[i];
      if (b === 0x20 || (b >= 0x09 && b <= 0x0d)) {
        if (inWord)
          ended();
      } else {
        inWord = true;
        if (word.length < 8)
          word += String.fromCharCode(b);
      }
    }
  }
  if (inWord)
    ended();
  return found;
}

// Whether the page needs the file's command words to tell of a run's text,
// its report and how the text stands as UTF-8 (told): an empty text may
// come of a file in which haslo found no command, and a letter cut short
// may be USUN's or ZMIEN's doing.
const needsCommands = (last, report, told) => last.status === 0 && report !== null && (report.text.length === 0 || !told.utf8);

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
    const li = document.createElement('li'), label = li.appendChild(document.createElement('span'));
    label.dataset.words = 'haslo-said';
    label.className = 'label';
    label.textContent = say('haslo-said');
    const said = li.appendChild(document.createElement('span'));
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

// Lays out the text shown, in the view the person chose: UTF-8, where it
// is all UTF-8; else an encoding, or the bytes' codes.
function layOut() {
  const { text, view } = shownRun;
  const laid = view === 'utf-8' ? laidOut(text) : laidOutIn(text, view);
  Object.assign(shownRun, { shown: laid.shown, first: laid.first });
  $('text').replaceChildren(laid.blocks);
}

// The text of a run's report, empty where there is none.
const textOf = (report) => (report ? report.text : new Uint8Array(0));

// Shows a run's outcome; commands are the command words haslo found in the
// file, where the page looked for them (see commandsIn), and told is how
// its text stands as UTF-8, where that is known already.
function show(last, fileName, handed, commands, told = characters(textOf(parts(last.stdout)))) {
  window.hasloLast = last;
  const report = parts(last.stdout), text = textOf(report);
  const guessed = told.utf8 || told.cutShort ? null : guess(tally(text));
  const view = told.utf8 ? 'utf-8' : guessed?.encoding ?? 'codes';
  const number = run.number;
  shownRun = { last, fileName, handed, report, text, ...told, guessed, view, commands, number };
  layOut();
  $('view').value = view;
  $('view-row').hidden = told.utf8;
  $('name').replaceChildren(isolated(fileName));
  $('exit').textContent = String(last.status);
  $('errors').textContent = new TextDecoder().decode(last.stderr);
  $('errors').hidden = last.stderr.length === 0;
  $('no-errors').hidden = last.stderr.length !== 0;
  notices(last.stderr, fileName);
  $('save').onclick = () => save(last.stdout, fileName);
  $('copy').onclick = () => copy(number);
  $('copied').textContent = '';
  $('save').hidden = last.stdout.length === 0;
  $('result').hidden = false;
  runWords();
  const end = outcome(last, report, commands);
  ended(() => say(end, String(last.status)), !['done', 'warned', 'no-commands'].includes(end));
}

// Why Copy is not offered for the text shown, if it is not: Copy gives the
// text's letters back only where the page has a clipboard (it is a secure
// context), the text is not empty, is shown as letters, and holds no NUL.
function withheld() {
  const { report, text, view, nul } = shownRun;
  if (!report)
    return 'no-report';
  if (text.length === 0)
    return 'empty';
  if (view === 'codes')
    return 'codes';
  if (nul)
    return 'nul';
  return navigator.clipboard?.writeText ? null : 'no-clipboard';
}

// An encoding's name as the page names what it guessed, with what Notepad
// calls it, and the other encodings that read the text the same.
function named(guessed) {
  const also = [words[language]['ansi-' + guessed.encoding], guessed.same.length && say('same', guessed.same.map((e) => encodingName[e]))];
  const extra = also.filter(Boolean).join('; ');
  return encodingName[guessed.encoding] + (extra ? ' (' + extra + ')' : '');
}

// What the note above the text says of it: how much of it is shown; for a
// text that is not UTF-8, what the page makes of it and how it is shown;
// and why bytes show by their code, naming USUN or ZMIEN only where the
// file holds one of them.
function textNote() {
  const { text, utf8, shown, first, guessed, view, cut, off, commands } = shownRun;
  const notes = [shown < text.length ? say('shown', grouped(shown), grouped(text.length)) : ''];
  if (!utf8) {
    const how = view === 'codes' ? say('shown-codes', first) : view === guessed?.encoding ? say('shown-so') : say('shown-as', encodingName[view]);
    notes.push(guessed ? say('guessed', say('language-' + guessed.language), named(guessed), how) : say('unguessed', how));
    if (cut && (commands?.has('USUN') || commands?.has('ZMIEN')))
      notes.push(say('cut', cut));
    else if (!guessed)
      notes.push(say('stray', off));
    if (guessed)
      notes.push(say('to-utf8'));
  }
  if (view !== 'codes' && first)
    notes.push(say('control', first));
  return notes.filter(Boolean).join(' ');
}

// The first character of a file's name that the page shows by its code,
// as its bytes' codes; null where there is none.
function codedIn(fileName) {
  const c = /[\p{Cc}\p{Cf}]/u.exec(fileName);
  return c ? codes(new TextEncoder().encode(c[0])) : null;
}

// The words of the run shown, in the page's language.
function runWords() {
  if (!shownRun)
    return;
  const { last, fileName, handed, report, text, count, utf8 } = shownRun;
  $('length').textContent = report ? say('bytes', text.length, utf8 && count !== text.length ? count : null) : say('no-report');
  $('text-note').textContent = textNote();
  const coded = codedIn(fileName);
  $('name-note').hidden = !coded;
  $('name-note').textContent = coded ? say('name-codes', coded) : '';
  $('held').hidden = !handed;
  if (handed)
    $('held').textContent = say('held', grouped(handed.bytes), grouped(handed.size));
  for (const p of document.querySelectorAll('#notices .remedy'))
    p.textContent = say(...JSON.parse(p.dataset.remedy));
  $('stdout').textContent = report ? say('head', JSON.stringify(report.head).slice(1, -1)) : last.stdout.length ? '' : say('nothing');
  const why = withheld();
  $('copy').hidden = !!why;
  $('copy-note').hidden = !why || why === 'no-report';
  $('copy-note').textContent = why && why !== 'no-report' ? say(why) : '';
  const saved = reportName(fileName);
  $('save-note').hidden = saved.plain;
  $('save-note').textContent = saved.plain ? '' : say('save-name', saved.name, saved.forbidden, saved.dot);
}

// The name the report is saved under: the file's name as the page shows it
// (a character that would turn it round or hide in it by its bytes' codes),
// without its extension, then "-report.txt" in the page's language. A
// character a file's name cannot hold on some system becomes "_" (forbidden
// tells whether one did), and a leading dot, which hides a file, goes (dot
// tells whether one did); plain tells whether neither was needed.
function reportName(fileName) {
  const shown = pieces(fileName).join('');
  const seen = shown.replace(/^\.+/, ''), stem = seen.replace(/(.)\.[^.]*$/, '$1');
  const sound = stem.replace(/[\\/:*?"<>|]/g, '_');
  const forbidden = sound !== stem, dot = seen !== shown;
  return { name: (sound || 'haslo') + say('report-file'), forbidden, dot, plain: !forbidden && !dot };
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

// Copies the text of the run shown to the clipboard as the letters it is
// shown as, UTF-8's or an encoding's, saying beside the button that it is
// at it and then what it did, if the run it was asked for is still the one
// shown.
async function copy(number) {
  const { text, view, count } = shownRun;
  const tell = (said) => {
    if (number === run.number && shownRun?.number === number)
      $('copied').textContent = said;
  };
  tell(say('copying'));
  await painted();
  try {
    await navigator.clipboard.writeText(new TextDecoder(view).decode(text));
    tell(view === 'utf-8' ? say('copied', count) : say('copied-as', text.length, encodingName[view]));
  } catch (e) {
    tell(say('not-copied', e.message));
  }
}

// ---- Running haslo ---------------------------------------------------------

// The worker of the run going on, if one is: only its answer is shown.
let current = null;

// How long a run goes before the page shows how far haslo has read, in ms.
const patience = 500;

// How long a run goes before the page says it is running, in ms: one that
// ends sooner, as the sample's does, is drawn once, ended, with no flash of
// "Running" before it; drawing it running as well took WebKit 5 ms of a run
// of 18, and Chromium, under a quarter of a core, about half its run.
const soon = 100;

// What the run going on says as it starts, until it is said.
let starting = null;

// Says at once what the run going on says as it starts, if it has not yet.
function started() {
  const said = starting;
  starting = null;
  clearTimeout(said?.timer);
  said?.say();
}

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
  clearTimeout(starting?.timer);
  starting = null;
  for (const id of ['cancel', 'progress', 'progress-label', 'handing'])
    $(id).hidden = true;
  ready();
}

// haslo's worker, whose script the page carries (see worker.js), started
// from a Blob, which runs under the page's own policy and from any page,
// one opened from disk among them.
const workerScript = URL.createObjectURL(new Blob([$('haslo-worker').textContent], { type: 'text/javascript' }));

// haslo's WebAssembly, which the page carries as base64, decoded by the
// browser's own decoder where it has one (an older browser has atob's
// letters): atob's letters took Chromium 10 ms, and a quarter of a core
// 100 ms, of the page's load.
function wasm() {
  const text = $('haslo-wasm').textContent.trim();
  return Uint8Array.fromBase64?.(text) ?? Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
}

// haslo's WebAssembly compiled, once for the page, as the first worker
// starts: each run's worker gets the module and makes its own instance of
// it.
let compiled = null;
const module = () => (compiled ??= new Promise((done) => done(WebAssembly.compile(wasm()))));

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
    workersRead = event.data.reads;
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
  worker.loaded = module().then((compiled) => {
    try {
      worker.postMessage({ module: compiled });
    } catch {
      bytes();
    }
  }, bytes).then(() => { worker.sent = true; });
  return worker;
}

// The worker the next run takes, ready before it is needed.
let spare = null;

// Whether the page's workers can read a file, as the last to be ready said:
// in WebKit, on a page opened from disk, they cannot.
let workersRead = null;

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
// then, where haslo read to the end of what it was handed, second bytes of
// it, or the whole file where that is at most second bytes; then the whole
// file. Each try runs haslo from the start, so no file takes more than
// three, and only one that needs more than 4 MiB for its 2000 instructions
// is held whole.
const firstPart = 4 << 20;
const second = 256 << 20;

// How much of the file the try after one of part bytes hands over.
const nextPart = (part, size) => (size <= second || part >= second ? size : second);

// Whether an error the browser gave was its memory running out.
const outOfMemory = (e) => e?.name === 'RangeError' || /memory|allocat|size exceeds/i.test(e?.message ?? '');

// Whether an error the browser gave was its refusing to read the file:
// Firefox's worker, for a file deleted since it was chosen, says the read
// was aborted, or names the file's error (NS_ERROR_FILE_NOT_FOUND).
const unreadable = (e) => ['NotReadableError', 'NotFoundError', 'NotAllowedError', 'AbortError'].includes(e?.name) ||
  /NS_ERROR_FILE/.test(e?.message ?? '');

// The key of what to say of a failure the browser gave.
const blamed = (e) => (unreadable(e) ? 'reread' : outOfMemory(e) ? 'browser-memory' : 'broken');

// Ends a run that failed in the browser: what happened and what to do at the
// top, the browser's own words below it.
function failed(key, why) {
  started();
  stop();
  $('result').hidden = true;
  shownRun = null;
  document.body.dataset.failed = why;
  $('why-text').textContent = why;
  $('why').hidden = !why;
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
  const hand = () => {
    const size = Math.min(part, file.size);
    on({ handing: size });
    file.slice(0, size).arrayBuffer().then((bytes) => worker.postMessage({ bytes, size: file.size }, [bytes]),
      (e) => on({ failed: e.message, name: e.name }));
  };
  worker.answer((m) => (m.wants ? hand() : on(m)));
  // Where workers said they can read no file, the worker is handed the
  // bytes at once, once the run has taken it: posting WebKit's worker a
  // File that it then could not read took 7 ms of a run of 20.
  const send = () => (workersRead === false ? queueMicrotask(hand) : worker.postMessage({ file }));
  if (worker.sent)
    send();
  else
    worker.loaded.then(send);
  return worker;
}

// Runs haslo on the file in a worker of its own, which ends with the run,
// and ends the run before it. Where the worker can read no file, the page
// hands it the file's first part, and more (nextPart) while haslo read to
// the end of what it had and the file holds more; such a try goes on from
// the one before it, its bar where that left it. The chooser names a file
// the person chose, not the example.
function replay(file, part = firstPart, chosen = true, before = null) {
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
      $('handing').hidden = m.handing === file.size && !before;
    } else if (m.read !== undefined)
      progress(Math.max(reading.read, m.read), file.size);
    else if (m.more)
      replay(file, nextPart(part, file.size), chosen, { read: reading.read, bar: !$('progress').hidden, said: !starting });
    else if (m.loading)
      failed('unloaded', m.failed);
    else if (m.failed)
      failed(blamed({ name: m.name, message: m.failed }), m.failed);
    else {
      started();
      stop();
      const report = parts(m.stdout), told = characters(textOf(report));
      const shown = (commands) => {
        if (number === run.number)
          show(m, file.name, handed && handed.bytes < handed.size ? handed : null, commands, told);
      };
      const unread = (e) => {
        if (number === run.number && file.size === 0)
          failed('folder', e.message);
        else
          shown(null);
      };
      if (needsCommands(m, report, told))
        commandsIn(file).then(shown, unread);
      else
        shown(null);
    }
  };
  // The worker is given the file first, so that haslo runs while the page
  // says so.
  try {
    worker = begin(file, part, answer);
  } catch (e) {
    broken = e;
  }
  document.body.dataset.state = 'running';
  window.hasloLast = undefined;
  delete document.body.dataset.failed;
  const begun = () => {
    $('chosen').replaceChildren(...(chosen ? [isolated(file.name)] : []));
    state('running', () => say('running', isolated(file.name)));
    $('result').hidden = true;
    $('why').hidden = true;
    $('copied').textContent = '';
    shownRun = null;
    $('cancel').hidden = false;
  };
  // A try that goes on from another that was said is said at once.
  if (before?.said)
    begun();
  else
    starting = { say: begun, timer: setTimeout(() => {
      started();
      inView();
    }, soon) };
  progress(before?.read ?? 0, file.size);
  $('handing').hidden = !before;
  const bar = () => {
    $('progress').hidden = false;
    $('progress-label').hidden = false;
  };
  if (before?.bar)
    bar();
  else
    later = setTimeout(bar, patience);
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
  for (const e of document.querySelectorAll('[data-label]'))
    e.setAttribute('aria-label', say(e.dataset.label));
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
$('view').addEventListener('change', () => {
  shownRun.view = $('view').value;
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
// A folder dropped is told as one at once.
document.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.items?.[0]?.webkitGetAsEntry?.()?.isDirectory) {
    stop();
    run.number++;
    failed('folder', '');
  } else
    replay(e.dataTransfer.files[0]);
});
ready();
speak();
