// The harness's own promise: a browser that cannot start, or a driver that
// never answers, fails the tests that need it, saying which, within a
// minute; it never hangs the suite.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { start, where } from './harness.js';

// Runs fn with where[name] set to value, then sets it back.
async function withWhere(name, value, fn) {
  const kept = where[name];
  where[name] = value;
  try {
    await fn();
  } finally {
    where[name] = kept;
  }
}

test('a browser that is not there is named', () =>
  withWhere('chromium', '/nonexistent/chromium', () =>
    assert.rejects(start('chromium'), /^Error: Chromium \(\/nonexistent\/chromium\) did not start: /)));

test('a driver that never answers fails within a minute, named', { timeout: 90000 }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'haslo-driver-'));
  const silent = join(dir, 'WebKitWebDriver');
  writeFileSync(silent, '#!/bin/sh\nexec sleep 600\n');
  chmodSync(silent, 0o755);
  try {
    await withWhere('webkitDriver', silent, () =>
      assert.rejects(start('webkit'), { message: `WebKitWebDriver (${silent}) did not answer within a minute` }));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
