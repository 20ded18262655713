// The npm package's haslo as its users start it: under address-space limits,
// and where WebAssembly cannot start, on the Node.js that runs this file.
//   HASLO=path/to/bin/haslo node npm/haslo.test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {spawnSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const haslo = process.env.HASLO;

// Runs haslo with these arguments for node, under prlimit's options, two
// levels below a tree whose instruction file holds DOPISZ AB.
function run(node, prlimit = []) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'haslo-npm-'));
  try {
    const dir = path.join(root, 'excel', 'tavrok', 'Dane_2105');
    fs.mkdirSync(dir, {recursive: true});
    fs.mkdirSync(path.join(root, 'a', 'b'), {recursive: true});
    fs.writeFileSync(path.join(dir, 'instrukcje.txt'), 'DOPISZ AB\n');
    const argv = [...prlimit, process.execPath, ...node, haslo];
    const r = spawnSync(argv[0], argv.slice(1), {cwd: path.join(root, 'a', 'b'), encoding: 'latin1', timeout: 60000});
    return {out: r.stdout, err: r.stderr, status: r.status};
  } finally {
    fs.rmSync(root, {recursive: true, force: true});
  }
}

const report = {out: '1.\t2\n4.\tAB', err: '', status: 0};
// Where this Node.js cannot do without the guard regions it reserves for a
// WebAssembly memory, a limit below them leaves haslo unable to start.
const unguarded = process.allowedNodeEnvironmentFlags.has('--disable-wasm-trap-handler');

// Whether this Node.js itself starts under prlimit's options: below the
// address space it needs for itself (more than 1 GiB from Node.js 24 on), no
// program of its own can start, and Node.js ends with a report of its own.
function starts(prlimit) {
  return spawnSync(prlimit[0], [...prlimit.slice(1), process.execPath, '-e', '0'], {stdio: 'ignore'}).status === 0;
}

test('haslo runs under address-space limits, or says in one line why it cannot', (t) => {
  for (const gib of [1, 2, 4, 8, 16]) {
    const limit = ['prlimit', `--as=${gib * 2 ** 30}`];
    if (!starts(limit)) {
      assert.ok(gib < 16, `Node.js ${process.version} cannot start under 16 GiB`);
      t.diagnostic(`${gib} GiB: Node.js ${process.version} itself cannot start`);
      continue;
    }
    const r = run([], limit);
    if (unguarded || gib >= 16) {
      assert.deepStrictEqual(r, report, `${gib} GiB`);
    } else {
      assert.strictEqual(r.out, '', `${gib} GiB`);
      assert.match(r.err, /^haslo: cannot run as WebAssembly here: [^\n]*Out of memory[^\n]*\n$/, `${gib} GiB`);
      assert.strictEqual(r.status, 1, `${gib} GiB`);
    }
  }
});

test('a WebAssembly that cannot be compiled is told in one line, without the program', () => {
  const refuse = path.join(os.tmpdir(), `haslo-refuse-${process.pid}.js`);
  fs.writeFileSync(refuse, "WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('no exceptions here'));\n");
  try {
    assert.deepStrictEqual(run(['-r', refuse]),
      {out: '', err: 'haslo: cannot run as WebAssembly here: no exceptions here\n', status: 1});
  } finally {
    fs.rmSync(refuse);
  }
});
