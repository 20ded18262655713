// One run of haslo, in a worker of its own. The page starts it from a Blob
// of this script followed by emscripten's loader, which defines haslo(), and
// sends it haslo's WebAssembly, compiled, before a file is chosen, then the
// chosen file; it sends back that haslo is ready, and whether it can read a
// file, then exactly what haslo wrote to its two streams and its exit
// status, or why the run failed in the browser, and on the way, now and
// then, how far haslo has read. The file is mounted where haslo looks for
// it, two levels above the directory it runs in, and read as haslo reads
// it. Where this worker can read no file (WebKit, on a page opened from
// disk), the page sends the file's bytes instead (and, given a file, the
// worker asks for them), and haslo reads them from memory:
// the page hands over the file's first part, and should haslo read to its
// end while the file holds more, the worker asks for more instead of
// answering, and the page runs haslo again on more of it (page.js). The
// report depends only on the bytes haslo read, so it is the same.

// Whether a worker here can read a Blob at all, found as it starts.
const canRead = (() => {
  try {
    new FileReaderSync().readAsArrayBuffer(new Blob(['x']));
    return true;
  } catch (e) {
    return false;
  }
})();

// haslo's writes to one of its streams, kept in one buffer that grows as
// they come, so that what it wrote is held once beside haslo's own memory.
function sink() {
  let bytes = new Uint8Array(0), length = 0;
  return {
    write(stream, buffer, offset, n) {
      if (length + n > bytes.length) {
        const grown = new Uint8Array(Math.max(2 * bytes.length, length + n));
        grown.set(bytes.subarray(0, length));
        bytes = grown;
      }
      bytes.set(buffer.subarray(offset, offset + n), length);
      length += n;
      return n;
    },
    // The bytes written, cut to their length, without a copy where the
    // browser can cut a buffer.
    taken() {
      return bytes.buffer.transfer ? new Uint8Array(bytes.buffer.transfer(length)) : bytes.slice(0, length);
    },
  };
}

// Tells the page how far haslo has read, now and then: a run that goes on
// shows it as a bar, and a message for every read would cost the run.
let told = 0;
function reached(position) {
  const now = performance.now();
  if (now - told >= 100) {
    told = now;
    self.postMessage({ read: position });
  }
}

// How much of the file is read ahead, and how: in blocks of 32 MiB, and the
// first of them, up to 128 MiB, all at once and side by side, before haslo
// starts. Each read of a File costs a worker far more than its bytes (in
// Chromium, 1 MiB reads took half the time of a run of 100 MB), and haslo
// reads 1 MiB at a time. On 100 MB of long words, a run in Chromium took
// 340 ms in blocks of 8 MiB read one after another, 385 in blocks of 32,
// and 250 so; in Firefox 240 to 250 in each. The peak memory of Chromium's
// renderer was 426 MiB in each: the first blocks are let go as haslo reads
// past them, before its report is made.
const blockSize = 32 << 20;
const readFirst = 128 << 20;

// How large a file is read whole at once, as the worker is given it: a
// read of a File through a promise took Firefox 2 to 5 ms for the sample,
// of 17 KB, and FileReaderSync 0 to 1 ms (Chromium about 2 ms each way).
const small = 1 << 20;

// The file's first blocks, read side by side, or, where it is small, at
// once; gives them, in order.
function readBlocks(file) {
  if (file.size <= small) {
    try {
      return Promise.resolve([readPart(new FileReaderSync(), file, 0)]);
    } catch (e) {
      return Promise.reject(e);
    }
  }
  const reads = [];
  for (let at = 0; at < Math.min(file.size, readFirst); at += blockSize)
    reads.push(file.slice(at, at + blockSize).arrayBuffer().then((b) => new Uint8Array(b)));
  return Promise.all(reads).catch((e) => {
    unread = e;
    throw e;
  });
}

// The failure of a read of the chosen file, if one failed, which is never
// haslo's failing to start, however soon it came.
let unread = null;

// Reads a part of the chosen file from the browser, noting a failure.
function readPart(reader, file, start) {
  try {
    return new Uint8Array(reader.readAsArrayBuffer(file.slice(start, start + blockSize)));
  } catch (e) {
    unread = e;
    throw e;
  }
}

// A read of the chosen file from its blocks: those read first, then each
// read from the browser as haslo comes to it. A read is given what its
// block holds of it, as a read may be, and the next asks again; a block is
// let go once haslo has read past it, as it never reads back.
function readAhead(file, first) {
  const reader = new FileReaderSync();
  let start = 0, block = new Uint8Array(0);
  return (stream, buffer, offset, length, position) => {
    if (position >= file.size)
      return 0;
    if (position < start || position >= start + block.length) {
      const k = Math.floor(position / blockSize);
      start = k * blockSize;
      block = first[k] ?? readPart(reader, file, start);
      first[k] = undefined;
    }
    const n = Math.min(length, start + block.length - position);
    buffer.set(block.subarray(position - start, position - start + n), offset);
    reached(position + n);
    return n;
  };
}

// This worker's one run: where haslo writes its two streams, whether it got
// as far as its runtime, whether it read to the end of the bytes it was
// handed while the file holds more, what it runs on once the page says, and
// a failure that came before that, which waits for it.
const out = sink(), err = sink();
let started = false, short = false, input = null, early = null;

// Tells the page why the run failed in the browser; loading tells whether
// haslo itself failed to start. Before the page has given a file, it waits.
function failed(why) {
  const told = { failed: String((why && why.message) || why), name: why && why.name, loading: !started && (why === null || why !== unread) };
  if (input)
    self.postMessage(told);
  else
    early ??= told;
}

// How haslo is made from its module, compiled once by the page, or from its
// bytes, where the page could not send a module.
function from(given) {
  return given.module ? {
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(given.module, imports).then((instance) => receive(instance, given.module), failed);
      return {};
    },
  } : { wasmBinary: given.wasm };
}

// Where haslo finds its instruction file: two levels above the directory
// it runs in, as at the fixed path it reads.
const home = '/run/excel/tavrok/Dane_2105';

// Readies haslo's file system: its two streams written where the run keeps
// them, the directories made, and haslo in the one it runs in.
function prepare(FS) {
  FS.streams[1].stream_ops = Object.assign({}, FS.streams[1].stream_ops, { write: out.write });
  FS.streams[2].stream_ops = Object.assign({}, FS.streams[2].stream_ops, { write: err.write });
  FS.mkdirTree('/run/a/b');
  FS.mkdirTree(home);
  FS.chdir('/run/a/b');
}

// Starts haslo up to the point where it would run: the runtime, its memory
// and its file system ready, its streams and directories too, so that a run
// has only its file to mount. Gives that runtime. haslo is not warmed up by
// a replay of its own first: that made WebKit's run of the sample 8 ms
// faster at full speed, but its compiler's threads spent some 100 ms of CPU
// on it as the page opened, and as much again in the run, so that with the
// browser held to a quarter of a core the page took half a second longer to
// be ready, and the run of the sample 0.1 to 0.2 s longer.
function load(given) {
  return new Promise((ready) => {
    haslo(Object.assign(from(given), {
      // What fails here would otherwise be lost in the loader's promises, and
      // the page would wait for ever.
      onRuntimeInitialized() {
        started = true;
        prepare(this.FS);
        ready(this);
        self.postMessage({ ready: true, reads: canRead });
      },
      onExit(status) {
        if (short) {
          self.postMessage({ more: true });
          return;
        }
        const stdout = out.taken(), stderr = err.taken();
        self.postMessage({ stdout, stderr, status }, [stdout.buffer, stderr.buffer]);
      },
      onAbort: failed,
    })).then(null, failed);
  });
}

// Runs haslo on the instruction file, which is either a File to mount or
// the bytes of one, once its runtime is ready.
function run(runtime, given) {
  input = given;
  if (early) {
    self.postMessage(early);
    return;
  }
  Promise.all([runtime, input.file ? readBlocks(input.file) : null]).then(([M, first]) => {
    try {
      const FS = M.FS;
      if (input.file) {
        FS.mount(FS.filesystems.WORKERFS, { blobs: [{ name: 'instrukcje.txt', data: input.file }] }, home);
        const node = FS.lookupPath(home + '/instrukcje.txt').node;
        node.stream_ops = Object.assign({}, node.stream_ops, { read: readAhead(input.file, first) });
      } else {
        FS.writeFile(home + '/instrukcje.txt', new Uint8Array(input.bytes), { canOwn: true });
        const node = FS.lookupPath(home + '/instrukcje.txt').node, read = node.stream_ops.read;
        const handed = input.bytes.byteLength;
        node.stream_ops = Object.assign({}, node.stream_ops, {
          read(stream, buffer, offset, length, position) {
            short ||= position + length > handed && handed < input.size;
            const n = read(stream, buffer, offset, length, position);
            reached(position + n);
            return n;
          },
        });
      }
      M.callMain([]);
    } catch (e) {
      if (!e || e.name !== 'ExitStatus')
        failed(e);
    }
  }, failed);
}

// The page's first message brings haslo, which starts at once, so that it is
// ready before a file is chosen; the next, the file; and a third, if this
// worker asked for it, the file's bytes.
let runtime = null;
self.onmessage = (event) => {
  const m = event.data;
  if (m.module || m.wasm)
    runtime = load(m);
  else if (m.bytes)
    run(runtime, { bytes: m.bytes, size: m.size });
  else if (canRead)
    run(runtime, { file: m.file });
  else
    self.postMessage({ wants: 'bytes' });
};
