// The headless runner's side of the page's tests: the same steps run by the native binary on
// a fresh copy of the demo saves, its screenshots read back as RGBA.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const assert = require('node:assert');
const {ROOT, canvasPixels} = require('./browser.js');

const BUILD = process.env.ZRS_NATIVE_BUILD || path.join(ROOT, 'build');
const made = [];
process.on('exit', () => made.forEach(d => fs.rmSync(d, {recursive: true, force: true})));

// A fresh game folder of demo saves, their times those the generator gives in UTC (the zone
// the runner and the tests' pages show), or as `times` says (name -> ms).
function demoFolder(times = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-web-ref-'));
  made.push(dir);
  execFileSync(path.join(BUILD, 'make_demo_saves'), [dir], {env: {...process.env, TZ: 'UTC'}});
  for (const [name, ms] of Object.entries(times))
    fs.utimesSync(path.join(dir, name), ms / 1000, ms / 1000);
  return dir;
}

// Runs the steps (script lines) in `dir`, the shots named in them written there; the run
// ends when the steps run out (exit status 3) or the editor ends (0).
function runSteps(dir, steps) {
  try {
    execFileSync(path.join(BUILD, 'zrsedit'), ['--headless', '--script', '-', dir],
                 {input: steps.join('\n') + '\n', env: {...process.env, TZ: 'UTC'},
                  stdio: ['pipe', 'ignore', 'pipe']});
  } catch (e) {
    if (e.status !== 3) throw e;
  }
}

// An 8-bit indexed PNG of the runner (640 x 400, palette of the screen), or an 8-bit RGB one
// (the icons), as RGBA bytes; `size` gets its width and height.
function readPng(file, size = {}) {
  const data = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, palette = null, bpp = 1;
  const idat = [];
  while (at < data.length) {
    const len = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const chunk = data.subarray(at + 8, at + 8 + len);
    if (type === 'IHDR') {
      width = chunk.readUInt32BE(0);
      height = chunk.readUInt32BE(4);
      if (chunk[8] !== 8 || (chunk[9] !== 3 && chunk[9] !== 2) || chunk[12] !== 0)
        throw new Error(file + ': not 8-bit indexed or RGB');
      bpp = chunk[9] === 2 ? 3 : 1;
    } else if (type === 'PLTE') {
      palette = chunk;
    } else if (type === 'IDAT') {
      idat.push(chunk);
    }
    at += 12 + len;
  }
  size.width = width;
  size.height = height;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const rows = [];
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? line[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = (line[x] + add) & 0xFF;
    }
    rows.push(line);
    prev = line;
  }
  const out = Buffer.alloc(width * height * 4);
  rows.forEach((line, y) => {
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      const rgb = bpp === 3 ? line.subarray(x * 3, x * 3 + 3) :
                              palette.subarray(line[x] * 3, line[x] * 3 + 3);
      out[o] = rgb[0];
      out[o + 1] = rgb[1];
      out[o + 2] = rgb[2];
      out[o + 3] = 255;
    }
  });
  return out;
}

// Where two 640x400 RGBA pictures differ: the box around all differing pixels (null when none).
function differences(a, b) {
  let box = null;
  for (let i = 0; i < 640 * 400; i++) {
    const o = i * 4;
    if (a[o] === b[o] && a[o + 1] === b[o + 1] && a[o + 2] === b[o + 2]) continue;
    const x = i % 640, y = Math.floor(i / 640);
    if (!box) box = {x0: x, y0: y, x1: x, y1: y};
    box.x0 = Math.min(box.x0, x);
    box.y0 = Math.min(box.y0, y);
    box.x1 = Math.max(box.x1, x);
    box.y1 = Math.max(box.y1, y);
  }
  return box;
}

// The two are the same picture but for what lies within one 16x16 box (the mouse pointer,
// which the page shows and the runner's screenshots leave out).
function sameButPointer(a, b) {
  const box = differences(a, b);
  return !box || (box.x1 - box.x0 < 16 && box.y1 - box.y0 < 16);
}

// The page's tests: waits until the canvas equals one of `pictures` but for the pointer's box.
async function expectPicture(page, pictures, what) {
  // Looked at until it matches, for up to 20 s: a loaded machine may take seconds to draw.
  let box = null;
  for (const end = Date.now() + 20000; Date.now() < end || box === null;) {
    await new Promise(r => setTimeout(r, 150));
    const canvas = await canvasPixels(page);
    if (pictures.some(p => sameButPointer(canvas, p))) return;
    box = differences(canvas, pictures[0]);
  }
  assert.fail(`${what}: the page's picture differs from the runner's within ` +
              JSON.stringify(box));
}

// The runner's pictures after `steps`: one, and with `phases` also those of the following
// ticks (a caret blinks), to be matched by the page at whatever moment it is looked at.
function pictures(dir, steps, phases = false) {
  const shots = [];
  const script = [...steps];
  const count = phases ? 16 : 1;
  for (let i = 0; i < count; i++) {
    if (i > 0) script.push('tick 8');
    const file = path.join(dir, `ref${i}.png`);
    script.push(`shot ${file}`);
    shots.push(file);
  }
  runSteps(dir, script);
  return shots.map(f => readPng(f));
}

// Waits until at least `seconds` are left of the current minute. The list shows a save's time to
// the minute: a page's save and the runner's of the same steps must fall in the same one.
async function clearOfMinuteEnd(seconds) {
  const left = () => 60 - new Date().getSeconds();
  while (left() < seconds) await new Promise(r => setTimeout(r, 250));
}

module.exports = {demoFolder, runSteps, readPng, differences, sameButPointer, expectPicture,
                  pictures, clearOfMinuteEnd};
