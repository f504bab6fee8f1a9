// The page on a desktop, as a user meets it: the keys after the page's own buttons and after
// leaving the screen, the one download button and the question before changes are lost, the
// open buttons after quitting, one editor per place across tabs, the icon and the manifest.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const b = require('./browser.js');
const ref = require('./reference.js');

const SAVE_STEPS = ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y'];

let server, url, browser;
const made = [];
test.before(async () => {
  ({server, url} = await b.startServer());
  browser = await b.launch();
});
test.afterEach(async () => {
  for (const p of await browser.pages()) await p.close().catch(() => {});
});
test.after(async () => {
  await browser.close();
  server.close();
  made.forEach(d => fs.rmSync(d, {recursive: true, force: true}));
});

async function newPage() {
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  await page.setViewport({width: 1400, height: 1000});
  return page;
}

async function running(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
}

// The demo saves picked one by one (the download path), the page's labels as the runner's.
async function pickedDemo() {
  const picked = ref.demoFolder();
  const page = await newPage();
  await page.goto(url + 'index.html');
  await (await page.$('#pick-files')).uploadFile(
      ...fs.readdirSync(picked).map(n => path.join(picked, n)));
  await running(page);
  return page;
}

// The save of SAVE_STEPS, typed; the runner's picture of the list after it.
async function save(page) {
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), SAVE_STEPS.slice(0, 2), true),
                          'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
}

function runnerSaved() {
  const dir = ref.demoFolder();
  ref.runSteps(dir, SAVE_STEPS);
  const backup = fs.readdirSync(dir).find(n => /\.old$/i.test(n));
  return {dir, backup, save: backup.replace(/old$/i, 'ZRS')};
}

// The download button clicked once for each file it offers (a browser starts one download a
// click).
async function downloadAll(page) {
  for (let i = 0; i < 4 && await page.$eval('#download-all', e => !e.hidden); i++)
    await page.click('#download-all');
}

test('one button downloads the save, then its backup; the keys then still reach the editor, ' +
     'and again after leaving the screen with Tab and coming back', async () => {
  const page = await pickedDemo();
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-web-downloads-'));
  made.push(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: downloads});
  // The runner's saves right after the page's, in the same minute (the list shows its time;
  // on a loaded machine the save takes a while).
  await ref.clearOfMinuteEnd(30);
  await save(page);
  const afterKey = ref.pictures(ref.demoFolder(), [...SAVE_STEPS, 'key DOWN']);
  const afterTwo = ref.pictures(ref.demoFolder(), [...SAVE_STEPS, 'key DOWN 2']);
  const want = runnerSaved();
  await page.waitForSelector('#download-all', {visible: true, timeout: 10000});
  assert.match(await page.$eval('#download-note', e => e.textContent), /only in this page/);
  await downloadAll(page);
  for (let tries = 0; tries < 300 && fs.readdirSync(downloads).filter(n => !/crdownload$/.test(n))
                                       .length < 2; tries++)
    await new Promise(r => setTimeout(r, 100));
  assert.deepStrictEqual(fs.readdirSync(downloads).sort(), [want.backup, want.save].sort());
  for (const n of [want.save, want.backup])
    assert.deepStrictEqual(fs.readFileSync(path.join(downloads, n)),
                           fs.readFileSync(path.join(want.dir, n)), n);
  // The keys go to the editor after the button.
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, afterKey, 'a key after the button');
  // Tab leaves the screen (the ring goes, the hint says how to come back) ...
  await page.keyboard.press('Tab');
  assert.deepStrictEqual(await page.evaluate(() => [
    document.activeElement.closest('#downloads') !== null,
    document.body.classList.contains('editor-focus'),
    getComputedStyle(document.getElementById('left-hint')).display]),
    [true, false, 'block']);
  await page.keyboard.press('ArrowDown');  // not the editor's now
  // ... and Shift+Tab comes back: the keys reach the editor again.
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  assert.strictEqual(await page.evaluate(() => document.body.classList.contains('editor-focus')),
                     true);
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, afterTwo, 'a key after leaving and coming back');
});

test('reloading with changes not downloaded asks first; once downloaded it does not',
     async () => {
  const page = await pickedDemo();
  await save(page);
  await page.waitForSelector('#download-all', {visible: true, timeout: 10000});
  const asked = [];
  page.on('dialog', d => {
    asked.push(d.type());
    d.dismiss();  // stay
  });
  await page.reload({timeout: 3000}).catch(() => {});
  await new Promise(r => setTimeout(r, 500));
  assert.deepStrictEqual(asked, ['beforeunload']);
  // Still the same page, the changes still offered.
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'deny'});
  await downloadAll(page);
  await page.reload();
  assert.deepStrictEqual(asked, ['beforeunload']);
});

test('picked files started again are read as the editor saved them', async () => {
  const page = await pickedDemo();
  await save(page);
  await page.waitForSelector('#download-all', {visible: true, timeout: 10000});
  await page.keyboard.press('F10');
  await page.keyboard.type('y');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  await page.click('#again');
  await running(page);
  // The saved slot opened again shows the new number: the runner's, opened in its saved folder.
  const {dir} = runnerSaved();
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(dir, ['key DOWN 2', 'key RETURN'], true),
                          'the saved slot again');
  // Still offered for download.
  assert.strictEqual(await page.$eval('#downloads', e => e.hidden), false);
});

test('after quitting the open buttons come back beside "Start again"', async () => {
  const page = await newPage();
  await page.goto(url + 'index.html?demo');
  await running(page);
  assert.strictEqual(await page.$eval('#open', e => e.hidden), true);
  await page.keyboard.press('F10');
  await page.keyboard.type('y');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  const shown = await page.evaluate(() => ['open', 'again', 'open-files', 'open-image'].map(
      id => document.getElementById(id).getBoundingClientRect().height > 0));
  assert.deepStrictEqual(shown, [true, true, true, true]);
  assert.strictEqual(await page.$eval('#again', e => e.parentElement.id), 'open-buttons');
  await page.click('#again');
  await running(page);
});

// The demo running in one tab, and a second tab on it told that it is open elsewhere.
async function twoDemoTabs() {
  const first = await newPage();
  await first.goto(url + 'index.html?demo');
  await running(first);
  const second = await newPage();
  await second.goto(url + 'index.html?demo');
  await second.waitForFunction(() => document.body.dataset.state === 'elsewhere',
                               {timeout: 10000});
  return {first, second};
}

test('a second tab on the demo is told and waits; the first tab\'s save lands in its own ' +
     'files; taking over stops the first tab', async () => {
  const {first, second} = await twoDemoTabs();
  assert.match(await second.$eval('#elsewhere-text', e => e.textContent), /another tab/);
  assert.strictEqual(await second.$eval('#take-over', e => e.hidden), false);
  await first.bringToFront();
  await save(first);
  const want = runnerSaved();
  const saved = fs.readFileSync(path.join(want.dir, want.save));
  assert.deepStrictEqual(await b.demoFileOnce(first, want.save, saved), saved);
  assert.deepStrictEqual(await b.demoFile(first, want.backup),
                         fs.readFileSync(path.join(want.dir, want.backup)));
  // Taken over: the second tab starts on a fresh demo, the first says it has stopped and its
  // keys no longer reach an editor.
  await second.bringToFront();
  await second.click('#take-over');
  await running(second);
  await first.waitForFunction(() => document.body.dataset.state === 'stopped', {timeout: 10000});
  assert.match(await first.$eval('#status', e => e.textContent), /another tab/);
  const fresh = fs.readFileSync(path.join(ref.demoFolder(), want.save));
  assert.deepStrictEqual(await b.demoFile(second, want.save), fresh);
  await first.bringToFront();
  const before = await b.frames(first);
  await first.keyboard.press('ArrowDown');
  await new Promise(r => setTimeout(r, 800));
  assert.strictEqual(await b.frames(first), before);
});

test('a tab waiting for the demo opens it once the other tab has gone', async () => {
  const {first, second} = await twoDemoTabs();
  await first.close();
  await running(second);
  await second.keyboard.press('ArrowDown');
  await ref.expectPicture(second, ref.pictures(ref.demoFolder(), ['key DOWN']), 'list');
});

test('at 1.25 device pixels to one, the screen has three device pixels to each of its own',
     async () => {
  const page = await browser.newPage();
  await page.setViewport({width: 1740, height: 1212, deviceScaleFactor: 1.25});
  await page.goto(url + 'index.html?demo');
  await running(page);
  const width = await page.$eval('#screen', e => e.getBoundingClientRect().width);
  assert.strictEqual(width * 1.25, 3 * 640);
});

test('the page says what it is, has the icon and a manifest to install it', async () => {
  const page = await newPage();
  await page.goto(url + 'index.html');
  const got = await page.evaluate(async () => {
    const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
    return {title: document.title, h1: document.querySelector('h1').textContent.trim(),
            description: document.querySelector('meta[name=description]').content,
            viewport: document.querySelector('meta[name=viewport]').content,
            icon: document.querySelector('link[rel=icon]').getAttribute('href'), manifest,
            canvasShown: document.getElementById('screen').getBoundingClientRect().height > 0};
  });
  assert.match(got.title, /save/i);
  assert.strictEqual(got.h1, 'zrsedit');
  assert.match(got.description, /PC-9801/);
  assert.match(got.viewport, /width=device-width/);
  assert.strictEqual(got.canvasShown, false, 'no empty screen before anything is open');
  assert.strictEqual(got.manifest.display, 'standalone');
  assert.ok(got.manifest.name && got.manifest.start_url);
  // The icons are the Linux icon's picture: the 128-pixel one itself, the others its average
  // or its enlargement.
  const linux = ref.readPng(path.join(process.env.ZRS_NATIVE_BUILD || path.join(b.ROOT, 'build'),
                                      'packaging/zrsedit-128.png'));
  const sizes = [got.icon, ...got.manifest.icons.map(i => i.src)];
  for (const src of sizes) {
    const size = {};
    const px = ref.readPng(path.join(b.SITE, src), size);
    const k = size.width / 128;
    const declared = got.manifest.icons.find(i => i.src === src);
    if (declared) assert.strictEqual(declared.sizes, `${size.width}x${size.height}`);
    if (k < 1) continue;
    for (let y = 0; y < size.height; y++)
      for (let x = 0; x < size.width; x++) {
        const o = (y * size.width + x) * 4, l = (Math.floor(y / k) * 128 + Math.floor(x / k)) * 4;
        if (px[o] !== linux[l] || px[o + 1] !== linux[l + 1] || px[o + 2] !== linux[l + 2])
          assert.fail(`${src}: (${x}, ${y}) is not the Linux icon's pixel`);
      }
  }
});
