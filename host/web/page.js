// The page: where the saves come from and go back to, the canvas and its input, the run's
// start and end. The editor itself runs in the module (zrsedit.js / zrsedit.wasm).
'use strict';
(function() {
const K = globalThis.zrsKeys;
const GAME_DIR = '/game';
// The files of a game folder the editor reads or writes: the saves, their backups, the
// character-generator dumps and the single-byte font.
const GAME_FILE = /^(SAVE\d\.(ZRS|OLD)|FONT\.(ROM|BMP)|ANK\.FNT)$/i;
// A save or backup under the name a browser gives a second download of it ("SAVE1 (1).ZRS").
const DOWNLOAD_COPY = /^(SAVE\d) ?\(\d+\)(\.(ZRS|OLD))$/i;

const body = document.body;
const canvas = document.getElementById('screen');
const ime = document.getElementById('ime');
const status = document.getElementById('status');
const openSection = document.getElementById('open');
const strip = document.getElementById('strip');
const words = document.getElementById('words');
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

// The words for a file the browser would not write (a permission taken back, a full quota, a
// file held by another program): the editor shows its own message, this says why.
function notWritten(name, e) {
  const why = e.name === 'NotAllowedError' || e.name === 'SecurityError' ?
      'the browser was not allowed to write it' : e.message;
  say(`${name} was not written (${why}); the file keeps what it had.`);
}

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
      try {
        await writeWhole(handle, bytes);
      } catch (e) {
        notWritten(handle.name, e);
        throw e;
      }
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
      try {
        await writeWhole(await dir.getFileHandle(name, {create: true}), bytes);
      } catch (e) {
        notWritten(name, e);
        throw e;
      }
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

// Picked or dropped files as the editor will see them: the game's files by their own names, a
// browser's copy of a save ("SAVE1 (1).ZRS") as the save itself where the save is not among
// them, and a line for each file left out.
function gameFiles(list) {
  const byName = new Map();
  const notes = [];
  for (const file of list) if (GAME_FILE.test(file.name)) byName.set(file.name.toUpperCase(), file);
  for (const file of list) {
    if (GAME_FILE.test(file.name)) continue;
    const copy = DOWNLOAD_COPY.exec(file.name);
    const as = copy && (copy[1] + copy[2]).toUpperCase();
    if (as && !byName.has(as)) {
      byName.set(as, new File([file], as, {lastModified: file.lastModified}));
      notes.push(`${file.name} is read as ${as}.`);
    } else {
      notes.push(as ? `${file.name} is left out: ${as} is picked as well.` :
                      `${file.name} is left out: the editor reads the save files SAVE0.ZRS .. ` +
                      'SAVE9.ZRS and their backups.');
    }
  }
  return {files: [...byName.values()], notes};
}

// Files picked one by one (or one disk image) where the browser cannot write in place: the
// changed files stay in the page (and the editor, started again, reads them as they are now)
// until they are downloaded, and nothing else changes.
function pickedFiles(list, image = false) {
  const changed = new Map();  // name -> {bytes, time, downloaded}
  const files = {
    async load() {
      const out = [];
      for (const file of list)
        if (!changed.has(file.name)) out.push(await fileEntry(file));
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

// The saves before their backups: the save is what the game reads.
function downloadOrder(names) {
  const rank = n => /\.old$/i.test(n) ? 1 : 0;
  return [...names].sort((x, y) => rank(x) - rank(y) || (x < y ? -1 : x > y ? 1 : 0));
}

// The changed files: the button downloads the next one not yet downloaded, one a click (a
// browser starts one download for each click and holds back or asks about any more, which the
// page cannot see), and the line says which are downloaded and which not; a link for each.
function showDownloads(files) {
  const panel = document.getElementById('downloads');
  const all = document.getElementById('download-all');
  const note = document.getElementById('download-note');
  const links = document.getElementById('download-links');
  const names = downloadOrder(files.changed.keys());
  const waiting = names.filter(n => !files.changed.get(n).downloaded);
  const done = names.filter(n => files.changed.get(n).downloaded);
  const wasHidden = panel.hidden;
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
  all.hidden = waiting.length === 0;
  all.textContent = 'Download ' + waiting[0] +
                    (names.length > 1 ? ` (${done.length + 1} of ${names.length})` : '');
  all.onclick = () => {
    const c = files.changed.get(waiting[0]);
    saveAs(waiting[0], c.bytes);
    c.downloaded = true;
    showDownloads(files);
  };
  const list = ns => ns.join(', ');
  // (the second half left out where the window is small: page.css)
  const more = document.createElement('span');
  more.className = 'more';
  note.textContent = waiting.length ?
      (done.length ? `Downloaded: ${list(done)}. ` : '') + `Not downloaded yet: ${list(waiting)}.` :
      `Downloaded: ${list(names)}.`;
  more.textContent = waiting.length ?
      ' The changes are only in this page until you download them; then put them back where ' +
      'the originals came from.' :
      ' Put them back where the originals came from; a later save is offered here again.';
  note.append(more);
  // The screen makes room for the bar when it comes or goes.
  if (wasHidden !== panel.hidden && running()) {
    fit();
    screenInView();
  }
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

// Shown where the main pointer is coarse, and on request elsewhere. With it, or on a touch
// screen, the editor's input field asks for no on-screen keyboard of the system, unless the
// user asks for one: for that one use, until the field loses the keys.
const stripToggle = document.getElementById('strip-toggle');
const systemKeyboard = document.getElementById('system-keyboard');
const coarse = window.matchMedia('(pointer: coarse)');
let stripWanted = null;  // null: as the pointer says
function quietInput() { return coarse.matches || !strip.hidden; }
function showStrip() {
  const shown = stripWanted === null ? coarse.matches : stripWanted;
  body.classList.toggle('coarse', coarse.matches);
  strip.hidden = !shown;
  stripToggle.textContent = shown ? 'Hide the key strip' : 'Show the key strip';
  stripToggle.setAttribute('aria-pressed', String(shown));
  systemKeyboard.hidden = !quietInput();
  ime.inputMode = quietInput() ? 'none' : 'text';
  fit();
}
stripToggle.onclick = () => {
  stripWanted = strip.hidden;
  showStrip();
};
systemKeyboard.onclick = () => {
  ime.blur();
  ime.inputMode = 'text';
  focusEditor();
};
ime.addEventListener('blur', () => { ime.inputMode = quietInput() ? 'none' : 'text'; });
coarse.addEventListener('change', showStrip);

// Keys go back to the editor after any button or link of the page: at once, so that a key
// pressed right after the click is the editor's, and once more after what the click set off.
document.addEventListener('click', e => {
  if (e.target.closest('button, a') && !e.target.closest('#open, #elsewhere, #open-other-line')) {
    focusEditor();
    setTimeout(focusEditor, 0);
  }
});

// The strip beside the screen: five keys of 44 pixels and their gaps, as page.css has them,
// and margins.
const SIDE_STRIP = 5 * 44 + 4 * 4 + 8;

// The screen as large as fits the window (the strip beside it in a landscape window where
// that leaves the screen larger), sharp (keys.js's fitSize), above the downloads' bar when
// there is one.
function fit() {
  const margin = 12;
  const downloads = document.getElementById('downloads');
  const width = document.documentElement.clientWidth - margin;
  const height = window.innerHeight - margin - (downloads.hidden ? 0 : downloads.offsetHeight);
  const dpr = window.devicePixelRatio || 1;
  body.classList.remove('strip-side');
  let size = K.fitSize(width, height - (strip.hidden ? 0 : strip.offsetHeight + 8), dpr);
  if (!strip.hidden) {
    const beside = K.fitSize(width - SIDE_STRIP, height, dpr);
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

// The screen (and the strip) scrolled into view where part of it is out of the window or
// under the downloads' bar: its bottom just above the bar (the heading in view too where
// there is room for it), or its top at the window's top where there is not.
function screenInView() {
  const r = document.getElementById('stage').getBoundingClientRect();
  const downloads = document.getElementById('downloads');
  const room = window.innerHeight - (downloads.hidden ? 0 : downloads.offsetHeight);
  if (r.top < 0 || r.bottom > room)
    window.scrollBy(0, r.top < 0 || r.height > room ? r.top : r.bottom - room);
}
matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', fit);

// Leaving asks first while a slot is open or a changed file has not been downloaded.
let current = null;  // the files the editor works on
function slotOpen() { return running() && module._zrs_web_slot_open() !== 0; }
function undownloaded() { return current !== null && current.pending && current.pending(); }
function unsaved() { return slotOpen() || undownloaded(); }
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

// The running editor (if any) stopped where it is: no more input, pictures or writes. Its
// module is left to the garbage collector.
let run = null;  // {module, stopped}
function stopEditor() {
  if (!run) return;
  run.stopped = true;
  run.module.zrsStopped = true;
  run = null;
  body.classList.remove('editor-focus');
}

function takenOver() {
  held = null;
  stopEditor();
  body.dataset.state = 'stopped';
  ime.blur();
  say('This editor has stopped: the same files were opened in another tab, which works on ' +
      'them now. Reload to take them back.');
}

// Each choice of what to open (a pick, a drop, the demo at the page's start) is numbered: a
// start still under way gives up once a later choice is made, so that one editor runs, on
// the files last chosen. A choice also ends a wait for a place open in another tab.
let chosen = 0;
let waitingElsewhere = null;  // that wait's AbortController
function choose() {
  if (waitingElsewhere) {
    waitingElsewhere.abort();
    waitingElsewhere = null;
    document.getElementById('elsewhere').hidden = true;
  }
  return ++chosen;
}

// Opens a place (its lock's name, what to call it, and how to open it) once this tab holds
// it: at once when no other tab does, else when the user chooses to take over or the other
// tab lets it go, whichever comes first, unless another choice comes first.
async function inPlace(ticket, lockName, what, open) {
  if (await holdPlace(lockName, 'try')) return ticket === chosen && open();
  if (ticket !== chosen) return;
  const panel = document.getElementById('elsewhere');
  body.dataset.state = 'elsewhere';
  document.getElementById('elsewhere-text').textContent =
      what + ' is open in another tab. One editor at a time works on the same files: go on ' +
      'there, or take over here (the other tab then stops).';
  panel.hidden = false;
  openSection.hidden = true;
  const waiting = new AbortController();
  waitingElsewhere = waiting;
  let opened = false;
  const go = () => {
    if (opened || ticket !== chosen) return;
    opened = true;
    waitingElsewhere = null;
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

const TITLE = document.title;

// Starts the editor on `files` (their `what` names them to the user, `lock` the place this tab
// holds for them), in place of any editor running, after asking where that would lose
// changes. `dir`: for an image, the directory in it the user chose (else the saves' one is
// found); `ticket`: the choice it answers (a newer one makes it give up).
async function start(files, dir = null, ticket = choose(), notes = []) {
  if (current !== files && undownloaded() &&
      !confirm('The changed files of the last editor have not been downloaded. Open anyway?'))
    return;
  if (slotOpen() && !confirm('A slot is open in the editor: its changes are not saved. ' +
                             'Open anyway?'))
    return;
  if (ticket !== chosen) return;
  stopEditor();
  if (held && held.name !== files.lock) {
    held.release();
    held = null;
  }
  if (current !== files) document.getElementById('downloads').hidden = true;
  current = files;
  openSection.hidden = true;
  body.dataset.state = 'loading';
  document.getElementById('loading').textContent = `Loading ${files.what} ...`;
  canvas.getContext('2d').clearRect(0, 0, canvas.width, canvas.height);
  words.textContent = '';
  say(notes.join(' '));
  fit();
  const loaded = await files.load();
  body.dataset.frames = '0';
  const [compiled, glyphBytes] = await Promise.all([wasm, glyphs]);
  if (ticket !== chosen) return;
  const mine = {stopped: false, module: null};
  let frames = 0;
  const m = await createZrsedit({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then(i => receive(i, compiled), failed);
      return {};
    },
    zrsCanvas: canvas.getContext('2d'),
    zrsFiles: {
      image: files.image,
      write: (name, bytes) => mine.stopped ? Promise.reject(new Error('stopped')) :
                                             files.write(name, bytes),
      remove: name => mine.stopped ? Promise.reject(new Error('stopped')) : files.remove(name),
    },
    zrsBeep: beep,
    // Frames shown, and when the first came (ms from the page's start): the tests and the
    // benchmark wait on these.
    zrsShown() {
      if (mine.stopped) return;
      if (++frames === 1) body.dataset.firstFrameMs = String(Math.round(performance.now()));
      body.dataset.frames = String(frames);
    },
    // Started again on the same files as they are now, in a fresh instance of the module.
    zrsEnded(code) {
      if (mine.stopped) return;
      run = null;
      body.dataset.state = 'ended';
      body.classList.remove('editor-focus');
      document.title = TITLE;
      say('The editor has ended.');
      const again = document.createElement('button');
      again.id = 'again';
      again.textContent = 'Start again';
      again.onclick = () => start(files, dir).catch(failed);
      showOpen(again);
      again.focus();
    },
    zrsRefused: (line, choices) => { if (!mine.stopped) refused(files, line, choices); },
    zrsWords: text => { if (!mine.stopped) words.textContent = text; },
    print: t => console.log(t),
    printErr: t => console.warn(t),
  });
  if (ticket !== chosen) {
    m.zrsStopped = true;
    return;
  }
  mine.module = m;
  run = mine;
  module = m;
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
  // (as the window's title: the place's name)
  document.title =
      'zrsedit - ' + (files.handle ? files.handle.name : files.what.replace(/^the /, ''));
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
  if (running()) {
    say('Cannot go on: ' + e.message);
    return;
  }
  body.dataset.state = 'idle';
  say('Cannot open: ' + e.message);
  showOpen();
}

// The ways this browser has, one line each.
const canPickFolder = !!window.showDirectoryPicker;
const canWriteImage = !!window.showOpenFilePicker;
document.getElementById('way-folder').hidden = !canPickFolder;
document.getElementById('way-image-handle').hidden = !canWriteImage;
document.getElementById('way-image-download').hidden = canWriteImage;

function named(files, what, lock = null, handle = null) {
  files.what = what;
  files.lock = lock;
  files.handle = handle;
  return files;
}

// Two folders (or images) of one name are two places where the browser tells them apart
// (isSameEntry): the tab holding a place's lock answers whether a handle is its own.
const placesChannel = window.BroadcastChannel ? new BroadcastChannel('zrsedit places') : null;
if (placesChannel) {
  placesChannel.onmessage = async e => {
    const {ask, lock, handle} = e.data;
    if (!ask || !held || held.name !== lock || !current || !current.handle ||
        !current.handle.isSameEntry)
      return;
    const same = await current.handle.isSameEntry(handle).catch(() => true);
    placesChannel.postMessage({answer: ask, same});
  };
}
// Whether the tab holding `lock` works on `handle`: null when no tab says (or cannot tell).
function sameAsHolder(lock, handle) {
  if (!placesChannel) return Promise.resolve(null);
  const ask = Math.random().toString(36).slice(2);
  return new Promise(resolve => {
    const done = same => {
      placesChannel.removeEventListener('message', heard);
      clearTimeout(timer);
      resolve(same);
    };
    const heard = e => { if (e.data.answer === ask) done(e.data.same); };
    const timer = setTimeout(() => done(null), 500);
    placesChannel.addEventListener('message', heard);
    try {
      placesChannel.postMessage({ask, lock, handle});
    } catch (e) {
      done(null);  // a handle this browser cannot send
    }
  });
}
// The lock of the place `handle` is: its kind and name, and a number after them where a tab
// holds that name for another place of the same name.
async function placeLock(kind, handle) {
  if (!navigator.locks || !navigator.locks.query) return `zrsedit ${kind} ${handle.name}`;
  for (let n = 0; ; n++) {
    const name = `zrsedit ${kind} ${handle.name}` + (n ? ` #${n}` : '');
    const {held: taken} = await navigator.locks.query();
    if (!taken.some(l => l.name === name)) return name;
    if (await sameAsHolder(name, handle) !== false || n >= 9) return name;
  }
}

// The folder or image last opened through a handle, kept in this browser (IndexedDB), so that
// a later visit opens it again with one click and the browser's permission question.
function lastPlace(handle = undefined) {
  return new Promise(resolve => {
    const open = indexedDB.open('zrsedit', 1);
    open.onupgradeneeded = () => open.result.createObjectStore('places');
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const store = open.result.transaction('places', handle ? 'readwrite' : 'readonly')
                               .objectStore('places');
      const r = handle ? store.put(handle, 'last') : store.get('last');
      r.onsuccess = () => resolve(handle ? null : r.result || null);
      r.onerror = () => resolve(null);
    };
  }).catch(() => null);
}

// Save files picked or dropped (the download path); none among them is told, and nothing
// starts.
function openPicked(list) {
  const ticket = choose();
  const {files, notes} = gameFiles(list);
  if (!files.some(f => /^SAVE\d\.ZRS$/i.test(f.name))) {
    say([...notes, 'No save file (SAVE0.ZRS .. SAVE9.ZRS) among them: nothing opened.'].join(' '));
    return;
  }
  return start(named(pickedFiles(files), 'the picked save files'), null, ticket, notes);
}

// A picked folder, written in place, once the browser lets the page write it.
async function openFolder(dir) {
  const ticket = choose();
  if (!await mayWrite(dir)) {
    if (ticket === chosen)
      say(`No folder opened: the browser was not allowed to edit ${dir.name}.`);
    return;
  }
  lastPlace(dir);
  const lock = await placeLock('folder', dir);
  return inPlace(ticket, lock, 'The folder ' + dir.name,
                 () => start(named(folderFiles(dir), 'the folder ' + dir.name, lock, dir), null,
                             ticket));
}

// Whether the page may write `handle`: asked now, while the user's click still counts, rather
// than in the middle of a save.
async function mayWrite(handle) {
  if (!handle.queryPermission) return true;
  if (await handle.queryPermission({mode: 'readwrite'}) === 'granted') return true;
  try {
    return await handle.requestPermission({mode: 'readwrite'}) === 'granted';
  } catch (e) {
    return false;  // (no click to ask with)
  }
}

// A picked image: written in place where the browser lets the page write it; else the user
// chooses to ask again or to open it with a download of the changed image.
async function openImage(handle) {
  const ticket = choose();
  if (!await mayWrite(handle)) {
    if (ticket !== chosen) return;
    say(`The browser was not allowed to save changes to ${handle.name}.`);
    const again = document.createElement('button');
    again.className = 'choice';
    again.textContent = 'Allow saving to ' + handle.name;
    again.onclick = () => openImage(handle).catch(failed);
    const download = document.createElement('button');
    download.className = 'choice';
    download.textContent = 'Open it, and download the image after a save';
    download.onclick = async () => {
      const file = await handle.getFile();
      await start(named(pickedFiles([file], true), file.name), null, choose());
    };
    status.append(document.createElement('br'), again, download);
    showOpen();
    return;
  }
  lastPlace(handle);
  const lock = await placeLock('image', handle);
  await inPlace(ticket, lock, 'The image ' + handle.name,
                () => start(named(imageFile(handle), handle.name, lock, handle), null, ticket));
}

const picker = document.getElementById('pick-files');
document.getElementById('open-files').onclick = () => picker.click();
picker.onchange = () => {
  const list = [...picker.files];
  picker.value = '';
  Promise.resolve(openPicked(list)).catch(failed);
};
const folderButton = document.getElementById('open-folder');
if (!canPickFolder) folderButton.hidden = true;
folderButton.onclick = async () => {
  let dir;
  try {
    dir = await window.showDirectoryPicker({mode: 'readwrite'});
  } catch (e) {
    // The picker closed, or the permission to edit the folder refused: both say no more.
    if (e.name !== 'AbortError') failed(e);
    else say('No folder opened: the picker was closed, or the browser was not allowed to ' +
             'edit the folder (it asks for that to write the saves back into it).');
    return;
  }
  await openFolder(dir).catch(failed);
};
const imagePicker = document.getElementById('pick-image');
imagePicker.onchange = () => {
  const [file] = imagePicker.files;
  imagePicker.value = '';
  if (file) start(named(pickedFiles([file], true), file.name)).catch(failed);
};
document.getElementById('open-image').onclick = async () => {
  if (!canWriteImage) {
    imagePicker.click();
    return;
  }
  let handle;
  try {
    [handle] = await window.showOpenFilePicker({multiple: false});
  } catch (e) {
    if (e.name !== 'AbortError') failed(e);
    return;
  }
  await openImage(handle).catch(failed);
};

// While the editor runs (or loads), the open buttons come back on request; what is opened
// then ends it, after asking where that would lose changes.
document.getElementById('open-other').onclick = () => {
  openSection.hidden = false;
  openSection.scrollIntoView({block: 'nearest'});
  document.getElementById('open-files').focus();
};

// A folder, an image or save files dropped on the page open as if picked, not as the
// browser's own view of the file.
document.addEventListener('dragover', e => {
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('drop', e => {
  e.preventDefault();
  const items = [...e.dataTransfer.items].filter(i => i.kind === 'file');
  const files = [...e.dataTransfer.files];
  if (!files.length) return;  // (text, a link: not a place to open)
  const handles = items.map(i => i.getAsFileSystemHandle ? i.getAsFileSystemHandle() : null);
  (async () => {
    const got = (await Promise.all(handles.map(h => h && h.catch(() => null)))).filter(h => h);
    const dir = got.find(h => h.kind === 'directory');
    if (dir) return openFolder(dir);
    const saves = gameFiles(files);
    if (saves.files.length || files.length !== 1) return openPicked(files);
    // One file that is not a save: a disk image.
    const image = got.length === 1 && got[0].kind === 'file' ? got[0] : null;
    if (image && canWriteImage) return openImage(image);
    return start(named(pickedFiles(files, true), files[0].name));
  })().catch(failed);
});

showStrip();
// The place of the last visit offered again (not on the demo's page).
if (!new URLSearchParams(location.search).has('demo')) {
  lastPlace().then(handle => {
    if (!handle) return;
    const b = document.createElement('button');
    b.id = 'open-again';
    b.textContent = `Open ${handle.name} again`;
    b.onclick = () => (handle.kind === 'directory' ? openFolder(handle) : openImage(handle))
                          .catch(failed);
    document.getElementById('open-buttons').append(b);
  });
}
if (new URLSearchParams(location.search).has('demo')) {
  const ticket = choose();
  inPlace(ticket, 'zrsedit demo', 'The demo', async () => {
    const files = await demoFiles();
    if (ticket === chosen) await start(named(files, 'the demo', 'zrsedit demo'), null, ticket);
  }).catch(failed);
}

// Offline after the first visit: the service worker (sw.js) keeps this build's files. It is
// registered once the page has loaded, so that its copies do not compete with the first one.
// A new build's worker that takes over (sw.js) serves the next visit; the page says so.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(e => console.warn('zrsedit: ' + e.message));
  });
  let controlled = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.addEventListener('controllerchange', () => {
    if (controlled && !running()) say('A newer version of this page is ready: reload to use it.');
    controlled = true;
  });
}
})();
