// The page on a phone (Chromium's emulation: 390 x 844, touch, three device pixels to one),
// against the headless runner: the screen's size, taps, a finger's drag, the key strip.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const b = require('./browser.js');
const ref = require('./reference.js');
const K = require('../../host/web/keys.js');

const PHONE = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

let server, url, browser;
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
});

async function phoneDemo(viewport = PHONE) {
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.setViewport(viewport);
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
  return page;
}

async function tap(page, x, y) {
  const [px, py] = await b.screenPoint(page, x, y);
  await page.touchscreen.tap(px, py);
}

async function tapKey(page, selector) {
  const box = await (await page.$('#strip ' + selector)).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

test('on a phone the screen takes the width, and the key strip has every key', async () => {
  const page = await phoneDemo();
  const got = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const strip = document.getElementById('strip');
    return {width: r.width, height: r.height, right: r.right, viewport: innerWidth,
            strip: !strip.hidden && strip.getBoundingClientRect().height > 0,
            keys: [...strip.querySelectorAll('button[data-key]')].map(e => e.dataset.key),
            texts: [...strip.querySelectorAll('button[data-text]')].map(e => e.dataset.text)};
  });
  assert.ok(got.width >= 0.9 * got.viewport, `${got.width} of ${got.viewport}`);
  assert.ok(got.right <= got.viewport, 'within the viewport');
  assert.ok(Math.abs(got.height / got.width - 400 / 640) < 0.01);
  assert.strictEqual(got.strip, true);
  const fkeys = Array.from({length: 10}, (_, i) => 'F' + (i + 1));
  assert.deepStrictEqual(got.keys.sort(),
                         ['BS', 'DOWN', 'ESC', 'LEFT', 'RETURN', 'RIGHT', 'UP', ...fkeys].sort());
  assert.deepStrictEqual(got.texts.sort(), [...'0123456789', '.', '-', 'y', 'n'].sort());
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});

test('one tap on a slot opens it as a click does in the runner', async () => {
  const page = await phoneDemo();
  await tap(page, 140, 162);
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), ['click left 140 162'], true),
                          'slot tapped');
  await page.close();
});

test('a save done with taps only leaves the runner\'s save and backup in demo/', async () => {
  const page = await phoneDemo();
  const steps = ['click left 140 162', 'type 5', 'key RETURN', 'key ESC', 'type y'];
  await tap(page, 140, 162);
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), steps.slice(0, 1), true),
                          'slot tapped');
  await tapKey(page, '[data-text="5"]');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), steps.slice(0, 2), true),
                          'digit tapped');
  await tapKey(page, '[data-key="RETURN"]');
  await tapKey(page, '[data-key="ESC"]');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), steps.slice(0, 4), true),
                          'the save question');
  await tapKey(page, '[data-text="y"]');
  const dir = ref.demoFolder();
  ref.runSteps(dir, steps);
  const backup = fs.readdirSync(dir).find(n => /\.old$/i.test(n));
  assert.ok(backup, 'the runner made a backup');
  const save = backup.replace(/old$/i, 'ZRS');
  const want = fs.readFileSync(path.join(dir, save));
  assert.deepStrictEqual(await b.demoFileOnce(page, save, want), want);
  assert.deepStrictEqual(await b.demoFile(page, backup), fs.readFileSync(path.join(dir, backup)));
  assert.notDeepStrictEqual(want, fs.readFileSync(path.join(ref.demoFolder(), save)),
                            'the save changed');
  await page.close();
});

test('a tap on the editor\'s own f10 label asks to quit, as the runner\'s click does', async () => {
  const page = await phoneDemo();
  await tap(page, 584, 377);
  const asked = ref.pictures(ref.demoFolder(), ['click left 584 377'], true);
  assert.ok(!ref.sameButPointer(asked[0], ref.pictures(ref.demoFolder(), [])[0]));
  await ref.expectPicture(page, asked, 'the quit question');
  await page.close();
});

test('a long press is the right button: it cancels as the runner\'s right click does', async () => {
  const page = await phoneDemo();
  const steps = ['click left 140 162', 'click right 140 162'];
  await tap(page, 140, 162);
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), steps.slice(0, 1), true),
                          'slot tapped');
  const [x, y] = await b.screenPoint(page, 140, 162);
  await page.touchscreen.touchStart(x, y);
  await new Promise(r => setTimeout(r, K.LONG_PRESS_MS + 300));
  await page.touchscreen.touchEnd();
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), steps, true), 'long press');
  await page.close();
});

// A finger's position is whole CSS pixels: the screen pixel it lands on, worked out as the page
// does, is where the runner is told to go.
async function fingerAt(page, x, y) {
  const [px, py] = (await b.screenPoint(page, x, y)).map(Math.round);
  const rect = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    return {left: r.left, top: r.top, width: r.width, height: r.height};
  });
  return {px, py, screen: K.pointerToScreen(px, py, rect)};
}

test('a finger drags the file list as the runner\'s drag does', async () => {
  const page = await phoneDemo();
  const from = await fingerAt(page, 186, 89), to = await fingerAt(page, 226, 137);
  await page.touchscreen.touchStart(from.px, from.py);
  for (let i = 1; i <= 12; i++) {
    await page.touchscreen.touchMove(from.px + (to.px - from.px) * i / 12,
                                     from.py + (to.py - from.py) * i / 12);
  }
  await page.touchscreen.touchEnd();
  const drag = `drag ${from.screen.join(' ')} ${to.screen.join(' ')}`;
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), [drag]), 'dragged list');
  // Not where it was: the list moved.
  assert.ok(!ref.sameButPointer(await b.canvasPixels(page), ref.pictures(ref.demoFolder(), [])[0]));
  await page.close();
});

test('in landscape the screen fills the height beside the strip', async () => {
  const page = await phoneDemo({...PHONE, width: 844, height: 390, isLandscape: true});
  const got = await page.evaluate(() => {
    const r = document.getElementById('screen').getBoundingClientRect();
    const s = document.getElementById('strip').getBoundingClientRect();
    return {height: r.height, bottom: r.bottom, right: r.right, stripLeft: s.left,
            viewport: innerHeight};
  });
  assert.ok(got.height >= 0.9 * got.viewport && got.bottom <= got.viewport, JSON.stringify(got));
  assert.ok(got.stripLeft >= got.right, 'the strip beside the screen');
  await page.close();
});

// Every key's label inside its button, and the screen in view after the phone is turned.
test('turned either way, the strip keys show their labels and the screen is in view', async () => {
  const page = await phoneDemo();
  for (const viewport of [{...PHONE, width: 844, height: 390, isLandscape: true}, PHONE]) {
    await page.setViewport(viewport);
    await page.waitForFunction(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight + 1;
    }, {timeout: 5000}).catch(() => {});
    const got = await page.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      const cut = [...document.querySelectorAll('#strip button')]
                      .filter(e => e.scrollWidth > e.clientWidth)
                      .map(e => e.textContent);
      return {top: r.top, bottom: r.bottom, viewport: innerHeight, cut};
    });
    assert.deepStrictEqual(got.cut, [], `labels cut at ${viewport.width} x ${viewport.height}`);
    assert.ok(got.top >= 0 && got.bottom <= got.viewport + 1, JSON.stringify(got));
  }
  await page.close();
});

test('with a mouse the key strip is not shown until asked for', async () => {
  const page = await phoneDemo({width: 1400, height: 1000});
  assert.strictEqual(await page.$eval('#strip', e => e.hidden), true);
  await page.click('#strip-toggle');
  assert.strictEqual(await page.$eval('#strip', e => e.hidden), false);
  // Its keys act, and the keys then still go to the editor.
  await page.click('#strip [data-key="DOWN"]');
  await page.keyboard.press('ArrowDown');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), ['key DOWN 2']), 'two downs');
  await page.close();
});
