// A site of its own for a test: the page's files copied (free to change), put together with
// the built module by the site's project (host/web/site/) as `make web` does.
'use strict';
const {execFileSync} = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const ROOT = path.resolve(__dirname, '../..');
const WEB = process.env.ZRS_WEB_BUILD || path.join(ROOT, 'build-web');

// {page, site, build(), remove()}: `page` the copied sources, `site` the page built from them.
function siteCopy() {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-web-site-'));
  const page = path.join(work, 'page');
  fs.cpSync(path.join(ROOT, 'host/web'), page, {recursive: true});
  const site = path.join(work, 'site');
  execFileSync('cmake', ['-S', path.join(ROOT, 'host/web/site'), '-B', path.join(work, 'b'),
                         `-DZRS_PAGE_DIR=${page}`, `-DZRS_MODULE_DIR=${WEB}/app`,
                         `-DZRS_GLYPHS=${WEB}/glyphs.rom`, `-DZRS_DEMO_DIR=${WEB}/demo`,
                         `-DZRS_SITE=${site}`], {stdio: 'ignore'});
  return {
    page, site,
    build: () => execFileSync('cmake', ['--build', path.join(work, 'b')]).toString(),
    // A source changed: its time moves on even on a coarse clock.
    change(name, text) {
      const file = path.join(page, name);
      fs.appendFileSync(file, text);
      const later = new Date(Date.now() + 2000);
      fs.utimesSync(file, later, later);
    },
    remove: () => fs.rmSync(work, {recursive: true, force: true}),
  };
}

module.exports = {siteCopy};
