// The page, opened from disk in each engine, on one file.
//   node bench/page.mjs long FILE RUNS ENGINE...
// times it inside the page, opened anew for each run, from the chooser's
// change event to its done state, the median of RUNS runs, and prints a
// line for each engine, "ENGINE MS"; then, in Chromium,
// the peak resident memory of the page's renderer (where its worker runs) on
// one run, in KiB, with haslo reading the file through the worker and with
// the page reading it whole and handing it over: "memory WORKER-KIB
// HANDED-KIB".
//   node bench/page.mjs typical FILE RUNS ENGINE...
// times the page and the least a page can do (least.html beside this),
// each opened anew for every run, inside the page: from its start to its
// worker being ready, and from the chooser's change event to its done
// state; and prints for each engine the medians of RUNS runs, in ms:
// "ENGINE PAGE-RUN LEAST-RUN PAGE-LOAD LEAST-LOAD".

import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { addresses, chosen, start, withoutFileReading } from '../web/tests/harness.js';

const [mode, file, runs, ...engines] = process.argv.slice(2);

// WebKit draws its pages without compositing here: WebKitGTK composites
// through OpenGL, which on Xvfb's display is drawn in software, and so
// drawn it redraws a page that can scroll on every frame while nothing on
// it changes, which the least page, too short to scroll, was spared (see
// README.md).
process.env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
const page = addresses('disk').page;
const least = pathToFileURL(join(dirname(fileURLToPath(import.meta.url)), 'least.html')).href;

// The median of some numbers.
const median = (xs) => xs.sort((a, b) => a - b)[Math.floor(xs.length / 2)];


// One page opened anew, as timed inside it: [its run on the file, its load
// to ready], in ms. The page notes when haslo was first ready
// (window.hasloReady), the least page when its worker first answered.
async function timed(tab, url) {
  await tab.goto(url);
  await tab.until(() => (window.hasloReady ?? window.leastReady) !== undefined, 120000);
  await tab.eval(() => {
    document.addEventListener('change', () => { window.benchChosen = performance.now(); }, { capture: true });
    new MutationObserver(() => {
      if (document.body.dataset.state === 'done')
        window.benchDone ??= performance.now();
    }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
  });
  await chosen(tab, file, 'done');
  if (url === page && await tab.eval(() => window.hasloLast?.status) !== 0)
    throw new Error('the run failed: ' + await tab.eval(() => document.getElementById('status').textContent));
  return tab.eval(() => [window.benchDone - window.benchChosen, window.hasloReady ?? window.leastReady]);
}

if (mode === 'typical') {
  for (const engine of engines) {
    const browser = await start(engine);
    try {
      const times = { page: [[], []], least: [[], []] };
      for (let i = 0; i < Number(runs); i++)
        for (const [name, url] of [['page', page], ['least', least]]) {
          const [ms, load] = await timed(browser.tab, url);
          times[name][0].push(ms);
          times[name][1].push(load);
        }
      console.log(engine, median(times.page[0]), median(times.least[0]), median(times.page[1]), median(times.least[1]));
    } finally {
      await browser.end();
    }
  }
  process.exit(0);
}

for (const engine of engines) {
  const browser = await start(engine);
  try {
    const times = [];
    for (let i = 0; i < Number(runs); i++)
      times.push((await timed(browser.tab, page))[0]);
    console.log(engine, median(times));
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
