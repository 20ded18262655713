// Read before haslo.js starts on Node.js.

// emscripten's real file system takes every file it opens for one that can
// be read at any position, and reads a FIFO or a terminal at position 0,
// which fails ("Invalid seek"); such a file is read as a stream instead, and
// cannot be sought, as on Unix.
Module['preRun'] = [function () {
  var open = FS.open, llseek = FS.llseek;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    var st = require('fs').fstatSync(stream.nfd);
    stream.seekable = st.isFile() || st.isDirectory() || st.isBlockDevice();
    return stream;
  };
  FS.llseek = function (stream) {
    if (stream.seekable === false)
      throw new FS.ErrnoError(70);  // ESPIPE
    return llseek.apply(this, arguments);
  };
}];

// The loader's own messages, of a program it could not start, are told by
// onAbort below in one line of haslo's; haslo itself writes to the real
// standard error, not through here.
Module['printErr'] = function () {};

// A program that cannot be started, or that stops, is told in one line and
// exit status 1, as haslo tells its own failures, never with the loader's
// source. Most Node.js versions reserve about 10 GiB of address space for a
// WebAssembly memory, as guard regions, which an address-space limit (ulimit
// -v) refuses; a Node.js that can do without them runs haslo again so.
Module['onAbort'] = function (why) {
  var unguarded = '--disable-wasm-trap-handler';
  if (why instanceof RangeError && process.allowedNodeEnvironmentFlags.has(unguarded) &&
      process.execArgv.indexOf(unguarded) < 0) {
    var again = require('child_process').spawnSync(process.execPath,
      [unguarded].concat(process.execArgv, process.argv.slice(1)), {stdio: 'inherit'});
    if (again.signal)
      process.kill(process.pid, again.signal);
    process.exit(again.status === null ? 1 : again.status);
  }
  var reason = why instanceof Error ? why.message : String(why);
  require('fs').writeSync(2, 'haslo: cannot run as WebAssembly here: ' + reason.replace(/\s+/g, ' ') + '\n');
  process.exit(1);
};
