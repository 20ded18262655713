// Run by the wasm build: makes the page, one HTML file that holds all it
// needs, from index.html with its markers filled in:
//   node web/pack.mjs OUT.html HASLO.js HASLO.wasm LICENSE NOTICES VERSION
// The page's style and script are inline, and its policy allows them by
// their hashes alone. haslo's worker (worker.js, then emscripten's loader)
// and its WebAssembly, as base64, ride in data blocks, which the browser
// never runs: the page starts the worker from them as a Blob.

import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const [out, loader, wasm, licence, notices, version] = process.argv.slice(2);
const here = dirname(fileURLToPath(import.meta.url));
const source = (name) => readFileSync(join(here, name), 'utf8');

// Text that may stand inside a <script> data block, which ends at the first
// "</script" and changes its parsing at "<!--".
function inert(what, text) {
  if (/<\/script|<!--/i.test(text))
    throw new Error(`${what} holds "</script" or "<!--", which would end the page's data block early`);
  return text;
}

// Text as HTML shows it, in an element's content.
const escaped = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

// The policy's name for an inline script or style: its SHA-256, in base64.
const hash = (text) => `'sha256-${createHash('sha256').update(text).digest('base64')}'`;

const style = source('style.css');
const script = inert('page.js', source('page.js'));
const fill = {
  VERSION: version,
  STYLE: style,
  SCRIPT: script,
  WORKER: inert('the worker', source('worker.js') + readFileSync(loader, 'utf8')),
  WASM: readFileSync(wasm).toString('base64'),
  LICENSE: escaped(readFileSync(licence, 'utf8')),
  NOTICES: escaped(readFileSync(notices, 'utf8')),
  POLICY: [`default-src 'none'`, `script-src ${hash(script)} 'wasm-unsafe-eval'`, `worker-src blob:`,
    `style-src ${hash(style)}`, `img-src data:`, `object-src 'none'`, `base-uri 'none'`, `form-action 'none'`].join('; '),
};
const page = source('index.html').replace(/@([A-Z]+)@/g, (marker, name) => {
  if (!(name in fill))
    throw new Error(`index.html: no such marker: ${marker}`);
  return fill[name];
});
writeFileSync(out, page);
