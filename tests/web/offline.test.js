// The page without the network: after one visit the service worker serves this build's files,
// and the demo's file list is drawn as the headless runner draws it; a new build served
// replaces the worker and its cache, and a visit that finds it says so.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const b = require('./browser.js');
const ref = require('./reference.js');
const {serve} = require('../../tools/web-serve.js');
const {siteCopy} = require('./site-copy.js');

let browser;
test.before(async () => { browser = await b.launch(); });
test.after(async () => { await browser.close(); });

function startServer(root) {
  return new Promise(resolve => serve(root, 0, (server, url) => resolve({server, url})));
}
// Stopped for good: no new connection, and the open ones cut.
function stop(server) {
  server.close();
  server.closeAllConnections();
}

// Opens ?demo (or reloads it) and waits for the editor's first picture.
async function openDemo(page, url) {
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await b.nextFrame(page, 0, 20000);
}

// Waits until a worker controls the page, its cache filled (it activates only then); the
// names of the page's caches.
async function workerReady(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 20000});
  return page.evaluate(() => caches.keys());
}

// The demo's file list as the runner draws it.
async function expectFileList(page, what) {
  await ref.expectPicture(page, ref.pictures(ref.demoFolder(), []), what);
}

test('after one visit the page loads without the network and shows the demo\'s list', async () => {
  const {server, url} = await startServer(b.SITE);
  const page = await browser.newPage();
  await page.emulateTimezone('UTC');
  const errors = [];
  page.on('pageerror', e => errors.push(e.message));
  try {
    await openDemo(page, url);
    assert.strictEqual((await workerReady(page)).length, 1);
    stop(server);
    // Really offline: nothing answers there any more.
    assert.strictEqual(await page.evaluate(u => fetch(u + 'no-such-file').then(() => 'answered',
                                                                             () => 'failed'), url),
                       'failed');
    await openDemo(page, url);
    await expectFileList(page, 'file list offline');
    // And once more, Chromium's own network emulation off as well as the server.
    await page.setOfflineMode(true);
    await openDemo(page, url);
    await expectFileList(page, 'file list offline, network emulated off');
    assert.deepStrictEqual(errors, []);
  } finally {
    stop(server);
    await page.close();
  }
});

test('a new build served replaces the worker, its cache and the page', async () => {
  const copy = siteCopy();
  copy.build();
  const {server, url} = await startServer(copy.site);
  const page = await browser.newPage();
  try {
    await openDemo(page, url);
    const [first] = await workerReady(page);
    const marker = `<!-- build ${process.pid} -->`;
    copy.change('index.html', marker + '\n');
    copy.build();
    // The next visit finds the new worker; once it has taken over, the old cache is gone.
    await openDemo(page, url);
    await page.waitForFunction(async old => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== old;
    }, {timeout: 20000}, first);
    stop(server);
    await openDemo(page, url);
    assert.ok((await page.content()).includes(marker), 'the new index.html, offline');
  } finally {
    stop(server);
    await page.close();
    copy.remove();
  }
});

test('a visit after a new build is served says a newer version is ready; a reload brings it',
     async () => {
  const copy = siteCopy();
  copy.build();
  const {server, url} = await startServer(copy.site);
  const page = await browser.newPage();
  try {
    await page.goto(url + 'index.html');
    await workerReady(page);
    const marker = `<!-- build ${process.pid} again -->`;
    copy.change('index.html', marker + '\n');
    copy.build();
    // Served from the worker's cache at once; the new worker takes over meanwhile.
    await page.goto(url + 'index.html');
    await page.waitForFunction(() => /newer version/.test(document.getElementById('status')
                                                            .textContent), {timeout: 20000});
    await page.reload();
    assert.ok((await page.content()).includes(marker), 'the new index.html after a reload');
  } finally {
    stop(server);
    await page.close();
    copy.remove();
  }
});
