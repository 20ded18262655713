// The page's time on one file, in headless Chromium: from choosing the file
// to the end of the run, the median of RUNS runs, in milliseconds.
//   node bench/page.mjs FILE [RUNS]

import { browser, replay, serve } from '../tests/page/harness.js';

const [file, runs = '3'] = process.argv.slice(2);
const { server, origin } = await serve();
const chromium = await browser();
try {
  const times = [];
  for (let i = 0; i < Number(runs); i++) {
    const page = await chromium.newPage();
    await page.goto(origin + '/page/');
    const run = await replay(page, file);
    if (run.status !== 0)
      throw new Error('haslo ended with status ' + run.status + ': ' + run.stderr);
    times.push(run.ms);
    await page.close();
  }
  times.sort((a, b) => a - b);
  console.log(times[Math.floor(times.length / 2)]);
} finally {
  await chromium.end();
  server.close();
}
