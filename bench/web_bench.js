// The web page's figures (make bench): its transfer size gzipped, load to the first picture,
// a key press to the next frame, and Chromium's processor time with the editor waiting
// against a blank page. Figures only: nothing fails on a time.
//   node bench/web_bench.js   (ZRS_SITE: the built site, default build-web/site)
'use strict';
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const b = require('../tests/web/browser.js');

const IDLE_SECONDS = Number(process.env.IDLE_SECONDS || 10);

function median(xs) {
  const s = [...xs].sort((x, y) => x - y);
  return s[Math.floor(s.length / 2)];
}

// Processor time (ms) of a process and all its descendants, from /proc.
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
  return stats.filter(s => tree.has(s.pid)).reduce((t, s) => t + s.ticks, 0) * 1000 / hz;
}

async function idleShare(browser, page) {
  const pid = browser.process().pid;
  // Settled: the front end wakes often for two seconds after the last input.
  await new Promise(r => setTimeout(r, 4000));
  const t0 = treeCpuMs(pid), w0 = Date.now();
  await new Promise(r => setTimeout(r, IDLE_SECONDS * 1000));
  return (treeCpuMs(pid) - t0) / (Date.now() - w0) * 100;
}

(async () => {
  const files = fs.readdirSync(b.SITE).filter(n => fs.statSync(path.join(b.SITE, n)).isFile());
  let raw = 0, gz = 0;
  for (const n of files) {
    const data = fs.readFileSync(path.join(b.SITE, n));
    raw += data.length;
    gz += zlib.gzipSync(data, {level: 9}).length;
  }
  console.log('== Web page (Chromium headless, build-web/site served on 127.0.0.1)');
  console.log(`  transfer size        ${(gz / 1024).toFixed(0)} KiB gzipped ` +
              `(${(raw / 1024).toFixed(0)} KiB as stored; ${files.length} files, demo saves aside)`);

  const {server, url} = await b.startServer();
  const browser = await b.launch();
  try {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const page = await browser.newPage();
      await page.goto(url + 'index.html?demo');
      await page.waitForFunction(() => document.body.dataset.firstFrameMs, {timeout: 30000});
      loads.push(Number(await page.evaluate(() => document.body.dataset.firstFrameMs)));
      await page.close();
    }
    console.log(`  load to first picture ${median(loads).toFixed(0)} ms median of 5 ` +
                `(navigation start to the file list on the canvas)`);

    const page = await b.openDemo(browser, url);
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

    const editor = await idleShare(browser, page);
    await page.close();
    const blank = await browser.newPage();
    await blank.goto(url + 'demo/files.json');
    const idle = await idleShare(browser, blank);
    await blank.close();
    console.log(`  idle CPU             ${editor.toFixed(2)}% of a core with the editor waiting, ` +
                `${idle.toFixed(2)}% for a blank page over ${IDLE_SECONDS} s: ` +
                `${(editor / Math.max(idle, 0.01)).toFixed(2)}x   bound 1.5x  ` +
                `${editor <= 1.5 * Math.max(idle, 0.01) ? 'ok' : 'OVER'}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch(e => {
  console.error('web bench: ' + e.message);
  process.exit(1);
});
