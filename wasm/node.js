// Read before haslo.js starts on Node.js. emscripten's real file system
// takes every file it opens for one that can be read at any position, and
// reads a FIFO or a terminal at position 0, which fails ("Invalid seek");
// such a file is read as a stream instead, and cannot be sought, as on Unix.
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
