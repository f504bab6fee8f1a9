// The page: where the saves come from and go back to, the canvas and its input, the run's
// start and end. The editor itself runs in the module (zrsedit.js / zrsedit.wasm).
'use strict';
(function() {
const K = globalThis.zrsKeys;
const GAME_DIR = '/game';
// The files of a game folder the editor reads or writes: the saves, their backups, the
// character-generator dumps and the single-byte font.
const GAME_FILE = /^(SAVE\d\.(ZRS|OLD)|FONT\.(ROM|BMP)|ANK\.FNT)$/i;

const body = document.body;
const canvas = document.getElementById('screen');
const ime = document.getElementById('ime');
const status = document.getElementById('status');
const openSection = document.getElementById('open');
const strip = document.getElementById('strip');
let module = null;

// The module's downloads, started as the page starts (index.html's preload links name them):
// the wasm compiled while it streams in, and the glyph table the character generator reads.
// Every start of the editor instantiates the same compiled module.
function preloaded(kind) {
  return document.querySelector(`link[data-zrs="${kind}"]`).href;
}
async function fetched(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
  return response;
}
async function compileWasm(url) {
  const response = await fetched(url);
  try {
    return await WebAssembly.compileStreaming(response.clone());
  } catch (e) {
    return WebAssembly.compile(await response.arrayBuffer());  // sent under another type
  }
}
const GLYPHS = '/fonts/glyphs.rom';  // where the editor reads it (web.cpp)
const wasm = compileWasm(preloaded('wasm'));
const glyphs = fetched(preloaded('glyphs')).then(r => r.arrayBuffer());
// A failed download is told when the editor is started.
wasm.catch(() => {});
glyphs.catch(() => {});

function say(text) { status.textContent = text; }

// One writable stream for the whole file, committed when it is closed: a failure anywhere
// leaves the old file.
async function writeWhole(handle, bytes) {
  const stream = await handle.createWritable();
  try {
    await stream.write(bytes);
    await stream.close();
  } catch (e) {
    await stream.abort().catch(() => {});
    throw e;
  }
}

async function fileEntry(file) {
  return {name: file.name, bytes: new Uint8Array(await file.arrayBuffer()),
          time: file.lastModified};
}

// A disk image picked through a file handle: read whole, and written back whole in place
// each time the editor's volume has changed it. A file whose size or time is no longer the
// one the page read or wrote has been written by another program since: it is left alone,
// the editor hears of a failed write, and the page says why.
function imageFile(handle) {
  let known = null;
  const stamp = file => ({size: file.size, time: file.lastModified});
  return {
    image: true,
    async load() {
      const file = await handle.getFile();
      known = stamp(file);
      return [await fileEntry(file)];
    },
    async write(name, bytes) {
      const now = stamp(await handle.getFile());
      if (now.size !== known.size || now.time !== known.time) {
        say(name + ' was changed by another program since it was opened: not written back');
        throw new Error(name + ' changed since it was read');
      }
      await writeWhole(handle, bytes);
      known = stamp(await handle.getFile());
    },
  };
}

// Files read from and written to a folder handle (a picked game folder, or the private
// storage's demo/), by name: each write is one writable stream, committed when it is
// closed, so a failure leaves the old file.
function folderFiles(dir) {
  return {
    async load() {
      const out = [];
      for await (const [name, handle] of dir.entries()) {
        if (handle.kind !== 'file' || !GAME_FILE.test(name)) continue;
        out.push(await fileEntry(await handle.getFile()));
      }
      return out;
    },
    async write(name, bytes) {
      await writeWhole(await dir.getFileHandle(name, {create: true}), bytes);
    },
    async remove(name) {
      try {
        await dir.removeEntry(name);
      } catch (e) {
        if (e.name !== 'NotFoundError') throw e;
      }
    },
  };
}

// Files picked one by one (or one disk image) where the browser cannot write in place: the
// changed files stay in the page (and the editor, started again, reads them as they are now)
// until they are downloaded, and nothing else changes.
function pickedFiles(list, image = false) {
  const changed = new Map();  // name -> {bytes, time, downloaded}
  const files = {
    async load() {
      const out = [];
      for (const file of list) {
        if (!image && !GAME_FILE.test(file.name)) continue;
        if (!changed.has(file.name)) out.push(await fileEntry(file));
      }
      for (const [name, c] of changed) out.push({name, bytes: c.bytes, time: c.time});
      return out;
    },
    image,
    async write(name, bytes) {
      changed.set(name, {bytes: bytes.slice(), time: Date.now(), downloaded: false});
      showDownloads(files);
    },
    async remove(name) {
      changed.delete(name);
      showDownloads(files);
    },
    changed,
    pending() { return [...changed.values()].some(c => !c.downloaded); },
  };
  return files;
}

function saveAs(name, bytes) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([bytes]));
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(a.href), 60000);
}

// The changed files: one button downloads them all (one after another), with a line saying
// that until then the changes are only in this page; a link for each as well.
function showDownloads(files) {
  const panel = document.getElementById('downloads');
  const all = document.getElementById('download-all');
  const note = document.getElementById('download-note');
  const links = document.getElementById('download-links');
  const names = [...files.changed.keys()];
  panel.hidden = names.length === 0;
  links.replaceChildren();
  for (const name of names) {
    const c = files.changed.get(name);
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([c.bytes]));
    a.download = name;
    a.textContent = name;
    a.addEventListener('click', () => { c.downloaded = true; showDownloads(files); });
    links.append(a);
  }
  all.textContent = (names.length === 1 ? 'Download ' : 'Download the changed files: ') +
                    names.join(' and ');
  all.onclick = () => {
    for (const name of names) {
      const c = files.changed.get(name);
      saveAs(name, c.bytes);
      c.downloaded = true;
    }
    showDownloads(files);
  };
  note.textContent = files.pending() ?
      'The changes are only in this page until you download them; then put them back where ' +
      'the originals came from.' :
      'Downloaded. Put them back where the originals came from; a later save is offered here ' +
      'again.';
  all.classList.toggle('prominent', files.pending());
}

// A fresh copy of the demo saves in the private storage, folder demo/, at each load. The
// storage cannot keep a file's time, so the page keeps the demo generator's (files.json has
// each file's local time) until the editor writes the file.
async function demoFiles() {
  const root = await navigator.storage.getDirectory();
  await root.removeEntry('demo', {recursive: true}).catch(() => {});
  const dir = await root.getDirectoryHandle('demo', {create: true});
  const files = folderFiles(dir);
  const times = new Map();
  const entries = (await (await fetch('demo/files.json')).json())
                      .map(entry => typeof entry === 'string' ? {name: entry} : entry);
  // All fetched at once: one after the other, each would cost a round trip on a slow link.
  const contents = await Promise.all(entries.map(async ({name}) =>
    new Uint8Array(await (await fetched('demo/' + name)).arrayBuffer())));
  for (const [i, {name, time}] of entries.entries()) {
    await files.write(name, contents[i]);
    if (time) times.set(name, new Date(time).getTime());
  }
  const load = files.load, write = files.write;
  files.load = async () =>
    (await load()).map(f => times.has(f.name) ? {...f, time: times.get(f.name)} : f);
  files.write = async (name, bytes) => {
    await write(name, bytes);
    times.delete(name);
  };
  return files;
}

let audio = null;
let beeping = false;
// The buzzer: 2 kHz for a tenth of a second, one at a time.
function beep() {
  try {
    audio = audio || new AudioContext();
    if (beeping) return;
    beeping = true;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.value = 2000;
    gain.gain.value = 0.1;
    osc.connect(gain).connect(audio.destination);
    osc.onended = () => { beeping = false; };
    osc.start();
    osc.stop(audio.currentTime + 0.1);
  } catch (e) {
    beeping = false;  // no audio here: silent
  }
}

function wake() { if (module && module.zrsWake) module.zrsWake(); }

function withString(text, fn) {
  const size = module.lengthBytesUTF8(text) + 1;
  const at = module._malloc(size);
  module.stringToUTF8(text, at, size);
  try { return fn(at); } finally { module._free(at); }
}

function running() { return body.dataset.state === 'running'; }

function mapKey(code, key, mods) {
  if (!running()) return false;
  return withString(code, c => withString(key, k => module._zrs_web_key(c, k, mods))) !== 0;
}

function sendText(text) {
  if (!running()) return;
  if (withString(text, t => module._zrs_web_text(t)) > 0) beep();
  wake();
}

const text = K.textInput(ime, sendText);
ime.addEventListener('keydown', e => {
  // Tab, which the editor has no use for, leaves the screen as on any page.
  if (e.code === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) return;
  if (K.onKeyDown(e, mapKey)) wake();
});
ime.addEventListener('compositionstart', () => text.compositionStart());
ime.addEventListener('compositionend', e => text.compositionEnd(e.data));
ime.addEventListener('input', e => text.input(e.isComposing));
// (back to the selected placeholder whenever it has the keys: no caret to blink)
ime.addEventListener('focus', () => text.rest());
// The ring round the screen and the hint under it say whether the keys go to the editor.
ime.addEventListener('focus', () => body.classList.add('editor-focus'));
ime.addEventListener('blur', () => body.classList.remove('editor-focus'));

function focusEditor() {
  if (running()) ime.focus({preventScroll: true});
}

// Screen pixels of a pointer event; steps handed to the editor in order (a move, then the
// press the pump holds back until the editor has seen the move).
function at(e) { return K.pointerToScreen(e.clientX, e.clientY, canvas.getBoundingClientRect()); }
function send(x, y, button, down) {
  if (!running()) return;
  module._zrs_web_mouse(x, y, button, down ? 1 : 0);
  wake();
}
const finger = K.touchGesture(send, (fn, ms) => setTimeout(fn, ms), t => clearTimeout(t));
canvas.addEventListener('pointerdown', e => {
  e.preventDefault();
  focusEditor();
  canvas.setPointerCapture(e.pointerId);
  const [x, y] = at(e);
  if (e.pointerType === 'touch') {
    if (e.isPrimary) finger.down(x, y, e.clientX, e.clientY);
    return;
  }
  const b = K.busButton(e.button);
  if (b >= 0) send(x, y, b, true);
});
canvas.addEventListener('pointerup', e => {
  const [x, y] = at(e);
  if (e.pointerType === 'touch') {
    if (e.isPrimary) finger.up(x, y);
    return;
  }
  const b = K.busButton(e.button);
  if (b >= 0) send(x, y, b, false);
});
canvas.addEventListener('pointermove', e => {
  const [x, y] = at(e);
  if (e.pointerType === 'touch') {
    if (e.isPrimary) finger.move(x, y, e.clientX, e.clientY);
    return;
  }
  send(x, y, -1, false);
});
canvas.addEventListener('pointercancel', e => {
  if (e.pointerType === 'touch') finger.cancelled();
});
canvas.addEventListener('contextmenu', e => e.preventDefault());

// The key strip: each button is a key of the script's names (data-key) or a character
// (data-text), handed to the editor as the keyboard's are. A press does not take the focus.
strip.addEventListener('pointerdown', e => { if (e.target.closest('button')) e.preventDefault(); });
strip.addEventListener('click', e => {
  const b = e.target.closest('button');
  if (!b) return;
  if (b.dataset.text) sendText(b.dataset.text);
  else if (b.dataset.key) {
    const code = K.stripCode(b.dataset.key);
    if (code && mapKey(code, code, 0)) wake();
  }
});

// Shown where the main pointer is coarse, and on request elsewhere. With it, the editor's
// input field asks for no on-screen keyboard of the system, unless the user wants one.
const stripToggle = document.getElementById('strip-toggle');
const systemKeyboard = document.getElementById('system-keyboard');
const coarse = window.matchMedia('(pointer: coarse)');
let stripWanted = null;  // null: as the pointer says
function showStrip() {
  const shown = stripWanted === null ? coarse.matches : stripWanted;
  body.classList.toggle('coarse', coarse.matches);
  strip.hidden = !shown;
  stripToggle.textContent = shown ? 'Hide the key strip' : 'Show the key strip';
  stripToggle.setAttribute('aria-pressed', String(shown));
  systemKeyboard.hidden = !shown;
  ime.inputMode = shown ? 'none' : 'text';
  fit();
}
stripToggle.onclick = () => {
  stripWanted = strip.hidden;
  showStrip();
};
systemKeyboard.onclick = () => {
  ime.inputMode = 'text';
  ime.blur();
  focusEditor();
};
coarse.addEventListener('change', showStrip);

// Keys go back to the editor after any button or link of the page.
document.addEventListener('click', e => {
  if (e.target.closest('button, a') && !e.target.closest('#open, #elsewhere'))
    setTimeout(focusEditor, 0);
});

// The screen as large as fits the window (the strip beside it in a landscape window where
// that leaves the screen larger), sharp (keys.js's fitSize).
function fit() {
  const margin = 12;
  const width = document.documentElement.clientWidth - margin;
  const height = window.innerHeight - margin;
  const dpr = window.devicePixelRatio || 1;
  body.classList.remove('strip-side');
  let size = K.fitSize(width, height - (strip.hidden ? 0 : strip.offsetHeight + 8), dpr);
  if (!strip.hidden) {
    const beside = K.fitSize(width - 208, height, dpr);
    if (beside.width > size.width) {
      size = beside;
      body.classList.add('strip-side');
    }
  }
  canvas.style.width = size.width + 'px';
  canvas.style.height = size.height + 'px';
}
window.addEventListener('resize', fit);
// A phone turned while the editor runs: the screen back in view, where the new shape has put
// it (partly) below or above the window.
matchMedia('(orientation: portrait)').addEventListener('change', () => {
  if (!running()) return;
  fit();
  screenInView();
});

// The screen (and the strip) scrolled into view where part of it is out of the window.
function screenInView() {
  const stage = document.getElementById('stage');
  const r = stage.getBoundingClientRect();
  if (r.top < 0 || r.bottom > window.innerHeight) stage.scrollIntoView();
}
matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', fit);

// Leaving asks first while a slot is open or a changed file has not been downloaded.
let current = null;  // the files the editor works on
function unsaved() {
  return running() && module._zrs_web_slot_open() !== 0 ||
         current !== null && current.pending !== undefined && current.pending();
}
window.addEventListener('beforeunload', e => {
  if (unsaved()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

// One editor for each place (the demo, a folder, an image): a tab holds the place's lock
// while its editor runs. A second tab is told and may take over; the first then stops its
// editor where it is (no more input, no more writes) and says so. `how`: 'try' (null when
// another tab holds it), 'steal', or 'wait' (until the other tab lets it go; `signal` gives
// up waiting).
let held = null;  // {name, release}
function holdPlace(name, how, signal) {
  if (!navigator.locks) return Promise.resolve(true);
  const options = how === 'try' ? {ifAvailable: true} : how === 'steal' ? {steal: true} : {signal};
  return new Promise(resolve => {
    let release;
    const done = new Promise(r => { release = r; });
    navigator.locks.request(name, options, lock => {
      if (!lock) {
        resolve(false);
        return null;
      }
      if (held) held.release();
      held = {name, release};
      resolve(true);
      return done;
    }).catch(e => {
      if (e.name === 'AbortError' && held && held.release === release) takenOver();
      resolve(false);
    });
  });
}

function takenOver() {
  held = null;
  if (module) module.zrsStopped = true;
  if (current) current.stopped = true;
  body.dataset.state = 'stopped';
  body.classList.remove('editor-focus');
  say('This editor has stopped: the same files were opened in another tab, which works on ' +
      'them now. Reload to take them back.');
}

// Opens a place (its lock's name, what to call it, and how to open it) once this tab holds
// it: at once when no other tab does, else when the user chooses to take over or the other
// tab lets it go, whichever comes first.
async function inPlace(lockName, what, open) {
  if (await holdPlace(lockName, 'try')) return open();
  const panel = document.getElementById('elsewhere');
  body.dataset.state = 'elsewhere';
  document.getElementById('elsewhere-text').textContent =
      what + ' is open in another tab. One editor at a time works on the same files: go on ' +
      'there, or take over here (the other tab then stops).';
  panel.hidden = false;
  openSection.hidden = true;
  const waiting = new AbortController();
  let opened = false;
  const go = () => {
    if (opened) return;
    opened = true;
    panel.hidden = true;
    return open();
  };
  const takeOver = async () => {
    waiting.abort();
    if (await holdPlace(lockName, 'steal')) await go();
  };
  document.getElementById('take-over').onclick = () => takeOver().catch(failed);
  if (await holdPlace(lockName, 'wait', waiting.signal)) await go();
}

const IMAGE_DIR = '/image';

// The open buttons and the ways to open, shown again (with "Start again" beside them once the
// editor has run).
function showOpen(again = null) {
  document.getElementById('again')?.remove();
  if (again) document.getElementById('open-buttons').prepend(again);
  openSection.hidden = false;
}

// The image cannot be used: the reason, and when the saves lie in several directories, one
// button for each that starts the editor there.
function refused(files, line, choices) {
  body.dataset.state = 'refused';
  say(line);
  for (const choice of choices) {
    const b = document.createElement('button');
    b.className = 'choice';
    b.textContent = choice;
    b.onclick = () => start(files, choice.slice(choice.indexOf('::') + 2)).catch(failed);
    status.append(document.createElement('br'), b);
  }
  showOpen();
}

// `dir`: for an image, the directory in it the user chose (else the saves' one is found).
async function start(files, dir = null) {
  if (current && current !== files && current.pending && current.pending() &&
      !confirm('The changed files of the last editor have not been downloaded. Open anyway?'))
    return;
  if (current !== files) document.getElementById('downloads').hidden = true;
  current = files;
  openSection.hidden = true;
  say('starting ...');
  const loaded = await files.load();
  let frames = 0;
  body.dataset.frames = '0';
  const [compiled, glyphBytes] = await Promise.all([wasm, glyphs]);
  module = await createZrsedit({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(i => receive(i, compiled), failed);
      return {};
    },
    zrsCanvas: canvas.getContext('2d'),
    zrsFiles: {
      image: files.image,
      write: (name, bytes) => files.stopped ? Promise.reject(new Error('stopped')) :
                                              files.write(name, bytes),
      remove: name => files.stopped ? Promise.reject(new Error('stopped')) : files.remove(name),
    },
    zrsBeep: beep,
    // Frames shown, and when the first came (ms from the page's start): the tests and the
    // benchmark wait on these.
    zrsShown() {
      if (++frames === 1) body.dataset.firstFrameMs = String(Math.round(performance.now()));
      body.dataset.frames = String(frames);
    },
    // Started again on the same files as they are now, in a fresh instance of the module.
    zrsEnded(code) {
      body.dataset.state = 'ended';
      body.classList.remove('editor-focus');
      say('The editor has ended.');
      const again = document.createElement('button');
      again.id = 'again';
      again.textContent = 'Start again';
      again.onclick = () => start(files, dir).catch(failed);
      showOpen(again);
      again.focus();
    },
    zrsRefused: (line, choices) => refused(files, line, choices),
    print: t => console.log(t),
    printErr: t => console.warn(t),
  });
  // The history of replaced saves, kept for the place this editor works on.
  ZrsHistory.attach(module, files.changed ? 'picked ' + (files.image ? 'image' : 'files') :
                                            held ? held.name : 'this page');
  const FS = module.FS;
  FS.mkdir(GLYPHS.slice(0, GLYPHS.lastIndexOf('/')));
  FS.writeFile(GLYPHS, new Uint8Array(glyphBytes));
  const into = files.image ? IMAGE_DIR : GAME_DIR;
  FS.mkdir(into);
  for (const f of loaded) {
    const path = into + '/' + f.name;
    FS.writeFile(path, f.bytes);
    FS.utime(path, f.time, f.time);
  }
  body.dataset.state = 'running';
  say('');
  fit();
  // The screen (and the strip) in view, the heading too where the window has room for both.
  screenInView();
  focusEditor();
  if (!files.image) {
    module.callMain([GAME_DIR]);
    return;
  }
  const args = ['--image', IMAGE_DIR + '/' + loaded[0].name];
  module.callMain(dir === null ? args : [...args, dir]);
}

function failed(e) {
  say('Cannot open: ' + e.message);
  showOpen();
}

// The ways this browser has, one line each.
const canPickFolder = !!window.showDirectoryPicker;
const canWriteImage = !!window.showOpenFilePicker;
document.getElementById('way-folder').hidden = !canPickFolder;
document.getElementById('way-image-handle').hidden = !canWriteImage;
document.getElementById('way-image-download').hidden = canWriteImage;

const picker = document.getElementById('pick-files');
document.getElementById('open-files').onclick = () => picker.click();
picker.onchange = () => start(pickedFiles([...picker.files])).catch(failed);
const folderButton = document.getElementById('open-folder');
if (!canPickFolder) folderButton.hidden = true;
folderButton.onclick = async () => {
  try {
    const dir = await window.showDirectoryPicker({mode: 'readwrite'});
    await inPlace('zrsedit folder ' + dir.name, 'The folder ' + dir.name,
                  () => start(folderFiles(dir)));
  } catch (e) {
    if (e.name !== 'AbortError') failed(e);
  }
};
const imagePicker = document.getElementById('pick-image');
imagePicker.onchange = () =>
  start(pickedFiles([...imagePicker.files].slice(0, 1), true)).catch(failed);
document.getElementById('open-image').onclick = async () => {
  if (!canWriteImage) {
    imagePicker.click();
    return;
  }
  try {
    const [handle] = await window.showOpenFilePicker({multiple: false});
    await inPlace('zrsedit image ' + handle.name, 'The image ' + handle.name,
                  () => start(imageFile(handle)));
  } catch (e) {
    if (e.name !== 'AbortError') failed(e);
  }
};
showStrip();
if (new URLSearchParams(location.search).has('demo'))
  inPlace('zrsedit demo', 'The demo', () => demoFiles().then(start)).catch(failed);

// Offline after the first visit: the service worker (sw.js) keeps this build's files. It is
// registered once the page has loaded, so that its copies do not compete with the first one.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(e => console.warn('zrsedit: ' + e.message));
  });
}
})();
