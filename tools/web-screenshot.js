#!/usr/bin/env node
// The README's picture of the web page: ?demo in Debian's Chromium, a slot opened by the
// cursor keys, written to docs/web-page.png. Usage: node tools/web-screenshot.js (after make web).
'use strict';
const path = require('path');
const b = require('../tests/web/browser.js');

(async () => {
  const {server, url} = await b.startServer();
  const browser = await b.launch();
  try {
    const page = await b.openDemo(browser, url);
    await page.setViewport({width: 1320, height: 1080});
    await b.settle(page);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await b.settle(page);
    await page.screenshot({path: path.join(b.ROOT, 'docs/web-page.png')});
  } finally {
    await browser.close();
    server.close();
  }
})();
