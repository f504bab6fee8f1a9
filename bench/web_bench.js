// The web page's figures (make bench): what the first picture of ?demo needs and its size
// gzipped, load to the first picture on the local server and on an emulated slow link, how far
// the page's layout jumps on the way there, what a repeat visit costs and how long it takes on
// the slow link against offline, a key press to the next frame, and Chromium's processor time
// with the editor waiting against a blank page. Figures only: nothing fails on a time.
//   node bench/web_bench.js   (ZRS_SITE: the built site, default build-web/site;
//                              ZRS_SERVER: another server module, to measure an older build)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const b = require('../tests/web/browser.js');

// The idle comparison: rounds of a window each, long enough that /proc's 10 ms counts of a
// page costing half a percent of a core are more than a few.
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS || 30);
const IDLE_ROUNDS = Number(process.env.IDLE_ROUNDS || 3);
const {serve} = require(process.env.ZRS_SERVER || '../tools/web-serve.js');
// The slow link: 1.6 Mbit/s down, 750 kbit/s up, 150 ms round trips.
const SLOW = {offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
              uploadThroughput: 750e3 / 8};
const NO_LIMIT = {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1};
const KiB = n => (n / 1024).toFixed(0) + ' KiB';

function median(xs) {
  const s = [...xs].sort((x, y) => x - y);
  return s[Math.floor(s.length / 2)];
}

// Processor time (ms) of a process and each of its descendants, from /proc: pid -> ms.
function treeCpuMs(root) {
  const hz = 100;  // USER_HZ on Linux
  const stats = [];
  for (const pid of fs.readdirSync('/proc').filter(n => /^\d+$/.test(n))) {
    try {
      const s = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
      stats.push({pid: Number(pid), ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12])});
    } catch (e) {
      // gone meanwhile
    }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const s of stats)
      if (!tree.has(s.pid) && tree.has(s.ppid)) { tree.add(s.pid); grew = true; }
  }
  return new Map(stats.filter(s => tree.has(s.pid)).map(s => [s.pid, s.ticks * 1000 / hz]));
}

// Chromium's share of one core over IDLE_SECONDS, every process of it. Each process's time is
// taken from its own first and last look (four a second), so a process that ends (a closed
// page's renderer) or starts meanwhile counts for what it did in the window only. Returns the
// milliseconds of processor time and of the window.
async function idleSample(browser) {
  const pid = browser.process().pid;
  const first = treeCpuMs(pid), last = new Map(first), w0 = Date.now();
  while (Date.now() - w0 < IDLE_SECONDS * 1000) {
    await new Promise(r => setTimeout(r, 250));
    for (const [p, ms] of treeCpuMs(pid)) last.set(p, ms);
  }
  let used = 0;
  for (const [p, ms] of last) used += ms - (first.get(p) || 0);
  return {used, wall: Date.now() - w0};
}

// Once the page's service worker (where this build has one) has taken over the page.
function workerInCharge(page) {
  return page.waitForFunction(() => !navigator.serviceWorker ||
                                    navigator.serviceWorker.controller !== null ||
                                    !document.querySelector('link[data-zrs]'), {timeout: 20000});
}

// The editor waiting on the demo's file list after a few keys, its service worker installed:
// what a visitor leaves open in a tab.
async function waitingEditor(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 1400, height: 1000});
  await loadDemo(page, url, null);
  await workerInCharge(page);
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowUp']) {
    const before = await b.frames(page);
    await page.keyboard.press(key);
    await b.nextFrame(page, before);
  }
  return page;
}

// The waiting editor against a blank page: IDLE_ROUNDS rounds of one window each, the order
// swapped every round so that a slow drift of the machine falls on both alike. Each page in a
// Chromium of its own, so that no closed page's clean-up (its renderer's exit, its profile's
// storage) lands in another's window, and left to settle first: the front end wakes often for
// two seconds after the last input, and Chromium's start-up work takes a few more.
async function idleComparison(url) {
  const total = {editor: {used: 0, wall: 0}, blank: {used: 0, wall: 0}};
  const rounds = [];
  for (let i = 0; i < IDLE_ROUNDS; i++) {
    const round = {};
    for (const kind of i % 2 ? ['blank', 'editor'] : ['editor', 'blank']) {
      const browser = await b.launch();
      try {
        const editor = kind === 'editor' ? await waitingEditor(browser, url) : null;
        if (!editor) await (await browser.newPage()).goto('about:blank');
        await new Promise(r => setTimeout(r, 8000));
        const sample = await idleSample(browser);
        // A figure for an editor that stopped meanwhile would be no figure at all.
        if (editor && await editor.evaluate(() => document.body.dataset.state) !== 'running')
          throw new Error('the editor stopped while it was measured waiting');
        total[kind].used += sample.used;
        total[kind].wall += sample.wall;
        round[kind] = sample.used / sample.wall * 100;
      } finally {
        await browser.close();
      }
    }
    rounds.push(round);
  }
  const share = t => t.used / t.wall * 100;
  return {editor: share(total.editor), blank: share(total.blank), rounds};
}

// The server, with a log of every answer: [{url, status, bytes}] (bytes: of the body sent),
// taken from the answers themselves so that any server module can be measured.
function startServer() {
  const log = [];
  return new Promise(resolve => {
    serve(b.SITE, 0, (server, url) => {
      server.prependListener('request', (req, res) => {
        let bytes = 0;
        const count = chunk => {
          if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk);
        };
        const write = res.write, end = res.end;
        res.write = function(chunk, ...rest) { count(chunk); return write.call(this, chunk, ...rest); };
        res.end = function(chunk, ...rest) { count(chunk); return end.call(this, chunk, ...rest); };
        res.on('finish', () => log.push({url: req.url, status: res.statusCode, bytes}));
      });
      resolve({server, url, log});
    });
  });
}

// One load of ?demo in `page` up to the first picture: its time from navigation start, every
// file the page itself fetched on the way (the service worker's copies aside), with the bytes
// that crossed the network for it, and the layout shift (the sum of Chromium's layout-shift
// entries, as Core Web Vitals count them) up to half a second after the picture.
async function loadDemo(page, url, conditions = null) {
  if (!page.zrsShifts) {
    page.zrsShifts = true;
    await page.evaluateOnNewDocument(() => {
      window.zrsShift = 0;
      new PerformanceObserver(list => {
        for (const e of list.getEntries()) if (!e.hadRecentInput) window.zrsShift += e.value;
      }).observe({type: 'layout-shift', buffered: true});
    });
  }
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  if (conditions) await cdp.send('Network.emulateNetworkConditions', conditions);
  // The link's conditions hold for the page's service worker too (a target of its own), which
  // fetches for the page on a repeat visit.
  const workers = [];
  for (const t of page.browserContext().targets().filter(t => t.type() === 'service_worker')) {
    const w = await t.createCDPSession();
    await w.send('Network.enable');
    await w.send('Network.emulateNetworkConditions', conditions || NO_LIMIT);
    workers.push(w);
  }
  const files = new Map();
  cdp.on('Network.responseReceived', e => {
    files.set(e.requestId, {url: e.response.url, status: e.response.status,
                            fromWorker: e.response.fromServiceWorker, bytes: 0});
  });
  cdp.on('Network.loadingFinished', e => {
    if (files.has(e.requestId)) files.get(e.requestId).bytes = e.encodedDataLength;
  });
  await page.goto(url + 'index.html?demo');
  await page.waitForFunction(() => document.body.dataset.firstFrameMs, {timeout: 60000});
  const ms = Number(await page.evaluate(() => document.body.dataset.firstFrameMs));
  await new Promise(r => setTimeout(r, 500));
  const shift = await page.evaluate(() => window.zrsShift);
  await cdp.detach();
  for (const w of workers) await w.detach();
  return {ms, shift, files: [...files.values()]};
}

// A file's size as a static host that sends gzip would send it: its stored .gz form where the
// build made one, else gzip -9 of it, or as stored where that is no smaller.
function gzipSize(file) {
  const data = fs.readFileSync(file);
  if (fs.existsSync(file + '.gz')) return fs.statSync(file + '.gz').size;
  return Math.min(data.length, zlib.gzipSync(data, {level: 9}).length);
}

function siteFile(url) {
  let name = decodeURIComponent(new URL(url).pathname);
  if (name.endsWith('/')) name += 'index.html';
  return path.join(b.SITE, name);
}

async function freshLoad(browser, url, conditions) {
  const context = await browser.createBrowserContext();
  try {
    return await loadDemo(await context.newPage(), url, conditions);
  } finally {
    await context.close();
  }
}

(async () => {
  const {server, url, log} = await startServer();
  const browser = await b.launch();
  try {
    console.log('== Web page (Chromium headless, build-web/site served on 127.0.0.1)');
    // What the first picture needs: the files of a first visit, in a profile of their own.
    const first = await freshLoad(browser, url, null);
    const needed = [...new Set(first.files.map(f => siteFile(f.url)))].filter(f => fs.existsSync(f));
    const gz = needed.reduce((t, f) => t + gzipSize(f), 0);
    const stored = needed.reduce((t, f) => t + fs.statSync(f).size, 0);
    const sent = first.files.reduce((t, f) => t + f.bytes, 0);
    console.log(`  first picture needs  ${needed.length} files: ${KiB(gz)} gzipped ` +
                `(${KiB(stored)} as stored; ${KiB(sent)} crossed the network as this server ` +
                `sent them)   bound 350 KiB  ${gz <= 350 * 1024 ? 'ok' : 'OVER'}`);
    const biggest = needed.map(f => [path.relative(b.SITE, f), gzipSize(f)])
                          .sort((x, y) => y[1] - x[1]).slice(0, 3);
    console.log('    largest: ' + biggest.map(([n, s]) => `${n} ${KiB(s)}`).join(', '));

    const local = [], slow = [];
    for (let i = 0; i < 5; i++) local.push((await freshLoad(browser, url, null)).ms);
    console.log(`  first picture, local ${median(local).toFixed(0)} ms median of 5 first visits ` +
                `(navigation start to the file list on the canvas)`);
    const shifts = [];
    for (let i = 0; i < 3; i++) {
      const load = await freshLoad(browser, url, SLOW);
      slow.push(load.ms);
      shifts.push(load.shift);
    }
    console.log(`  first picture, slow  ${median(slow).toFixed(0)} ms median of 3 first visits on ` +
                `1.6 Mbit/s with 150 ms round trips   bound 3000 ms  ` +
                `${median(slow) <= 3000 ? 'ok' : 'OVER'}`);
    console.log(`  layout shift, slow   ${median(shifts).toFixed(3)} median of the same 3 visits ` +
                `(worst ${Math.max(...shifts).toFixed(3)}), up to the first picture and 0.5 s ` +
                `after   bound 0.1  ${median(shifts) <= 0.1 ? 'ok' : 'OVER'}`);

    // A repeat visit in the same profile, once the first has settled (and its service worker,
    // where the page has one, has taken over).
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await loadDemo(page, url, null);
    await workerInCharge(page);
    await new Promise(r => setTimeout(r, 1000));
    const from = log.length;
    const repeat = await loadDemo(page, url, SLOW);
    await new Promise(r => setTimeout(r, 500));
    const answers = log.slice(from);
    const bodies = answers.filter(a => a.status !== 304).reduce((t, a) => t + a.bytes, 0);
    const resent = answers.filter(a => a.status !== 304);
    console.log(`  repeat visit         ${answers.length} requests reached the server, ` +
                `${answers.length - resent.length} answered 304, ${KiB(bodies)} of bodies sent; ` +
                `first picture ${repeat.ms} ms on the slow link   bound: validators only  ` +
                `${resent.length === 0 ? 'ok' : 'OVER (' + resent.map(a => a.url).join(' ') + ')'}`);
    // The repeat visit's first picture on the slow link against offline, alternately.
    const OFFLINE = {offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1};
    const again = {slow: [repeat.ms], offline: []};
    for (let i = 0; i < 5; i++) {
      again.offline.push((await loadDemo(page, url, OFFLINE)).ms);
      if (i < 4) again.slow.push((await loadDemo(page, url, SLOW)).ms);
    }
    const repeatRatio = median(again.slow) / median(again.offline);
    console.log(`  repeat visit, slow   first picture ${median(again.slow).toFixed(0)} ms on the ` +
                `slow link against ${median(again.offline).toFixed(0)} ms offline (medians of ` +
                `5): ${repeatRatio.toFixed(2)}x   bound 1.3x  ${repeatRatio <= 1.3 ? 'ok' : 'OVER'}`);

    await page.setViewport({width: 1400, height: 1000});
    await b.settle(page);
    await page.evaluate(() => {
      window.zrsLatency = [];
      let t0 = 0;
      window.addEventListener('keydown', () => { t0 = performance.now(); }, true);
      new MutationObserver(() => {
        if (t0) window.zrsLatency.push(performance.now() - t0);
        t0 = 0;
      }).observe(document.body, {attributes: true, attributeFilter: ['data-frames']});
    });
    for (let i = 0; i < 60; i++) {
      const before = await b.frames(page);
      await page.keyboard.press(i % 2 ? 'ArrowUp' : 'ArrowDown');
      await b.nextFrame(page, before);
      await new Promise(r => setTimeout(r, 30));
    }
    const lat = await page.evaluate(() => window.zrsLatency);
    console.log(`  key press to frame   ${median(lat).toFixed(1)} ms median, ` +
                `${Math.max(...lat).toFixed(1)} ms worst (${lat.length} cursor keys on the list)`);

    await context.close();

    const idle = await idleComparison(url);
    const ratio = idle.editor / Math.max(idle.blank, 0.01);
    console.log(`  idle CPU             ${idle.editor.toFixed(2)}% of a core with the editor ` +
                `waiting, ${idle.blank.toFixed(2)}% for a blank page, ${IDLE_ROUNDS} rounds of ` +
                `${IDLE_SECONDS} s each: ${ratio.toFixed(2)}x   bound 1.5x  ` +
                `${ratio <= 1.5 ? 'ok' : 'OVER'}`);
    const pct = x => x.toFixed(2) + '%';
    console.log('    by round (editor / blank): ' +
                idle.rounds.map(r => `${pct(r.editor)} / ${pct(r.blank)}`).join(', '));
  } finally {
    await browser.close();
    server.close();
  }
})().catch(e => {
  console.error('web bench: ' + e.message);
  process.exit(1);
});
