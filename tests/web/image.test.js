// "Open disk image" in Chromium, against the headless runner on a copy of the same image: the
// same pictures, and the same image after a save, written back in place through a file handle
// (the private file system stands in for the picker) or offered for download without one.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {execFileSync, spawnSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const b = require('./browser.js');
const ref = require('./reference.js');

const BUILD = process.env.ZRS_NATIVE_BUILD || path.join(b.ROOT, 'build');
const SAVE_STEPS = ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y'];

let server, url, browser;
const made = [];
test.before(async () => {
  ({server, url} = await b.startServer());
  browser = await b.launch();
});
test.after(async () => {
  await browser.close();
  server.close();
  made.forEach(d => fs.rmSync(d, {recursive: true, force: true}));
});

function scratch() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-web-image-'));
  made.push(dir);
  return dir;
}

// The demo saves in \SAVEDATA of a fresh image (GAME.FDI or GAME.HDI), made by the project's
// own tool.
function demoImage(ext) {
  const file = path.join(scratch(), 'GAME.' + ext);
  execFileSync(path.join(BUILD, 'make_demo_saves'), ['--image', file]);
  return file;
}

// A copy of `file`, under the same name, in a folder of its own.
function copyOf(file) {
  const to = path.join(scratch(), path.basename(file));
  fs.copyFileSync(file, to);
  return to;
}

// The runner's picture after `steps` on a copy of `image` (ARG: what follows the image name,
// e.g. "::\\OTHER"), with the following ticks' ones when a caret may blink.
function reference(image, steps, phases = false, arg = '') {
  const copy = copyOf(image);
  const shots = [];
  const script = [...steps];
  for (let i = 0; i < (phases ? 16 : 1); i++) {
    if (i > 0) script.push('tick 8');
    const file = path.join(path.dirname(copy), `ref${i}.png`);
    script.push(`shot ${file}`);
    shots.push(file);
  }
  ref.runSteps(copy + arg, script);
  return shots.map(f => ref.readPng(f));
}

// What the runner says of an image it cannot use: its lines on standard error, run in the
// image's folder so that the image is named as the page names it.
function refusal(image) {
  const r = spawnSync(path.join(BUILD, 'zrsedit'), ['--headless', path.basename(image)],
                      {cwd: path.dirname(image), input: '', encoding: 'utf8'});
  return r.stderr.trim().split('\n').map((l, i) => i === 0 ? l.replace(/^zrsedit: /, '') : l);
}

// The two images are the same but for the time and date fields of directory entries (bytes
// 22 to 25 of a 32-byte entry; the page and the runner write at different moments).
function assertSameImage(got, want, what) {
  assert.strictEqual(got.length, want.length, what + ': size');
  const differing = [];
  for (let i = 0; i < got.length; i++) if (got[i] !== want[i]) differing.push(i);
  const elsewhere = differing.filter(o => o % 32 < 22 || o % 32 > 25);
  assert.deepStrictEqual(elsewhere, [], what + ': bytes differing outside entry times');
  assert.ok(differing.length <= 16, `${what}: ${differing.length} time bytes differ`);
}

// A page in UTC that answers `image-under-test` with the bytes of `file`; with `picker`, the
// picker hands a private-storage copy of it (folder images/), else there is none and the
// page falls back to its file input.
async function imagePage(file, picker = true) {
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  await page.setViewport({width: 1400, height: 1000});
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.setRequestInterception(true);
  page.on('request', r => {
    if (r.url().endsWith('/image-under-test'))
      r.respond({status: 200, contentType: 'application/octet-stream', body: fs.readFileSync(file)});
    else
      r.continue();
  });
  if (!picker)
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'showOpenFilePicker', {value: undefined});
    });
  await page.goto(url + 'index.html');
  if (picker) {
    await page.evaluate(async name => {
      const root = await navigator.storage.getDirectory();
      await root.removeEntry('images', {recursive: true}).catch(() => {});
      const dir = await root.getDirectoryHandle('images', {create: true});
      const handle = await dir.getFileHandle(name, {create: true});
      const w = await handle.createWritable();
      await w.write(await (await fetch('image-under-test')).arrayBuffer());
      await w.close();
      window.showOpenFilePicker = async () => [handle];
    }, path.basename(file));
    await page.click('#open-image');
  } else {
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-image')]);
    await chooser.accept([file]);
  }
  await page.waitForFunction(() => document.body.dataset.state !== 'idle', {timeout: 20000});
  return page;
}

// (Generous waits: a loaded machine can take long to start the page; they bound a hang only.)
async function running(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 60000});
  await b.nextFrame(page, 0, 60000);
}

// The slot opened, 5 typed, and the save confirmed, as the steps above.
async function typeAndSave(page, image) {
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(image, SAVE_STEPS.slice(0, 2), true), 'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
}

for (const ext of ['FDI', 'HDI']) {
  test(`a demo ${ext}: the list as the runner's, and a save writes the runner's image in place`,
       async () => {
    const image = demoImage(ext);
    const page = await imagePage(image);
    await running(page);
    await ref.expectPicture(page, reference(image, []), 'file list');
    await typeAndSave(page, image);
    const want = copyOf(image);
    ref.runSteps(want, SAVE_STEPS);
    const wanted = fs.readFileSync(want);
    assert.ok(!wanted.equals(fs.readFileSync(image)), 'the runner changed its image');
    // The image goes back when the editor closes the written files: the save is the last.
    let got = null;
    for (let tries = 0; tries < 200; tries++) {
      // While a writable stream commits, the private storage may briefly have no such file, or
      // one whose snapshot changed under the read.
      try {
        got = await b.demoFile(page, path.basename(image), 'images');
      } catch (e) {
        if (!/NotFoundError|NotReadableError/.test(String(e))) throw e;
        await new Promise(r => setTimeout(r, 100));
        continue;
      }
      if (got.length === wanted.length && got.subarray(0, 4096).equals(wanted.subarray(0, 4096)) &&
          !got.equals(fs.readFileSync(image))) {
        await b.settle(page);
        got = await b.demoFile(page, path.basename(image), 'images');
        break;
      }
      await new Promise(r => setTimeout(r, 100));
    }
    assertSameImage(got, wanted, ext);
    assert.deepStrictEqual(page.errors, []);
    await page.close();
  });
}

test('a refused write-back keeps the old image and the editor says so', async () => {
  const image = demoImage('FDI');
  const page = await imagePage(image);
  await running(page);
  // Another holder of the image (a worker's exclusive access handle) makes the write fail.
  await page.evaluate(async () => {
    const code = `onmessage = async () => {
      const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('images');
      const held = [];
      for await (const [name, h] of dir.entries()) held.push(await h.createSyncAccessHandle());
      onmessage = () => { held.forEach(h => h.close()); postMessage('released'); };
      postMessage('held');
    };`;
    window.zrsHolder = new Worker(URL.createObjectURL(new Blob([code])));
    await new Promise(r => { window.zrsHolder.onmessage = r; window.zrsHolder.postMessage(0); });
  });
  await typeAndSave(page, image);
  const saved = reference(image, SAVE_STEPS);
  await new Promise(r => setTimeout(r, 1500));
  assert.ok(!ref.sameButPointer(await b.canvasPixels(page), saved[0]), 'not the saved list');
  // Past the message, the slot opened again holds the old values, as the image does.
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(image, ['key DOWN 2']), 'list after the message');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(image, SAVE_STEPS.slice(0, 2), true), 'slot again');
  await page.evaluate(async () => {
    await new Promise(r => { window.zrsHolder.onmessage = r; window.zrsHolder.postMessage(0); });
  });
  assert.ok((await b.demoFile(page, path.basename(image), 'images')).equals(
      fs.readFileSync(image)), 'the old image');
  await page.close();
});

test('an image another program changed meanwhile is not written over, and the page says so',
     async () => {
  const image = demoImage('FDI');
  const page = await imagePage(image);
  await running(page);
  // Another program rewrites the file after the page read it (the same size, a new time).
  const theirs = await page.evaluate(async name => {
    const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('images');
    const handle = await dir.getFileHandle(name);
    const bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    bytes[bytes.length - 1] ^= 0x5A;
    await new Promise(r => setTimeout(r, 20));
    const w = await handle.createWritable();
    await w.write(bytes);
    await w.close();
    return Array.from(bytes.subarray(bytes.length - 16));
  }, path.basename(image));
  await typeAndSave(page, image);
  await page.waitForFunction(() => /another program/.test(document.getElementById('status')
                                                             .textContent), {timeout: 10000});
  assert.strictEqual(await page.$eval('#status', e => e.textContent),
                     'GAME.FDI was changed by another program since it was opened: ' +
                     'not written back');
  // The editor's failure path: not the saved list.
  const saved = reference(image, SAVE_STEPS);
  await new Promise(r => setTimeout(r, 1000));
  assert.ok(!ref.sameButPointer(await b.canvasPixels(page), saved[0]), 'not the saved list');
  const now = await b.demoFile(page, path.basename(image), 'images');
  assert.deepStrictEqual(Array.from(now.subarray(now.length - 16)), theirs, 'their bytes');
  const mine = fs.readFileSync(image);
  assert.ok(now.subarray(0, now.length - 1).equals(mine.subarray(0, mine.length - 1)),
            'nothing of the save written');
  await page.close();
});

test('without a file handle the changed image, and only it, is offered for download',
     async () => {
  const image = demoImage('FDI');
  const before = fs.readFileSync(image);
  const page = await imagePage(image, false);
  await running(page);
  await ref.expectPicture(page, reference(image, []), 'file list');
  await typeAndSave(page, image);
  const want = copyOf(image);
  ref.runSteps(want, SAVE_STEPS);
  await page.waitForFunction(() => document.querySelectorAll('#downloads a').length > 0,
                             {timeout: 10000});
  await b.settle(page);
  const offered = await page.evaluate(async () => {
    const out = [];
    for (const a of document.querySelectorAll('#downloads a')) {
      const d = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
      let s = '';
      for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode(...d.subarray(i, i + 8192));
      out.push({name: a.download, b64: btoa(s)});
    }
    return out;
  });
  assert.deepStrictEqual(offered.map(o => o.name), ['GAME.FDI']);
  assertSameImage(Buffer.from(offered[0].b64, 'base64'), fs.readFileSync(want), 'download');
  assert.ok(fs.readFileSync(image).equals(before), 'the picked image is as it was');
  await page.close();
});

test('a damaged image shows the runner\'s one-line reason and the editor does not start',
     async () => {
  const image = demoImage('FDI');
  const bytes = fs.readFileSync(image);
  // The boot sector (after the FDI's 4096-byte header) claims a root directory of 65535
  // entries, which leaves the volume no room for data.
  bytes[4096 + 0x11] = 0xFF;
  bytes[4096 + 0x12] = 0xFF;
  fs.writeFileSync(image, bytes);
  const [line, ...rest] = refusal(image);
  assert.deepStrictEqual(rest, []);
  assert.match(line, /^GAME\.FDI: /);
  const page = await imagePage(image);
  await page.waitForFunction(() => document.body.dataset.state === 'refused', {timeout: 10000});
  assert.strictEqual(await page.$eval('#status', e => e.textContent), line);
  assert.strictEqual(await b.frames(page), 0);
  assert.strictEqual(await page.$eval('#open', e => e.hidden), false);
  await page.close();
});

test('a file of no image kind is refused as such', async () => {
  const file = path.join(scratch(), 'NOTES.TXT');
  fs.writeFileSync(file, 'not a disk\n'.repeat(300));
  const page = await imagePage(file);
  await page.waitForFunction(() => document.body.dataset.state === 'refused', {timeout: 10000});
  assert.strictEqual(await page.$eval('#status', e => e.textContent),
                     'NOTES.TXT: not a disk image known here');
  assert.strictEqual(await b.frames(page), 0);
  await page.close();
});

test('saves in two directories: the page lists them as the runner does and opens the chosen',
     async () => {
  const image = demoImage('FDI');
  const save = path.join(scratch(), 'SAVE1.ZRS');
  execFileSync('mcopy', ['-i', image + '@@4096', '::SAVEDATA/SAVE1.ZRS', save]);
  execFileSync('mmd', ['-i', image + '@@4096', '::OTHER']);
  execFileSync('mcopy', ['-i', image + '@@4096', save, '::OTHER/SAVE1.ZRS']);
  const [line, ...choices] = refusal(image);
  assert.strictEqual(choices.length, 2);
  const page = await imagePage(image);
  await page.waitForFunction(() => document.body.dataset.state === 'refused', {timeout: 10000});
  const shown = await page.$eval('#status', e => ({
    text: e.firstChild.textContent,
    choices: [...e.querySelectorAll('button.choice')].map(c => c.textContent),
  }));
  assert.deepStrictEqual(shown, {text: line, choices});
  const other = choices.findIndex(c => /OTHER/.test(c));
  await page.click(`#status button.choice:nth-of-type(${other + 1})`);
  await running(page);
  await ref.expectPicture(page, reference(image, [], false, choices[other].slice('GAME.FDI'.length)),
                      'the list in the chosen directory');
  await page.close();
});
