// The page as a first visitor meets it, in a browser profile of its own with a download
// folder and the browser's limit on downloads in place: the changed files downloaded one a
// click, one editor for the last choice made while the demo loads, the page's words for what
// went wrong where they are seen, keys a thumb can hit, and the input field's keyboard.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const b = require('./browser.js');
const ref = require('./reference.js');

const SAVE_STEPS = ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y'];
const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const SMALL_PHONE = {width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const turned = v => ({...v, width: v.height, height: v.width, isLandscape: true});
const PHONES = [PHONE, SMALL_PHONE, turned(PHONE), turned(SMALL_PHONE)];
const DESKTOP = {width: 1366, height: 768};
const DESKTOPS = [DESKTOP, {width: 1920, height: 1080}];

let server, url, browser, downloads;
const made = [];
function scratch(what) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `zrs-web-${what}-`));
  made.push(dir);
  return dir;
}
test.before(async () => {
  ({server, url} = await b.startServer());
  downloads = scratch('downloads');
  browser = await b.launch({downloads});
});
test.afterEach(async () => {
  for (const p of await browser.pages()) await p.close().catch(() => {});
});
test.after(async () => {
  await browser.close();
  server.close();
  made.forEach(d => fs.rmSync(d, {recursive: true, force: true}));
});

async function newPage(viewport = DESKTOP, context = browser) {
  const page = await context.newPage();
  await page.emulateTimezone('UTC');
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  return page;
}

async function running(page) {
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 30000});
  await b.nextFrame(page, 0, 30000);
}

// The files of `dir` picked through "Open save files".
async function pick(page, dir, names = fs.readdirSync(dir)) {
  await (await page.$('#pick-files')).uploadFile(...names.map(n => path.join(dir, n)));
}

async function pickedDemo(viewport = DESKTOP) {
  const page = await newPage(viewport);
  await page.goto(url + 'index.html');
  await pick(page, ref.demoFolder());
  await running(page);
  return page;
}

// The save of SAVE_STEPS, typed.
async function save(page) {
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), SAVE_STEPS.slice(0, 2), true),
                          'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  await page.waitForSelector('#downloads:not([hidden])', {timeout: 10000});
}

function runnerSaved() {
  const dir = ref.demoFolder();
  ref.runSteps(dir, SAVE_STEPS);
  const backup = fs.readdirSync(dir).find(n => /\.old$/i.test(n));
  return {dir, backup, save: backup.replace(/old$/i, 'ZRS')};
}

// What the download folder holds, finished files only, once `name` is among them (10 s at
// most: a loaded machine is slow) and a second more for any other.
async function downloaded(folder, name) {
  const list = () => fs.readdirSync(folder).filter(n => !/\.crdownload$/.test(n)).sort();
  for (let i = 0; i < 100 && !list().includes(name); i++)
    await new Promise(r => setTimeout(r, 100));
  await new Promise(r => setTimeout(r, 1000));
  return list();
}

// Whether leaving (a reload) asks first; it stays where it asks.
async function asksToLeave(page) {
  const asked = [];
  const answer = d => { asked.push(d.type()); d.dismiss(); };
  page.on('dialog', answer);
  await page.reload({timeout: 3000}).catch(() => {});
  await new Promise(r => setTimeout(r, 500));
  page.off('dialog', answer);
  return asked.includes('beforeunload');
}

test('one click on the download button leaves each changed file downloaded whole, or the ' +
     'page says it is not and asks before leaving; then every file arrives', async () => {
  fs.readdirSync(downloads).forEach(n => fs.rmSync(path.join(downloads, n)));
  const page = await pickedDemo();
  await ref.clearOfMinuteEnd(15);
  await save(page);
  const want = runnerSaved();
  const whole = n => fs.existsSync(path.join(downloads, n)) &&
      fs.readFileSync(path.join(downloads, n)).equals(fs.readFileSync(path.join(want.dir, n)));
  await page.click('#download-all');
  await downloaded(downloads, want.save);
  const note = await page.$eval('#download-note', e => e.textContent);
  const missing = [want.save, want.backup].filter(n => !whole(n));
  for (const n of missing) {
    const notYet = note.slice(note.indexOf('Not downloaded yet'));
    assert.ok(note.includes('Not downloaded yet') && notYet.includes(n),
              `${n} did not arrive, and the page says: ${note}`);
  }
  if (missing.length) assert.ok(await asksToLeave(page), 'leaving does not ask');
  // The save comes first: it is what the game reads.
  assert.ok(whole(want.save), `${want.save} did not arrive with the first click`);
  // One click for each file still waiting, and every file is there, whole.
  for (let i = 0; i < 4 && await page.$eval('#download-all', e => !e.hidden); i++) {
    const next = (await page.$eval('#download-all', e => e.textContent)).split(' ')[1];
    await page.click('#download-all');
    await downloaded(downloads, next);
  }
  assert.deepStrictEqual([want.save, want.backup].filter(n => !whole(n)), [],
                         'not downloaded after a click each');
  assert.match(await page.$eval('#download-note', e => e.textContent), /^Downloaded: /);
  assert.strictEqual(await asksToLeave(page), false, 'leaving asks though all is downloaded');
});

// A page that counts the editors it starts (each is one createZrsedit of the module).
async function countingStarts(page) {
  await page.evaluateOnNewDocument(() => {
    let real = null;
    window.zrsStarts = 0;
    Object.defineProperty(window, 'createZrsedit', {
      configurable: true,
      get() {
        return real && (options => { window.zrsStarts++; return real(options); });
      },
      set(v) { real = v; },
    });
  });
}

test('save files picked while the demo loads: one editor, on the picked files, keys and ' +
     'saves going there', async () => {
  // A context of its own: no service worker answers for the demo there.
  const context = await browser.createBrowserContext();
  const page = await newPage(DESKTOP, context);
  await countingStarts(page);
  // The demo's list held back until the pick is made.
  let release;
  const held = new Promise(r => { release = r; });
  await page.setRequestInterception(true);
  page.on('request', r => {
    if (/\/demo\/files\.json/.test(r.url())) held.then(() => r.continue());
    else r.continue();
  });
  await page.goto(url + 'index.html?demo', {waitUntil: 'domcontentloaded'});
  // (told at the end: the editors counted first)
  const loading = await page.evaluate(() => [document.body.dataset.state,
                                             document.getElementById('loading')?.textContent]);
  // One save, so that its list is not the demo's.
  const demo = ref.demoFolder();
  const only = fs.readdirSync(demo).find(n => /ZRS$/.test(n));
  const picked = scratch('picked');
  fs.copyFileSync(path.join(demo, only), path.join(picked, only));
  const t = fs.statSync(path.join(demo, only)).mtime;
  fs.utimesSync(path.join(picked, only), t, t);
  await pick(page, picked);
  await running(page);
  release();
  // The demo's start, let go on, gives up: the picked files stay in the editor.
  await new Promise(r => setTimeout(r, 3000));
  assert.strictEqual(await page.evaluate(() => window.zrsStarts), 1, 'editors started');
  const mirror = scratch('mirror');
  fs.copyFileSync(path.join(picked, only), path.join(mirror, only));
  fs.utimesSync(path.join(mirror, only), t, t);
  await ref.expectPicture(page, ref.pictures(mirror, []), 'the picked file\'s list');
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, ref.pictures(mirror, ['key DOWN']), 'a key on the picked list');
  assert.strictEqual(await page.evaluate(() => document.title), 'zrsedit - picked save files');
  assert.deepStrictEqual(loading, ['loading', 'Loading the demo ...']);
  assert.deepStrictEqual(page.errors, []);
  await context.close();
});

// A rectangle inside the window.
async function inView(page, selector) {
  const r = await page.$eval(selector, e => {
    const b = e.getBoundingClientRect();
    return {top: b.top, bottom: b.bottom, left: b.left, right: b.right, height: b.height,
            w: innerWidth, h: innerHeight};
  });
  return r.height > 0 && r.top >= 0 && r.left >= 0 && r.bottom <= r.h && r.right <= r.w;
}

async function saysInView(page, pattern, what) {
  await page.waitForFunction(p => new RegExp(p).test(document.getElementById('status').textContent),
                             {timeout: 20000}, pattern.source);
  assert.ok(await inView(page, '#status'), `${what}: the words are out of sight`);
}

for (const viewport of [DESKTOP, PHONE]) {
  const where = `${viewport.width}x${viewport.height}`;

  test(`picked files that are not save names get words, in view (${where})`, async () => {
    const dir = scratch('names');
    const demo = ref.demoFolder();
    fs.copyFileSync(path.join(demo, 'SAVE1.ZRS'), path.join(dir, 'SAVE1 (1).ZRS'));
    fs.copyFileSync(path.join(demo, 'SAVE3.ZRS'), path.join(dir, 'SAVE3.ZRS'));
    fs.writeFileSync(path.join(dir, 'notes.txt'), 'notes');
    const page = await newPage(viewport);
    await page.goto(url + 'index.html');
    await pick(page, dir);
    await running(page);
    await saysInView(page, /notes\.txt is left out/, 'a file left out');
    assert.match(await page.$eval('#status', e => e.textContent),
                 /SAVE1 \(1\)\.ZRS is read as SAVE1\.ZRS/);
    // SAVE1 is read: its label as the runner's with SAVE1.ZRS there.
    const mirror = scratch('mirror');
    for (const n of ['SAVE1.ZRS', 'SAVE3.ZRS']) {
      fs.copyFileSync(path.join(demo, n), path.join(mirror, n));
      const t = fs.statSync(path.join(dir, n === 'SAVE1.ZRS' ? 'SAVE1 (1).ZRS' : n)).mtime;
      fs.utimesSync(path.join(mirror, n), t, t);
    }
    await ref.expectPicture(page, ref.pictures(mirror, []), 'list with SAVE1 read');
    // Only files that are not saves: nothing opens, and the page says why.
    const none = await newPage(viewport);
    await none.goto(url + 'index.html');
    await pick(none, dir, ['notes.txt']);
    await saysInView(none, /No save file/, 'nothing to open');
    assert.strictEqual(await none.evaluate(() => document.body.dataset.state), 'idle');
  });

  test(`a refused folder permission gets words, in view (${where})`, async () => {
    const page = await newPage(viewport);
    await page.evaluateOnNewDocument(() => {
      window.showDirectoryPicker = async () => {
        throw new DOMException('The user aborted a request.', 'AbortError');
      };
    });
    await page.goto(url + 'index.html');
    await page.click('#open-folder');
    await saysInView(page, /No folder opened/, 'refused folder');
  });

  test(`an image the browser may not write: asked at once, the words in view, and opened ` +
       `for download on request (${where})`, async () => {
    const page = await newPage(viewport);
    const image = path.join(scratch('image'), 'GAME.FDI');
    require('child_process').execFileSync(
        path.join(process.env.ZRS_NATIVE_BUILD || path.join(b.ROOT, 'build'), 'make_demo_saves'),
        ['--image', image]);
    await page.setRequestInterception(true);
    page.on('request', r => {
      if (r.url().endsWith('/image-under-test'))
        r.respond({status: 200, contentType: 'application/octet-stream',
                   body: fs.readFileSync(image)});
      else r.continue();
    });
    await page.goto(url + 'index.html');
    // The picker hands a handle that may be read, not written, and whose user refuses.
    await page.evaluate(async () => {
      const root = await navigator.storage.getDirectory();
      const dir = await root.getDirectoryHandle('refused', {create: true});
      const handle = await dir.getFileHandle('GAME.FDI', {create: true});
      const w = await handle.createWritable();
      await w.write(await (await fetch('image-under-test')).arrayBuffer());
      await w.close();
      window.zrsAsked = [];
      handle.queryPermission = async () => 'prompt';
      handle.requestPermission = async () => {
        window.zrsAsked.push(document.body.dataset.state);
        return 'denied';
      };
      window.showOpenFilePicker = async () => [handle];
    });
    await page.click('#open-image');
    await saysInView(page, /not allowed to save changes to GAME\.FDI/, 'image refused');
    // Asked before anything started, not in the middle of a save.
    assert.deepStrictEqual(await page.evaluate(() => window.zrsAsked), ['idle']);
    const [, download] = await page.$$('#status button.choice');
    await download.click();
    await running(page);
    await save(page);
    assert.deepStrictEqual(await page.$$eval('#download-links a', as => as.map(a => a.download)),
                           ['GAME.FDI']);
  });

  test(`a tab taken over says so in view, its screen no longer live (${where})`, async () => {
    const first = await newPage(viewport);
    await first.goto(url + 'index.html?demo');
    await running(first);
    const second = await newPage(viewport);
    await second.goto(url + 'index.html?demo');
    await second.waitForFunction(() => document.body.dataset.state === 'elsewhere',
                                 {timeout: 10000});
    assert.ok(await inView(second, '#elsewhere-text'), 'the second tab\'s words');
    await second.click('#take-over');
    await running(second);
    await first.waitForFunction(() => document.body.dataset.state === 'stopped',
                                {timeout: 10000});
    await saysInView(first, /another tab/, 'taken over');
    assert.notStrictEqual(await first.$eval('#screen', e => getComputedStyle(e).filter), 'none');
    assert.strictEqual(await first.evaluate(() => document.activeElement.id), '');
  });
}

// The strip's key boxes on a phone.
async function stripBoxes(page) {
  return page.$$eval('#strip button', bs => bs.map(e => {
    const r = e.getBoundingClientRect();
    return {key: e.dataset.key || e.dataset.text, width: r.width, height: r.height,
            label: e.textContent};
  }));
}

test('the strip keys are 44 x 44 pixels at least on phones either way up, and the f-keys ' +
     'carry the editor\'s labels', async () => {
  const page = await newPage(PHONE);
  await page.goto(url + 'index.html?demo');
  await running(page);
  for (const viewport of PHONES) {
    await page.setViewport(viewport);
    await new Promise(r => setTimeout(r, 300));
    // (as the visitor would, where the window's new size has moved it)
    await page.evaluate(() => {
      const r = document.getElementById('stage').getBoundingClientRect();
      if (r.top < 0 || r.bottom > innerHeight) document.getElementById('stage').scrollIntoView();
    });
    const small = (await stripBoxes(page)).filter(k => k.width < 44 || k.height < 44);
    assert.deepStrictEqual(small, [], `${viewport.width}x${viewport.height}`);
    const screen = await inView(page, '#screen');
    assert.ok(screen && await inView(page, '#strip'),
              `${viewport.width}x${viewport.height}: the screen and the strip in view`);
  }
  const labels = Object.fromEntries((await stripBoxes(page)).filter(k => /^F/.test(k.key))
                                                              .map(k => [k.key, k.label]));
  assert.deepStrictEqual(labels, {F1: 'f1', F2: 'f2武交換', F3: 'f3武追加', F4: 'f4', F5: 'f5',
                                  F6: 'f6', F7: 'f7補給', F8: 'f8ｱｲﾃﾑ', F9: 'f9',
                                  F10: 'f10終了'});
});

test('the download bar leaves the editor\'s function-key bar in view on every window',
     async () => {
  for (const viewports of [PHONES, DESKTOPS]) {
  // (a page for each kind: a change between them is a reload, which the changes hold back)
  const page = await pickedDemo(viewports[0]);
  await save(page);
  for (const viewport of viewports) {
    await page.setViewport(viewport);
    await new Promise(r => setTimeout(r, 300));
    // The f10 label and the f1 one: the canvas is what is there, and the bar in view too.
    for (const [x, y] of [[584, 377], [40, 377]]) {
      const [px, py] = await b.screenPoint(page, x, y);
      const on = await page.evaluate((px, py) => {
        const e = document.elementFromPoint(px, py);
        return e && e.id;
      }, px, py);
      assert.strictEqual(on, 'screen', `${viewport.width}x${viewport.height}: (${x}, ${y})`);
    }
    assert.ok(await inView(page, '#download-all'), `${viewport.width}x${viewport.height}: bar`);
  }
  }
});

test('on a touch screen the system keyboard stays down after the strip is hidden and after ' +
     'one use of "Type with the keyboard"; the field\'s font is 16 pixels', async () => {
  const page = await newPage(PHONE);
  await page.goto(url + 'index.html?demo');
  await running(page);
  const mode = () => page.$eval('#ime', e => e.inputMode);
  assert.strictEqual(await mode(), 'none');
  await page.tap('#strip-toggle');
  assert.strictEqual(await page.$eval('#strip', e => e.hidden), true);
  assert.strictEqual(await mode(), 'none', 'after hiding the strip');
  await page.tap('#system-keyboard');
  assert.deepStrictEqual([await mode(), await page.evaluate(() => document.activeElement.id)],
                         ['text', 'ime']);
  await page.evaluate(() => document.getElementById('ime').blur());
  assert.strictEqual(await mode(), 'none', 'after the keyboard\'s use');
  assert.ok(await page.$eval('#ime', e => parseFloat(getComputedStyle(e).fontSize)) >= 16);
});

// The contrast of two CSS colours (rgb()).
function contrast(fg, bg) {
  const lum = c => {
    const [r, g, b] = c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number).map(v => {
      v /= 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [a, z] = [lum(fg), lum(bg)].sort((x, y) => y - x);
  return (a + 0.05) / (z + 0.05);
}

test('the page\'s buttons and words stand out from their ground 4.5 to 1 at least, its ' +
     'Japanese is marked as such, and pinch-zoom is not blocked', async () => {
  const page = await pickedDemo();
  await save(page);
  const pairs = await page.evaluate(() => {
    const ground = e => {
      for (; e; e = e.parentElement) {
        const c = getComputedStyle(e).backgroundColor;
        if (c !== 'rgba(0, 0, 0, 0)') return c;
      }
      return 'rgb(255, 255, 255)';
    };
    return [...document.querySelectorAll('button, a, p, li, td, dd, dt, #status, #download-note')]
        .filter(e => e.getBoundingClientRect().height > 0 && e.textContent.trim())
        .map(e => ({what: e.id || e.textContent.trim().slice(0, 20),
                    fg: getComputedStyle(e).color, bg: ground(e)}));
  });
  const low = pairs.map(p => ({...p, ratio: contrast(p.fg, p.bg)})).filter(p => p.ratio < 4.5);
  assert.deepStrictEqual(low, []);
  const unmarked = await page.evaluate(() => {
    const out = [];
    const walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let n; (n = walk.nextNode());) {
      if (!/[\u3000-\u9fff\uff00-\uffef]/.test(n.data)) continue;
      if (n.parentElement.closest('[lang="ja"], script')) continue;
      out.push(n.data.trim());
    }
    return out;
  });
  assert.deepStrictEqual(unmarked, []);
  assert.doesNotMatch(await page.$eval('meta[name=viewport]', e => e.content),
                      /user-scalable=no|maximum-scale=1(\.0)?\b/);
  assert.strictEqual(await page.$eval('#help', e => getComputedStyle(e).touchAction), 'auto');
});

test('save files dropped on the page open as if picked', async () => {
  const page = await newPage();
  await page.goto(url + 'index.html');
  const demo = ref.demoFolder();
  const files = Object.fromEntries(fs.readdirSync(demo).map(n =>
    [n, {bytes: [...fs.readFileSync(path.join(demo, n))],
         time: fs.statSync(path.join(demo, n)).mtimeMs}]));
  const stayed = await page.evaluate(files => {
    window.zrsStayed = true;
    const dt = new DataTransfer();
    for (const [name, f] of Object.entries(files))
      dt.items.add(new File([new Uint8Array(f.bytes)], name, {lastModified: f.time}));
    const target = document.getElementById('help');
    target.dispatchEvent(new DragEvent('dragover', {dataTransfer: dt, bubbles: true,
                                                    cancelable: true}));
    return !target.dispatchEvent(new DragEvent('drop', {dataTransfer: dt, bubbles: true,
                                                        cancelable: true}));
  }, files);
  assert.strictEqual(stayed, true, 'the drop was left to the browser');
  await running(page);
  await ref.expectPicture(page, ref.pictures(demo, []), 'the dropped files\' list');
});

test('the live region tells what the screen says: the slot\'s window when it opens, the save ' +
     'question, the item under the pointer', async () => {
  const page = await newPage();
  await page.goto(url + 'index.html?demo');
  await running(page);
  const region = await page.$eval('#words', e => [e.getAttribute('aria-live'), e.lang]);
  assert.deepStrictEqual(region, ['polite', 'ja']);
  const words = () => page.$eval('#words', e => e.textContent);
  const says = async (pattern, what) => {
    await page.waitForFunction(
        p => new RegExp(p).test(document.getElementById('words').textContent), {timeout: 10000},
        pattern.source).catch(async () => assert.fail(`${what}: ${await words()}`));
  };
  await says(/ﾐｯｼｮﾝ ﾌｧｲﾙ/, 'the file list');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await says(/現在の保有武器 \(MAX\.9\)/, 'the slot opened');
  await page.keyboard.press('Escape');
  await says(/データをセーブしますか？/, 'the save question');
  await page.keyboard.type('n');
  // The pointer over the f10 label: the region says the lit item.
  await page.evaluate(() => { document.getElementById('words').textContent = ''; });
  const [x, y] = await b.screenPoint(page, 584, 377);
  await page.mouse.move(x, y);
  await says(/^終了$/, 'the lit label');
});

// A page whose folder picker hands the private storage's folder `which`/SAVEDATA, filled with
// the demo saves the first time.
async function folderPage(which, viewport = DESKTOP) {
  const page = await newPage(viewport);
  await page.evaluateOnNewDocument(which => {
    window.showDirectoryPicker = async () => {
      const root = await navigator.storage.getDirectory();
      const dir = await (await root.getDirectoryHandle(which, {create: true}))
                            .getDirectoryHandle('SAVEDATA', {create: true});
      for (const {name} of await (await fetch('demo/files.json')).json()) {
        const w = await (await dir.getFileHandle(name, {create: true})).createWritable();
        await w.write(await (await fetch('demo/' + name)).arrayBuffer());
        await w.close();
      }
      return dir;
    };
  }, which);
  await page.goto(url + 'index.html');
  return page;
}

test('the folder of the last visit is offered again, and opens with one click', async () => {
  const page = await folderPage('again');
  await page.click('#open-folder');
  await running(page);
  assert.strictEqual(await page.evaluate(() => document.title), 'zrsedit - SAVEDATA');
  await page.keyboard.press('F10');
  await page.keyboard.type('y');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 10000});
  await page.reload();
  await page.waitForSelector('#open-again', {timeout: 5000});
  assert.strictEqual(await page.$eval('#open-again', e => e.textContent), 'Open SAVEDATA again');
  await page.click('#open-again');
  await running(page);
  assert.strictEqual(await page.evaluate(() => document.title), 'zrsedit - SAVEDATA');
});

test('two folders of one name are two places; the same folder in a second tab is one',
     async () => {
  const first = await folderPage('one');
  await first.click('#open-folder');
  await running(first);
  const other = await folderPage('two');
  await other.click('#open-folder');
  await running(other);
  const same = await folderPage('one');
  await same.click('#open-folder');
  await same.waitForFunction(() => document.body.dataset.state === 'elsewhere', {timeout: 10000});
  assert.match(await same.$eval('#elsewhere-text', e => e.textContent), /SAVEDATA is open/);
  // The first tab still has its editor.
  assert.strictEqual(await first.evaluate(() => document.body.dataset.state), 'running');
});

test('"Open other files" while a slot is open asks first; what is opened then ends the editor',
     async () => {
  const page = await newPage();
  await countingStarts(page);
  await page.goto(url + 'index.html?demo');
  await running(page);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), ['key DOWN', 'key RETURN'], true),
                          'the slot open');
  const asked = [];
  let answer = false;
  page.on('dialog', d => {
    asked.push(d.message());
    return answer ? d.accept() : d.dismiss();
  });
  await page.click('#open-other');
  assert.ok(await inView(page, '#open-files'), 'the open buttons in view');
  const picked = ref.demoFolder();
  // Kept: the demo's editor goes on, its slot open.
  await pick(page, picked);
  await new Promise(r => setTimeout(r, 1000));
  assert.strictEqual(asked.length, 1);
  assert.match(asked[0], /slot is open/);
  assert.strictEqual(await page.evaluate(() => [document.body.dataset.state, document.title]).then(
      ([s, t]) => s + ' ' + t), 'running zrsedit - demo');
  // Let go: the picked files' editor, the only one that answers.
  answer = true;
  await page.click('#open-other');
  await pick(page, picked);
  await page.waitForFunction(() => document.title === 'zrsedit - picked save files',
                             {timeout: 20000});
  await running(page);
  assert.strictEqual(await page.evaluate(() => window.zrsStarts), 2);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, ref.pictures(picked, ['key DOWN 2']), 'the picked list');
});
