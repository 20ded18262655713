// The page on one file, opened from disk in each engine: from choosing the
// file to the end of the run, the median of RUNS runs, in milliseconds; and
// in Chromium, the peak resident memory of the page's renderer (where its
// worker runs) on one run, in KiB, with haslo reading the file through the
// worker and with the page reading it whole and handing it over.
//   node bench/page.mjs FILE RUNS ENGINE...
// prints a line for each engine, "ENGINE MS", and then
// "memory WORKER-KIB HANDED-KIB".

import { readdirSync, readFileSync } from 'node:fs';
import { addresses, chosen, replay, start, withoutFileReading } from '../web/tests/harness.js';

const [file, runs, ...engines] = process.argv.slice(2);
const page = addresses('disk').page;

// A run of the page on the file, which must succeed.
async function run(tab) {
  const r = await replay(tab, file);
  if (r.status !== 0)
    throw new Error('haslo ended with status ' + r.status + ': ' + r.stderr);
  return r.ms;
}

for (const engine of engines) {
  const browser = await start(engine);
  try {
    const times = [];
    for (let i = 0; i < Number(runs); i++) {
      await browser.tab.goto(page);
      times.push(await run(browser.tab));
    }
    times.sort((a, b) => a - b);
    console.log(engine, times[Math.floor(times.length / 2)]);
  } finally {
    await browser.end();
  }
}

// The processes below pid, pid among them.
function tree(pid) {
  const parent = new Map();
  for (const p of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      parent.set(p, readFileSync(`/proc/${p}/stat`, 'utf8').replace(/^.*\) /, '').split(' ')[1]);
    } catch { /* ended */ }
  }
  const below = [String(pid)];
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, pp] of parent)
      if (below.includes(pp) && !below.includes(p)) {
        below.push(p);
        grew = true;
      }
  }
  return below;
}

// The highest peak resident memory of a Chromium renderer on one run of the
// page, in a browser of its own, taken before anything is read back from
// the page; prepare runs in the page first.
async function peak(prepare) {
  const browser = await start('chromium');
  const { tab } = browser;
  try {
    await tab.goto(page);
    if (prepare)
      await tab.eval(prepare);
    await chosen(tab, file, 'done');
    if (await tab.eval(() => window.hasloLast?.status) !== 0)
      throw new Error('the run failed: ' + await tab.eval(() => document.getElementById('status').textContent));
    let most = 0;
    for (const p of tree(browser.pid)) {
      try {
        if (!readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('--type=renderer'))
          continue;
        most = Math.max(most, Number(readFileSync(`/proc/${p}/status`, 'utf8').match(/^VmHWM:\s+(\d+)/m)[1]));
      } catch { /* ended */ }
    }
    return most;
  } finally {
    await browser.end();
  }
}

if (engines.includes('chromium'))
  console.log('memory', await peak(null), await peak(withoutFileReading));
