// The page's side of the web front end (host/web/web.cpp), linked into the module: the wait,
// the canvas, the buzzer, the end of the run, and each written file sent back whole to where
// it came from when the DOS flushes it at its close.
mergeInto(LibraryManager.library, {
  // The editor's wait: asleep (unwound into the browser's event loop) until the page hands
  // input (Module.zrsWake) or `ms` pass. 1 when the time ran out.
  zrs_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      function wake(timedOut) {
        if (done) return;
        done = true;
        clearTimeout(timer);
        Module['zrsWake'] = null;
        wakeUp(timedOut);
      }
      timer = setTimeout(function() { wake(1); }, ms);
      // Woken after the page's handler has finished (and suppressed the browser's default).
      Module['zrsWake'] = function() { queueMicrotask(function() { wake(0); }); };
    });
  },

  zrs_web_show: function(rgba, y0, y1) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba + y0 * 640 * 4, (y1 - y0) * 640 * 4);
    Module['zrsCanvas'].putImageData(new ImageData(pixels, 640, y1 - y0), 0, y0);
    if (Module['zrsShown']) Module['zrsShown']();
  },

  zrs_web_beep: function() {
    if (Module['zrsBeep']) Module['zrsBeep']();
  },

  zrs_web_ended: function(status) {
    if (Module['zrsEnded']) Module['zrsEnded'](status);
  },

  // The DOS flushes a written file when it closes it: the file goes back whole to its folder
  // (a writable stream committed at its close), and a refusal (a revoked permission, a full
  // quota) fails the flush, so the close fails and the editor says so; the old file stays,
  // and the editor's copy is put back to it (Module.zrsKept: what each file last held), so
  // that it never reads bytes that are not in the folder.
  fd_sync__deps: ['$FS', '$SYSCALLS'],
  fd_sync: function(fd) {
    var stream;
    try {
      stream = SYSCALLS.getStreamFromFD(fd);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
    var files = Module['zrsFiles'];
    if (!files || FS.isDir(stream.node.mode)) return 0;
    var path = stream.path;
    var bytes = FS.readFile(path);
    var kept = Module['zrsKept'];
    return Asyncify.handleSleep(function(wakeUp) {
      files.write(path, bytes).then(function() {
        if (kept) kept.set(path, {bytes: bytes, time: Date.now()});
        wakeUp(0);
      }, function(e) {
        console.warn('zrsedit: ' + path + ' not written back: ' + e);
        var old = kept && kept.get(path);
        if (old) {
          FS.writeFile(path, old.bytes);
          FS.utime(path, old.time, old.time);
        }
        wakeUp({{{ cDefine('EIO') }}});
      });
    });
  },

  // A deleted file goes from its folder too.
  __syscall_unlinkat__deps: ['$FS', '$SYSCALLS'],
  __syscall_unlinkat: function(dirfd, path, flags) {
    try {
      path = SYSCALLS.calculateAt(dirfd, SYSCALLS.getStr(path));
      if (flags === 0) FS.unlink(path); else FS.rmdir(path);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
    var files = Module['zrsFiles'];
    if (!files || flags !== 0) return 0;
    if (Module['zrsKept']) Module['zrsKept'].delete(path);
    return Asyncify.handleSleep(function(wakeUp) {
      files.remove(path).then(function() { wakeUp(0); }, function() {
        wakeUp(-{{{ cDefine('EIO') }}});
      });
    });
  },
});
