// The page's build follows its sources: the site's project (host/web/site/, as `make web`
// runs it) on a copy of the page's files and the built module; a change to page.js alone is
// in the site after the next build (its comment lines left out), and nothing is done again
// when nothing changed.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const {siteCopy} = require('./site-copy.js');
const {withoutCommentLines} = require('../../tools/web-site.js');

test('a change to page.js alone reaches the site at the next build', () => {
  const copy = siteCopy();
  try {
    const script = () => {
      const index = fs.readFileSync(path.join(copy.site, 'index.html'), 'utf8');
      const name = index.match(/src="(page\.[0-9a-f]{12}\.js)"/)[1];
      return {name, text: fs.readFileSync(path.join(copy.site, name), 'utf8')};
    };
    copy.build();
    const before = script();
    const stamp = fs.statSync(path.join(copy.site, 'index.html')).mtimeMs;
    const source = fs.readFileSync(path.join(copy.page, 'page.js'), 'utf8');
    assert.strictEqual(before.text, withoutCommentLines(source));
    assert.ok(!/^\s*\/\//m.test(before.text), 'a comment line left in the site\'s page.js');

    // Nothing changed: the site is left as it is.
    copy.build();
    assert.strictEqual(fs.statSync(path.join(copy.site, 'index.html')).mtimeMs, stamp);

    const marker = `globalThis.zrsBuildTest = ${process.pid};\n`;
    copy.change('page.js', marker);
    copy.build();
    const after = script();
    assert.notStrictEqual(after.name, before.name);
    assert.ok(after.text.endsWith(marker), 'the changed page.js is in the site');
    assert.ok(!fs.existsSync(path.join(copy.site, before.name)), 'the old page.js is gone');
  } finally {
    copy.remove();
  }
});
