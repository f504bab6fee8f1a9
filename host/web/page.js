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
const downloads = document.getElementById('downloads');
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
// each time the editor's volume has changed it.
function imageFile(handle) {
  return {
    image: true,
    async load() { return [await fileEntry(await handle.getFile())]; },
    async write(name, bytes) { await writeWhole(handle, bytes); },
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
// changed files are offered for download, and nothing else changes.
function pickedFiles(list, image = false) {
  const changed = new Map();
  function show() {
    downloads.replaceChildren();
    for (const [name, bytes] of changed) {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([bytes]));
      a.download = name;
      a.textContent = 'Download ' + name;
      downloads.append(a);
    }
  }
  return {
    async load() {
      const out = [];
      for (const file of list)
        if (image || GAME_FILE.test(file.name)) out.push(await fileEntry(file));
      return out;
    },
    image,
    async write(name, bytes) { changed.set(name, bytes.slice()); show(); },
    async remove(name) { changed.delete(name); show(); },
  };
}

// A fresh copy of the demo saves in the private storage, folder demo/, at each load.
async function demoFiles() {
  const root = await navigator.storage.getDirectory();
  await root.removeEntry('demo', {recursive: true}).catch(() => {});
  const dir = await root.getDirectoryHandle('demo', {create: true});
  const files = folderFiles(dir);
  const names = await (await fetch('demo/files.json')).json();
  for (const name of names) {
    const bytes = new Uint8Array(await (await fetch('demo/' + name)).arrayBuffer());
    await files.write(name, bytes);
  }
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

function mapKey(code, key, mods) {
  if (body.dataset.state !== 'running') return false;
  return withString(code, c => withString(key, k => module._zrs_web_key(c, k, mods))) !== 0;
}

function sendText(text) {
  if (body.dataset.state !== 'running') return;
  if (withString(text, t => module._zrs_web_text(t)) > 0) beep();
  wake();
}

const text = K.textInput(ime, sendText);
ime.addEventListener('keydown', e => { if (K.onKeyDown(e, mapKey)) wake(); });
ime.addEventListener('compositionstart', () => text.compositionStart());
ime.addEventListener('compositionend', e => text.compositionEnd(e.data));
ime.addEventListener('input', e => text.input(e.isComposing));

function pointer(e, button, down) {
  if (body.dataset.state !== 'running') return;
  const [x, y] = K.pointerToScreen(e.clientX, e.clientY, canvas.getBoundingClientRect());
  module._zrs_web_mouse(x, y, button, down ? 1 : 0);
  wake();
}
// The editor keeps the keyboard while the canvas is used: the input field takes the focus.
canvas.addEventListener('focus', () => ime.focus());
canvas.addEventListener('pointerdown', e => {
  e.preventDefault();
  ime.focus();
  canvas.setPointerCapture(e.pointerId);
  const b = K.busButton(e.button);
  if (b >= 0) pointer(e, b, true);
});
canvas.addEventListener('pointerup', e => {
  const b = K.busButton(e.button);
  if (b >= 0) pointer(e, b, false);
});
canvas.addEventListener('pointermove', e => pointer(e, -1, false));
canvas.addEventListener('contextmenu', e => e.preventDefault());

function fit() {
  const room = canvas.parentElement.clientWidth - 16;
  const k = K.fitScale(room, window.innerHeight - 120);
  canvas.style.width = 640 * k + 'px';
  canvas.style.height = 400 * k + 'px';
}
window.addEventListener('resize', fit);
fit();

window.addEventListener('beforeunload', e => {
  if (body.dataset.state === 'running' && module._zrs_web_slot_open()) {
    e.preventDefault();
    e.returnValue = '';
  }
});

const IMAGE_DIR = '/image';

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
  document.getElementById('open').hidden = false;
}

// `dir`: for an image, the directory in it the user chose (else the saves' one is found).
async function start(files, dir = null) {
  document.getElementById('open').hidden = true;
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
    zrsFiles: files,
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
      say('The editor has ended. ');
      const again = document.createElement('button');
      again.id = 'again';
      again.textContent = 'Start again';
      again.onclick = () => start(files, dir).catch(failed);
      status.append(again);
    },
    zrsRefused: (line, choices) => refused(files, line, choices),
    print: t => console.log(t),
    printErr: t => console.warn(t),
  });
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
  ime.focus();
  if (!files.image) {
    module.callMain([GAME_DIR]);
    return;
  }
  const args = ['--image', IMAGE_DIR + '/' + loaded[0].name];
  module.callMain(dir === null ? args : [...args, dir]);
}

function failed(e) {
  say('Cannot open: ' + e.message);
  document.getElementById('open').hidden = false;
}

const picker = document.getElementById('pick-files');
document.getElementById('open-files').onclick = () => picker.click();
picker.onchange = () => start(pickedFiles([...picker.files])).catch(failed);
const folderButton = document.getElementById('open-folder');
if (!window.showDirectoryPicker) folderButton.hidden = true;
folderButton.onclick = async () => {
  try {
    const dir = await window.showDirectoryPicker({mode: 'readwrite'});
    await start(folderFiles(dir));
  } catch (e) {
    if (e.name !== 'AbortError') failed(e);
  }
};
const imagePicker = document.getElementById('pick-image');
imagePicker.onchange = () =>
  start(pickedFiles([...imagePicker.files].slice(0, 1), true)).catch(failed);
document.getElementById('open-image').onclick = async () => {
  if (!window.showOpenFilePicker) {
    imagePicker.click();
    return;
  }
  try {
    const [handle] = await window.showOpenFilePicker({multiple: false});
    await start(imageFile(handle));
  } catch (e) {
    if (e.name !== 'AbortError') failed(e);
  }
};
if (new URLSearchParams(location.search).has('demo'))
  demoFiles().then(start).catch(failed);

// Offline after the first visit: the service worker (sw.js) keeps this build's files. It is
// registered once the page has loaded, so that its copies do not compete with the first one.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').catch(e => console.warn('zrsedit: ' + e.message));
  });
}
})();
