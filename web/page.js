// The page: takes an instruction file (chosen or dropped), runs haslo on it
// in a fresh worker, and shows what haslo wrote and returned. For tests,
// document.body.dataset.state is "running" during a run and "done" once it
// has ended, and window.hasloLast holds exactly what haslo wrote and
// returned: { stdout, stderr, status }.
'use strict';

const shown = 1 << 20;  // the most bytes of the text laid out
const $ = (id) => document.getElementById(id);

// How each byte of the text is laid out: printable ASCII as itself, any
// other byte visibly, as its code (the text is bytes, not characters).
const glyphs = Array.from({ length: 256 }, (_, b) =>
  b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : null);

// A byte's code, in two hexadecimal digits.
const code = (b) => b.toString(16).padStart(2, '0').toUpperCase();

// The text's bytes as nodes: runs of printable bytes as text, others marked.
function laidOut(bytes) {
  const nodes = document.createDocumentFragment();
  let run = '';
  for (const b of bytes) {
    if (glyphs[b] !== null) {
      run += glyphs[b];
      continue;
    }
    nodes.append(run);
    run = '';
    const mark = document.createElement('span');
    mark.className = 'byte';
    mark.title = 'byte 0x' + code(b);
    mark.textContent = '\u27e8' + code(b) + '\u27e9';
    nodes.append(mark);
  }
  nodes.append(run);
  return nodes;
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

// What the note above the text says: the first MiB is shown, and bytes
// that do not print are shown by their code, as the first of them is.
function note(text) {
  const odd = text.subarray(0, shown).find((b) => glyphs[b] === null);
  const codes = odd === undefined ? ''
    : 'Bytes that do not print are shown by their code, as \u27e8' + code(odd) + '\u27e9.';
  const cut = text.length > shown ? 'The first MiB of ' + text.length + ' bytes; save the report for all of it. ' : '';
  return cut + codes;
}

// Shows a run's outcome.
function show(last, fileName) {
  window.hasloLast = last;
  const report = parts(last.stdout);
  $('name').textContent = fileName;
  $('exit').textContent = String(last.status);
  $('length').textContent = report ? report.length : '(no report)';
  const text = report ? report.text : new Uint8Array(0);
  $('text').replaceChildren(laidOut(text.subarray(0, shown)));
  $('text-note').textContent = note(text);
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

// Runs haslo on the file in a worker of its own, which ends with the run,
// and ends the run before it.
function replay(file) {
  if (!file)
    return;
  stop();
  state('running', 'Replaying ' + file.name + '\u2026');
  $('result').hidden = true;
  window.hasloLast = undefined;
  let worker = null;
  const failed = (why) => {
    stop();
    $('result').hidden = true;
    document.body.dataset.failed = why;
    state('done', 'The run failed in the browser: ' + why, true);
  };
  delete document.body.dataset.failed;
  try {
    worker = new Worker('worker.js');
  } catch (e) {
    // A page opened straight from disk may not start a worker.
    failed('its worker could not be started (' + e.message + '); open the page through a web server');
    return;
  }
  current = worker;
  $('cancel').hidden = false;
  const mine = (handler) => (event) => {
    if (worker === current)
      handler(event);
  };
  worker.onmessage = mine((event) => {
    stop();
    if (event.data.loading)
      failed('haslo could not be loaded: ' + event.data.failed);
    else if (event.data.failed)
      failed(event.data.failed + ' (was the file changed or removed after it was chosen?)');
    else
      show(event.data, file.name);
  });
  worker.onerror = mine((event) => {
    event.preventDefault();
    failed(event.message || 'its worker stopped');
  });
  worker.onmessageerror = mine(() => failed('its worker sent what could not be read'));
  worker.postMessage(file);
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
