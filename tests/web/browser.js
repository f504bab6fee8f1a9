// Shared by the page's tests and its benchmark: the built site served on 127.0.0.1 and
// Debian's Chromium driven by puppeteer-core, headless, with a profile of its own.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const {serve} = require('../../tools/web-serve.js');

const ROOT = path.resolve(__dirname, '../..');
const SITE = process.env.ZRS_SITE || path.join(ROOT, 'build-web/site');
const CHROMIUM = process.env.ZRS_CHROMIUM || '/usr/bin/chromium';

// `options` as tools/web-serve.js takes them (a log of every answer).
function startServer(options = {}) {
  return new Promise(resolve => serve(SITE, 0, (server, url) => resolve({server, url}), options));
}

// `downloads`: a folder the profile downloads into, as a visitor's browser does, without
// asking where and with its limit on downloads a click in place (no DevTools download rule).
async function launch({downloads = null} = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-chromium-'));
  if (downloads) {
    fs.mkdirSync(path.join(profile, 'Default'));
    fs.writeFileSync(path.join(profile, 'Default', 'Preferences'), JSON.stringify(
        {download: {default_directory: downloads, prompt_for_download: false,
                    directory_upgrade: true}}));
  }
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
                '--autoplay-policy=no-user-gesture-required'];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({executablePath: CHROMIUM, headless: true, args,
                                          pipe: true});
  browser.on('disconnected', () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
    } catch (e) {
      // Chromium's helpers may still be writing there as it exits: left in the temp folder.
    }
  });
  return browser;
}

// The page's frame counter (document.body.dataset.frames), and a wait for it to pass `after`.
async function frames(page) {
  return Number(await page.evaluate(() => document.body.dataset.frames || 0));
}
async function nextFrame(page, after, timeout = 10000) {
  await page.waitForFunction(n => Number(document.body.dataset.frames || 0) > n, {timeout}, after);
}

// The picture settled: no new frame for `quietMs`.
async function settle(page, quietMs = 400) {
  let last = await frames(page);
  for (;;) {
    await new Promise(r => setTimeout(r, quietMs));
    const now = await frames(page);
    if (now === last) return now;
    last = now;
  }
}

// The canvas's pixels as RGBA bytes (640 x 400).
async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, 640, 400).data;
    let s = '';
    for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode(...d.subarray(i, i + 8192));
    return btoa(s);
  });
  return Buffer.from(data, 'base64');
}

// Opens ?demo and waits until the editor shows its first picture.
async function openDemo(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1000});
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.state === 'running', {timeout: 20000});
  await nextFrame(page, 0, 20000);
  return page;
}

// A file of the private storage's demo/ folder (or of another one).
async function demoFile(page, name, folder = 'demo') {
  const b64 = await page.evaluate(async (n, folder) => {
    const root = await navigator.storage.getDirectory();
    const dir = await root.getDirectoryHandle(folder);
    const f = await (await dir.getFileHandle(n)).getFile();
    const d = new Uint8Array(await f.arrayBuffer());
    let s = '';
    for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode(...d.subarray(i, i + 8192));
    return btoa(s);
  }, name, folder);
  return Buffer.from(b64, 'base64');
}

// A file of the private storage once it holds `want` (the page writes a file when the editor
// closes it), looked at for up to 20 s; what it holds then.
async function demoFileOnce(page, name, want, folder = 'demo') {
  for (const end = Date.now() + 20000; Date.now() < end;) {
    const got = await demoFile(page, name, folder);
    if (got.equals(want)) return got;
    await new Promise(r => setTimeout(r, 100));
  }
  return demoFile(page, name, folder);
}

// The page's pixel position of screen pixel (x, y).
async function screenPoint(page, x, y) {
  const r = await page.evaluate(() => {
    const c = document.getElementById('screen').getBoundingClientRect();
    return {left: c.left, top: c.top, width: c.width, height: c.height};
  });
  return [r.left + (x + 0.5) * r.width / 640, r.top + (y + 0.5) * r.height / 400];
}

module.exports = {ROOT, SITE, startServer, launch, frames, nextFrame, settle, canvasPixels,
                  openDemo, demoFile, demoFileOnce, screenPoint};
