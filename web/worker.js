// One run of haslo, in a worker of its own: the page sends the chosen file,
// and gets back exactly what haslo wrote to its two streams and its exit
// status, or why the run failed in the browser. The file is mounted where
// haslo looks for it, two levels above the directory it runs in, and read
// from the disk as haslo reads it, never copied whole.
'use strict';

// The bytes written to one of haslo's streams, as they come.
function sink() {
  const chunks = [];
  return {
    chunks,
    write(stream, buffer, offset, length) {
      chunks.push(buffer.slice(offset, offset + length));
      return length;
    },
  };
}

// The chunks as one array of bytes.
function joined(chunks) {
  const all = new Uint8Array(chunks.reduce((n, c) => n + c.length, 0));
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.length;
  }
  return all;
}

self.onmessage = (event) => {
  const file = event.data;
  const out = sink(), err = sink();
  // What stopped the run, and whether haslo itself could not be loaded.
  const failed = (why, loading = false) => self.postMessage({ failed: String(why && why.message || why), loading });
  self.Module = {
    noInitialRun: true,
    onRuntimeInitialized() {
      FS.streams[1].stream_ops = Object.assign({}, FS.streams[1].stream_ops, { write: out.write });
      FS.streams[2].stream_ops = Object.assign({}, FS.streams[2].stream_ops, { write: err.write });
      for (const dir of ['/run', '/run/a', '/run/a/b', '/run/excel', '/run/excel/tavrok', '/run/excel/tavrok/Dane_2105'])
        FS.mkdir(dir);
      FS.mount(WORKERFS, { blobs: [{ name: 'instrukcje.txt', data: file }] }, '/run/excel/tavrok/Dane_2105');
      FS.chdir('/run/a/b');
      try {
        Module.callMain([]);
      } catch (e) {
        if (!(e instanceof ExitStatus))
          failed(e);
      }
    },
    onExit(status) {
      const stdout = joined(out.chunks), stderr = joined(err.chunks);
      self.postMessage({ stdout, stderr, status }, [stdout.buffer, stderr.buffer]);
    },
    onAbort: failed,
  };
  try {
    importScripts('haslo-web.js');
  } catch (e) {
    failed(e, true);
  }
};
