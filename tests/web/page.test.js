// The page in Debian's Chromium, against the headless runner: the same steps give the same
// picture (but for the mouse pointer, which only the page shows) and the same files.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const b = require('./browser.js');
const ref = require('./reference.js');

let server, url, browser;
test.before(async () => {
  ({server, url} = await b.startServer());
  browser = await b.launch();
});
test.after(async () => {
  await browser.close();
  server.close();
});

// A fresh ?demo page in UTC, and a fresh reference folder of the demo saves: the page's
// copies carry the generator's times, so the labels' dates agree.
async function demo() {
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
  return {page, dir: ref.demoFolder()};
}

const at = b.screenPoint;
const reference = ref.pictures;

test('the file list after cursor keys equals the runner\'s', async () => {
  const {page, dir} = await demo();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, reference(dir, ['key DOWN 2']), 'file list');
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('the weapons editor, opened by keys and a typed number, equals the runner\'s', async () => {
  const {page, dir} = await demo();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  // As a user does, typed once the form is up (opening it drops keys typed ahead).
  await ref.expectPicture(page, reference(dir, ['key DOWN 2', 'key RETURN'], true), 'form');
  await page.keyboard.type('5');
  await ref.expectPicture(page, reference(dir, ['key DOWN 2', 'key RETURN', 'type 5'], true),
                      'weapons editor');
  await page.close();
});

test('a click on a slot opens it as in the runner', async () => {
  const {page, dir} = await demo();
  const [x, y] = await at(page, 140, 162);
  await page.mouse.click(x, y);
  await ref.expectPicture(page, reference(dir, ['click left 140 162'], true), 'slot clicked');
  await page.close();
});

test('a press with no move before it acts where it is, as a tap or a pen does', async () => {
  const {page, dir} = await demo();
  const [x, y] = await at(page, 140, 162);
  // Chromium's own press and release there, no pointer motion before them.
  const cdp = await page.createCDPSession();
  for (const type of ['mousePressed', 'mouseReleased'])
    await cdp.send('Input.dispatchMouseEvent', {type, x, y, button: 'left', clickCount: 1});
  await ref.expectPicture(page, reference(dir, ['click left 140 162'], true), 'slot pressed');
  await page.close();
});

test('a drag of the list moves it as in the runner', async () => {
  const {page, dir} = await demo();
  const [x0, y0] = await at(page, 186, 89);
  const [x1, y1] = await at(page, 226, 137);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x1, y1, {steps: 12});
  await page.mouse.up();
  await ref.expectPicture(page, reference(dir, ['drag 186 89 226 137']), 'dragged list');
  await page.close();
});

test('a number typed and saved gives the runner\'s save and backup bytes', async () => {
  const {page, dir} = await demo();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(ref.demoFolder(), ['key DOWN 2', 'key RETURN'], true),
                      'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  ref.runSteps(dir, ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y']);
  const changed = fs.readdirSync(dir).filter(n => /\.old$/i.test(n));
  assert.strictEqual(changed.length, 1, 'the runner made one backup');
  const backup = changed[0], save = backup.replace(/old$/i, 'ZRS');
  // The page writes each file when the editor closes it.
  const want = fs.readFileSync(path.join(dir, save));
  assert.deepStrictEqual(await b.demoFileOnce(page, save, want), want);
  assert.deepStrictEqual(await b.demoFile(page, backup), fs.readFileSync(path.join(dir, backup)));
  // F10 and yes end the editor, and the page says so.
  await page.keyboard.press('F10');
  await page.keyboard.type('y');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  // Started again, the list comes back.
  await page.click('#again');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 10000});
  await b.nextFrame(page, 0);
  await page.close();
});

test('a save the storage refuses leaves the old file and the editor says so', async () => {
  const {page, dir} = await demo();
  // Another holder of the saves (a worker's exclusive access handles) makes every write fail.
  await page.evaluate(async () => {
    const code = `onmessage = async () => {
      const dir = await (await navigator.storage.getDirectory()).getDirectoryHandle('demo');
      const held = [];
      for await (const [name, h] of dir.entries())
        if (/ZRS$/.test(name)) held.push(await h.createSyncAccessHandle());
      onmessage = () => { held.forEach(h => h.close()); postMessage('released'); };
      postMessage('held');
    };`;
    window.zrsHolder = new Worker(URL.createObjectURL(new Blob([code])));
    await new Promise(r => { window.zrsHolder.onmessage = r; window.zrsHolder.postMessage(0); });
  });
  const steps = ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y'];
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(ref.demoFolder(), steps.slice(0, 2), true), 'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  // Not the list the runner shows after a save that went through: the editor's message.
  const savedDir = ref.demoFolder();
  const saved = reference(savedDir, steps);
  await new Promise(r => setTimeout(r, 1500));
  assert.ok(!ref.sameButPointer(await b.canvasPixels(page), saved[0]));
  // The message dismissed and the slot opened again: the editor reads the old values, as the
  // folder has them.
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(dir, ['key DOWN 2']), 'list after the message');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(ref.demoFolder(), steps.slice(0, 2), true),
                      'the slot opened again');
  await page.evaluate(async () => {
    await new Promise(r => { window.zrsHolder.onmessage = r; window.zrsHolder.postMessage(0); });
  });
  // The backup, which nobody held, was written; the save kept its old bytes.
  const backup = fs.readdirSync(savedDir).find(n => /\.old$/i.test(n));
  const name = backup.replace(/old$/i, 'ZRS');
  assert.deepStrictEqual(await b.demoFile(page, backup),
                         fs.readFileSync(path.join(savedDir, backup)));
  assert.deepStrictEqual(await b.demoFile(page, name),
                         fs.readFileSync(path.join(ref.demoFolder(), name)));
  await page.close();
});

test('leaving the page asks first while a slot is open, and only then', async () => {
  for (const open of [false, true]) {
    const {page, dir} = await demo();
    await page.keyboard.press('ArrowDown');
    if (open) {
      await page.keyboard.press('Enter');
      await ref.expectPicture(page, reference(ref.demoFolder(), ['key DOWN', 'key RETURN'], true),
                          'form');
    } else {
      await ref.expectPicture(page, reference(dir, ['key DOWN']), 'list');
    }
    const asked = [];
    page.on('dialog', d => { asked.push(d.type()); d.accept(); });
    await page.close({runBeforeUnload: true});
    await new Promise(r => setTimeout(r, 500));
    assert.deepStrictEqual(asked, open ? ['beforeunload'] : [], open ? 'slot open' : 'list');
  }
});

test('a character without a Shift-JIS form is refused with the buzzer', async () => {
  const {page, dir} = await demo();
  await page.evaluate(() => {
    window.zrsBeeps = [];
    const create = AudioContext.prototype.createOscillator;
    AudioContext.prototype.createOscillator = function() {
      const osc = create.call(this);
      const start = osc.start;
      osc.start = function() {
        window.zrsBeeps.push(osc.frequency.value);
        return start.apply(this, arguments);
      };
      return osc;
    };
  });
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(dir, ['key DOWN 2', 'key RETURN'], true), 'form');
  await page.keyboard.sendCharacter('\u{1F600}');
  await page.waitForFunction(() => window.zrsBeeps.length > 0, {timeout: 5000});
  assert.deepStrictEqual(await page.evaluate(() => window.zrsBeeps), [2000]);
  // Nothing of it reached the editor: the 5 typed next is where the runner has it.
  await page.keyboard.type('5');
  await ref.expectPicture(page, reference(dir, ['key DOWN 2', 'key RETURN', 'type 5'], true),
                      'after the refused character');
  await page.close();
});

test('picked files: the labels carry their times, the changed files are offered for download',
     async () => {
  const picked = ref.demoFolder();
  const dir = ref.demoFolder();
  for (const n of fs.readdirSync(picked)) {
    const t = fs.statSync(path.join(picked, n)).mtime;
    fs.utimesSync(path.join(dir, n), t, t);
  }
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(url + 'index.html');
  const input = await page.$('#pick-files');
  await input.uploadFile(...fs.readdirSync(picked).map(n => path.join(picked, n)));
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
  await ref.expectPicture(page, reference(dir, []), 'list of the picked files');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, reference(ref.demoFolder(), ['key DOWN 2', 'key RETURN'], true),
                      'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  ref.runSteps(dir, ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y']);
  const backup = fs.readdirSync(dir).find(n => /\.old$/i.test(n));
  const save = backup.replace(/old$/i, 'ZRS');
  await page.waitForFunction(() => document.querySelectorAll('#downloads a').length === 2,
                             {timeout: 10000});
  const offered = await page.evaluate(async () => {
    const out = {};
    for (const a of document.querySelectorAll('#downloads a'))
      out[a.download] = [...new Uint8Array(await (await fetch(a.href)).arrayBuffer())];
    return out;
  });
  assert.deepStrictEqual(Object.keys(offered).sort(), [save, backup].sort());
  assert.deepStrictEqual(Buffer.from(offered[save]), fs.readFileSync(path.join(dir, save)));
  assert.deepStrictEqual(Buffer.from(offered[backup]), fs.readFileSync(path.join(dir, backup)));
  // The picked files themselves are as they were.
  assert.deepStrictEqual(fs.readFileSync(path.join(picked, save)),
                         fs.readFileSync(path.join(ref.demoFolder(), save)));
  await page.close();
});

test('the waiting editor sleeps until the next tick that can change the picture', async () => {
  const {page} = await demo();
  // Every timer the page sets from here on, and whether it ran out.
  await page.evaluate(() => {
    window.zrsSleeps = [];
    const set = window.setTimeout;
    window.zrsTimers = [];
    window.setTimeout = function(fn, ms) {
      window.zrsSleeps.push(ms);
      const timer = {fired: false};
      window.zrsTimers.push(timer);
      return set.call(this, () => { timer.fired = true; fn(); }, ms);
    };
  });
  await b.settle(page);
  // Past the quick wakes that follow input (240 ticks), the list has nothing that changes by
  // itself: the page sleeps until input (a minute at most), never polls in short steps.
  await new Promise(r => setTimeout(r, 2500));
  const from = await page.evaluate(() => window.zrsSleeps.length);
  assert.ok(from >= 1, 'no sleep since the page settled');
  await new Promise(r => setTimeout(r, 2000));
  const sleeps = await page.evaluate(() => window.zrsSleeps);
  // The sleep it was in 2.5 s after settling, and any it began since (a loaded machine may
  // still have been in the quick wakes then): none a short poll.
  const lately = sleeps.slice(from - 1);
  assert.ok(lately.length <= 2, `${lately.length} sleeps in 2 s`);
  assert.ok(lately.every(ms => ms >= 30000), JSON.stringify(lately));
  // A key wakes it: the sleep's timer has a minute to run, so the frame can only come from
  // the key cutting the sleep short.
  const pending = sleeps.length - 1;
  const before = await b.frames(page);
  await page.keyboard.press('ArrowDown');
  await b.nextFrame(page, before);
  assert.strictEqual(await page.evaluate(n => window.zrsTimers[n].fired, pending), false);
  await page.close();
});

test('F5 and Backspace stay with the editor', async () => {
  const {page} = await demo();
  await page.evaluate(() => { window.zrsStayed = true; });
  const before = await b.frames(page);
  await page.keyboard.press('F5');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('ArrowDown');  // the editor still answers
  await b.nextFrame(page, before);
  assert.strictEqual(await page.evaluate(() => window.zrsStayed), true);
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
  await page.close();
});
