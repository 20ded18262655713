// The page: takes an instruction file (chosen or dropped), runs haslo on it
// in a fresh worker, and shows what haslo wrote and returned. The page is
// one file (see pack.mjs), which carries haslo and its worker. For tests,
// document.body.dataset.state is "running" during a run and "done" once it
// has ended, and window.hasloLast holds exactly what haslo wrote and
// returned: { stdout, stderr, status }.
'use strict';

const $ = (id) => document.getElementById(id);

// Whether a byte of the text prints: printable ASCII does; the text is
// bytes, not characters.
const prints = (b) => b >= 0x20 && b < 0x7f;

// A byte's code, in two hexadecimal digits.
const code = (b) => b.toString(16).padStart(2, '0').toUpperCase();

// How each byte is laid out: as itself if it prints, else visibly, by code.
const glyphs = Array.from({ length: 256 }, (_, b) =>
  prints(b) ? String.fromCharCode(b) : '\u27e8' + code(b) + '\u27e9');

// The most characters of the text laid out, since laying out costs by the
// character: the first MiB of a text that prints, less where bytes show by
// their code.
const most = 1 << 20;

// How many of the text's first bytes are laid out: as many as fit in most
// characters.
function fitting(text) {
  let room = most, n = 0;
  while (n < text.length && (room -= glyphs[text[n]].length) >= 0)
    n++;
  return n;
}

// The most runs of bytes that do not print that are marked as such; past
// them the rest of the text is one node, so that laying out any text costs
// a bounded number of elements.
const marks = 4096;

// Bytes as they are laid out, each as its glyph.
function asText(bytes) {
  let s = '';
  for (const b of bytes)
    s += glyphs[b];
  return s;
}

// The text's bytes as nodes: runs of printable bytes as text, and each run
// of bytes that do not print as one marked element, up to left of them;
// gives the nodes and how many marks they hold.
function laidOut(bytes, left) {
  const nodes = document.createDocumentFragment();
  let at = 0, n = 0;
  for (let i = 0; n < left; n++) {
    while (i < bytes.length && prints(bytes[i]))
      i++;
    if (i === bytes.length)
      break;
    const start = i;
    while (i < bytes.length && !prints(bytes[i]))
      i++;
    const mark = document.createElement('span');
    mark.className = 'byte';
    mark.textContent = asText(bytes.subarray(start, i));
    nodes.append(asText(bytes.subarray(at, start)), mark);
    at = i;
  }
  nodes.append(asText(bytes.subarray(at)));
  return { nodes, n };
}

// How many bytes of the text each block holds.
const block = 1 << 16;

// The text's bytes in blocks of a line or more each, up to marks marks in
// all. A browser lays out a long text slowly (WebKit took over a second for
// a MiB of it), and the style lets it leave a block that is out of sight
// unlaid until it is scrolled to, so that the first screen costs no more
// than its own block. Each block starts a line of its own.
function blocks(bytes) {
  const all = document.createDocumentFragment();
  let left = marks;
  for (let i = 0; i < bytes.length; i += block) {
    const { nodes, n } = laidOut(bytes.subarray(i, i + block), left);
    const part = document.createElement('div');
    part.className = 'block';
    part.append(nodes);
    all.append(part);
    left -= n;
  }
  return all;
}

// The report's parts: its length line's number and the text after "4.\t".
function parts(stdout) {
  const head = new TextDecoder('latin1').decode(stdout.subarray(0, 64));
  const m = /^1\.\t(\d+)\r?\n4\.\t/.exec(head);
  return m ? { length: m[1], text: stdout.subarray(m[0].length) } : null;
}

// The state the page is in, for people and for tests; bad marks a run that
// failed, in the browser or in haslo.
function state(name, status, bad = false) {
  document.body.dataset.state = name;
  $('status').textContent = status;
  $('status').classList.toggle('bad', bad);
}

// What the note above the text says: how much of it is shown, and that
// bytes that do not print are shown by their code, as the first of them is.
function note(text, fits) {
  const odd = text.subarray(0, fits).find((b) => !prints(b));
  const codes = odd === undefined ? '' : 'Bytes that do not print are shown by their code, as ' + glyphs[odd] + '.';
  const cut = fits < text.length
    ? 'The first ' + fits + ' of ' + text.length + ' bytes are shown; save the report for all of it. ' : '';
  return cut + codes;
}

// Shows a run's outcome.
function show(last, fileName, held) {
  window.hasloLast = last;
  const report = parts(last.stdout);
  $('name').textContent = fileName;
  $('held').hidden = !held;
  $('exit').textContent = String(last.status);
  $('length').textContent = report ? report.length : '(no report)';
  const text = report ? report.text : new Uint8Array(0);
  const fits = fitting(text);
  $('text').replaceChildren(blocks(text.subarray(0, fits)));
  $('text-note').textContent = note(text, fits);
  $('errors').textContent = new TextDecoder().decode(last.stderr) || '(nothing)';
  $('save').onclick = () => save(last.stdout, fileName);
  $('copy').onclick = () => copy(text);
  $('save').disabled = last.stdout.length === 0;
  $('copy').disabled = !report;
  // Where the page is not a secure context there is no clipboard to copy to.
  $('copy').hidden = !navigator.clipboard?.writeText;
  $('result').hidden = false;
  state('done', 'haslo ended with exit status ' + last.status + (last.status === 0 ? '.' : ': see standard error below.'),
    last.status !== 0);
}

// Offers the exact report as a file.
function save(stdout, fileName) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([stdout], { type: 'application/octet-stream' }));
  a.download = fileName.replace(/\.[^.]*$/, '') + '-report.txt';
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// Copies the text, read as UTF-8, to the clipboard.
async function copy(text) {
  try {
    await navigator.clipboard.writeText(new TextDecoder().decode(text));
    $('status').textContent = 'The text was copied, read as UTF-8.';
  } catch (e) {
    $('status').textContent = 'The text could not be copied: ' + e.message;
  }
}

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

// Runs haslo on the file in a worker of its own, which ends with the run,
// and ends the run before it.
function replay(file) {
  if (!file)
    return;
  stop();
  state('running', 'Replaying ' + file.name + '\u2026');
  $('result').hidden = true;
  window.hasloLast = undefined;
  delete document.body.dataset.failed;
  const failed = (why) => {
    stop();
    $('result').hidden = true;
    document.body.dataset.failed = why;
    state('done', 'The run failed in the browser: ' + why, true);
  };
  let worker;
  try {
    worker = new Worker(workerScript);
  } catch (e) {
    failed('its worker could not be started (' + e.message + ')');
    return;
  }
  current = worker;
  $('cancel').hidden = false;
  const mine = (handler) => (arg) => {
    if (worker === current)
      handler(arg);
  };
  let held = false;
  worker.onmessage = mine((event) => {
    const m = event.data;
    if (m.wants) {
      // This browser's worker can read no file here: the page reads it.
      held = true;
      state('running', 'Replaying ' + file.name + '\u2026 This browser lets haslo read no file from this page,' +
        ' so the whole file is read into memory first.');
      file.arrayBuffer().then(mine((bytes) => worker.postMessage({ bytes }, [bytes])),
        mine((e) => failed(e.message + ' (was the file changed or removed after it was chosen?)')));
      return;
    }
    stop();
    if (m.loading)
      failed('haslo could not be loaded: ' + m.failed);
    else if (m.failed)
      failed(m.failed + ' (was the file changed or removed after it was chosen?)');
    else
      show(m, file.name, held);
  });
  worker.onerror = mine((event) => {
    event.preventDefault();
    failed(event.message || 'its worker stopped');
  });
  worker.onmessageerror = mine(() => failed('its worker sent what could not be read'));
  try {
    worker.postMessage({ wasm: wasm(), file });
  } catch (e) {
    failed('haslo could not be loaded: ' + e.message);
  }
}

$('cancel').addEventListener('click', () => {
  stop();
  state('done', 'The run was cancelled.');
});
// The input is emptied once its file is taken, so that the same file chosen
// again, edited or not, runs again.
$('file').addEventListener('change', () => {
  const file = $('file').files[0];
  $('file').value = '';
  replay(file);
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
