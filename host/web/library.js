// The page's side of the web front end (host/web/web.cpp), linked into the module: the wait,
// the canvas, the buzzer, the end of the run, and the files sent back to where they came from.
mergeInto(LibraryManager.library, {
  // The editor's wait: asleep (unwound into the browser's event loop) until the page hands
  // input (Module.zrsWake) or `ms` pass. 1 when the time ran out.
  // Once the page has stopped the editor (Module.zrsStopped: other files were opened, or another
  // tab took them over), it is never woken again.
  zrs_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var done = false;
      var timer = 0;
      function wake(timedOut) {
        if (done || Module['zrsStopped']) return;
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

  // (nothing more on the canvas from an editor the page has stopped)
  zrs_web_show: function(rgba, y0, y1) {
    if (Module['zrsStopped']) return;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba + y0 * 640 * 4, (y1 - y0) * 640 * 4);
    Module['zrsCanvas'].putImageData(new ImageData(pixels, 640, y1 - y0), 0, y0);
    if (Module['zrsShown']) Module['zrsShown']();
  },

  zrs_web_beep: function() {
    if (Module['zrsBeep'] && !Module['zrsStopped']) Module['zrsBeep']();
  },

  // The screen's words, Shift-JIS: the browser's decoder reads them.
  zrs_web_words: function(sjis, length) {
    if (!Module['zrsWords'] || Module['zrsStopped']) return;
    Module['zrsWords'](new TextDecoder('shift_jis').decode(HEAPU8.slice(sjis, sjis + length)));
  },

  zrs_web_ended: function(status) {
    if (Module['zrsEnded']) Module['zrsEnded'](status);
  },

  // The disk image cannot be used: its one-line reason, and the directories to choose from,
  // one a line (empty when there is no choice).
  zrs_web_refused: function(line, choices) {
    var list = UTF8ToString(choices).split('\n').filter(function(c) { return c; });
    if (Module['zrsRefused']) Module['zrsRefused'](UTF8ToString(line), list);
  },

  // The page's volume (volume_web.cpp), when the DOS closes a written file: the whole file
  // back to its folder (Module.zrsFiles: a writable stream committed at its close, or the
  // downloads); 1 when the folder took it, 0 when it refused (a revoked permission, a full
  // quota, a file in use).
  zrs_web_write_back: function(name, bytes, length) {
    var files = Module['zrsFiles'];
    name = UTF8ToString(name);
    var copy = HEAPU8.slice(bytes, bytes + length);
    return Asyncify.handleSleep(function(wakeUp) {
      files.write(name, copy).then(function() { wakeUp(1); }, function(e) {
        console.warn('zrsedit: ' + name + ' not written back: ' + e);
        wakeUp(0);
      });
    });
  },

  // ... and when the DOS deletes a file.
  zrs_web_remove: function(name) {
    var files = Module['zrsFiles'];
    name = UTF8ToString(name);
    return Asyncify.handleSleep(function(wakeUp) {
      files.remove(name).then(function() { wakeUp(1); }, function() { wakeUp(0); });
    });
  },

  // The DOS, before it replaces, cuts or deletes a save file: the file as it was into the
  // page's history (history.js, Module.zrsKeep), kept before the change goes on. 1 when kept.
  zrs_web_keep: function(name, bytes, length, date, time) {
    var keep = Module['zrsKeep'];
    name = UTF8ToString(name);
    var copy = HEAPU8.slice(bytes, bytes + length);
    return Asyncify.handleSleep(function(wakeUp) {
      if (!keep) return wakeUp(0);
      keep(name, copy, date, time).then(function() { wakeUp(1); }, function(e) {
        console.warn('zrsedit: ' + name + ' not kept in the history: ' + e);
        wakeUp(0);
      });
    });
  },

  // How a put-back from the history went (web.cpp's put_back).
  zrs_web_put_back_done: function(ok, line) {
    if (Module['zrsPutBackDone']) Module['zrsPutBackDone'](ok !== 0, UTF8ToString(line));
  },
});
