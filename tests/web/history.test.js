// The page's history of replaced saves: two saves of a slot keep both earlier versions in the
// browser's private storage, "Put back" of the first (asked first) writes its bytes back as
// the slot's save through the editor's own save path, and the history is still there after
// a reload.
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

async function demoPage() {
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  page.errors = errors;
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
  return page;
}

// The panel's versions of a slot, newest first: the text of each.
function versions(page, slot) {
  return page.$$eval(`#history-list li[data-slot="${slot}"] span`, spans =>
    spans.map(s => s.textContent));
}

test('two saves, then "Put back" of the first: its bytes again, and the history stays', async () => {
  const page = await demoPage();
  const original = fs.readFileSync(path.join(ref.demoFolder(), 'SAVE1.ZRS'));
  // What the runner writes for the same two saves of slot 2 (each on fresh demo saves).
  const first = ['key DOWN 2', 'key RETURN', 'type 5', 'key ESC', 'type y'];
  const second = ['key RETURN', 'type 7', 'key ESC', 'type y'];
  const saveOf = steps => {
    const dir = ref.demoFolder();
    ref.runSteps(dir, steps);
    return fs.readFileSync(path.join(dir, 'SAVE1.ZRS'));
  };
  const afterFirst = saveOf(first), afterSecond = saveOf([...first, ...second]);
  assert.notDeepStrictEqual(afterSecond, afterFirst);

  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), ['key DOWN 2', 'key RETURN'], true),
                          'form');
  await page.keyboard.type('5');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  assert.deepStrictEqual(await b.demoFileOnce(page, 'SAVE1.ZRS', afterFirst), afterFirst);
  await page.keyboard.press('Enter');
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), [...first, 'key RETURN'], true),
                          'form again');
  await page.keyboard.type('7');
  await page.keyboard.press('Escape');
  await page.keyboard.type('y');
  const saved = await b.demoFileOnce(page, 'SAVE1.ZRS', afterSecond);
  assert.deepStrictEqual(saved, afterSecond);

  // Both earlier versions, newest first: the first save's result, then the original.
  await page.waitForFunction(
    () => document.querySelectorAll('#history-list li[data-slot="2"]').length >= 2,
    {timeout: 10000});
  const listed = await versions(page, 2);
  assert.strictEqual(listed.length, 2, listed.join('\n'));
  assert.match(listed[0], /SAVE1\.ZRS, level 12$/);
  assert.match(listed[1], /SAVE1\.(ZRS|old), level 12$/);
  assert.match(await page.$eval('#history-words', p => p.textContent), /stays in\s+this browser/);

  // "Put back" asks first: no, and nothing changes; yes, and the original is back.
  let asked = 0, answer = false;
  page.on('dialog', d => {
    asked++;
    return answer ? d.accept() : d.dismiss();
  });
  const oldest = (await page.$$('#history-list li[data-slot="2"] .put-back')).pop();
  await oldest.click();
  await new Promise(r => setTimeout(r, 500));
  assert.strictEqual(asked, 1);
  assert.deepStrictEqual(await b.demoFile(page, 'SAVE1.ZRS'), saved);
  answer = true;
  await (await page.$$('#history-list li[data-slot="2"] .put-back')).pop().click();
  assert.deepStrictEqual(await b.demoFileOnce(page, 'SAVE1.ZRS', original), original);
  // What it replaced went to the backup and into the history.
  assert.deepStrictEqual(await b.demoFileOnce(page, 'SAVE1.old', saved), saved);
  await page.waitForFunction(
    () => document.querySelectorAll('#history-list li[data-slot="2"]').length >= 3,
    {timeout: 10000});
  await page.waitForFunction(() => /Put back\./.test(
    document.getElementById('history-status').textContent), {timeout: 10000});
  // "Download" of the newest version (what the put-back replaced) saves its bytes as a file.
  await page.evaluate(() => {
    window.zrsDownloads = [];
    HTMLAnchorElement.prototype.click = function() {
      const name = this.download;
      window.zrsDownloads.push(fetch(this.href).then(r => r.arrayBuffer())
        .then(b => ({name, bytes: Array.from(new Uint8Array(b))})));
    };
  });
  await (await page.$$('#history-list li[data-slot="2"] .download'))[0].click();
  const [got] = await page.evaluate(() => Promise.all(window.zrsDownloads));
  assert.strictEqual(got.name, 'SAVE1.ZRS');
  assert.deepStrictEqual(Buffer.from(got.bytes), saved);
  // The editor started again on the place, and goes on.
  assert.strictEqual(await page.evaluate(() => document.body.dataset.state), 'running');

  // After a reload (the demo made anew), the history is still there.
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await page.waitForFunction(
    () => document.querySelectorAll('#history-list li[data-slot="2"]').length >= 3,
    {timeout: 10000});
  assert.deepStrictEqual(page.errors, []);
  await page.close();
});
