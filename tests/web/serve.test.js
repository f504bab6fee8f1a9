// The page's files as tools/web-site.js writes them (hashed names, references rewritten,
// compressed forms, an earlier build's files removed) and as tools/web-serve.js sends them
// (validators and 304s, the compressed forms a request accepts, hashed names kept for good).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const {execFileSync} = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve} = require('../../tools/web-serve.js');

const ROOT = path.resolve(__dirname, '../..');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'zrs-web-site-'));
process.on('exit', () => fs.rmSync(work, {recursive: true, force: true}));

// A page of three files and a demo folder, put together as the build does.
const input = path.join(work, 'in'), demo = path.join(work, 'demo'), site = path.join(work, 'site');
fs.mkdirSync(input);
fs.mkdirSync(demo);
const script = '// a script long enough to be worth compressing\n' + 'let x = 1;\n'.repeat(200);
fs.writeFileSync(path.join(input, 'index.html'),
                 '<link href="page.css"><script src="page.js"></script><p>page.js</p>\n'.repeat(10));
fs.writeFileSync(path.join(input, 'page.js'), script);
fs.writeFileSync(path.join(input, 'page.css'), 'body { color: black }\n');
fs.writeFileSync(path.join(input, 'sw.js'), '// the worker\n');
fs.writeFileSync(path.join(demo, 'SAVE0.ZRS'), Buffer.alloc(600, 7));
const when = new Date('2026-01-01T00:00:00Z');
fs.utimesSync(path.join(demo, 'SAVE0.ZRS'), when, when);
function build() {
  execFileSync('node', [path.join(ROOT, 'tools/web-site.js'), site, demo,
                        ...['index.html', 'page.js', 'page.css', 'sw.js'].map(n => path.join(input, n))]);
  return fs.readdirSync(site).sort();
}

test('the site: hashed names, references rewritten, compressed forms beside', () => {
  const files = build();
  const js = files.find(n => /^page\.[0-9a-f]{12}\.js$/.test(n));
  const css = files.find(n => /^page\.[0-9a-f]{12}\.css$/.test(n));
  assert.ok(js && css, files.join(' '));
  // (the page's own script without its comment lines)
  assert.strictEqual(fs.readFileSync(path.join(site, js), 'utf8'),
                     script.replace(/^\/\/.*\n/, ''));
  const index = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  assert.ok(index.includes(`src="${js}"`) && index.includes(`href="${css}"`), index);
  assert.ok(index.includes('<p>page.js</p>'), 'a name in the text is not a reference');
  for (const f of [js, 'index.html'])
    assert.deepStrictEqual(zlib.gunzipSync(fs.readFileSync(path.join(site, f + '.gz'))),
                           fs.readFileSync(path.join(site, f)));
  assert.deepStrictEqual(zlib.brotliDecompressSync(fs.readFileSync(path.join(site, js + '.br'))),
                         fs.readFileSync(path.join(site, js)));
  // The worker knows every kept file, the demo's among them; the saves keep their times.
  const worker = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  const record = JSON.parse(worker.slice(worker.indexOf('{'), worker.indexOf(';\n')));
  assert.deepStrictEqual([...record.files].sort(), [css, js, 'demo/SAVE0.ZRS', 'index.html'].sort());
  assert.deepStrictEqual([...record.hashed].sort(), [css, js].sort());
  assert.strictEqual(fs.statSync(path.join(site, 'demo/SAVE0.ZRS')).mtime.getTime(), when.getTime());

  // A changed script: a new name, a new cache, and the old file gone.
  fs.appendFileSync(path.join(input, 'page.js'), 'let changed = 1;  // changed\n');
  const again = build();
  const js2 = again.find(n => /^page\.[0-9a-f]{12}\.js$/.test(n));
  assert.notStrictEqual(js2, js);
  assert.ok(!again.includes(js) && !again.includes(js + '.gz'), again.join(' '));
  const worker2 = fs.readFileSync(path.join(site, 'sw.js'), 'utf8');
  assert.notStrictEqual(JSON.parse(worker2.slice(worker2.indexOf('{'), worker2.indexOf(';\n'))).cache,
                        record.cache);
});

function get(url, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    http.request(url, {headers, method}, res => {
      const chunks = [];
      res.on('data', c => chunks.push(c));
      res.on('end', () => resolve({status: res.statusCode, headers: res.headers,
                                   body: Buffer.concat(chunks)}));
    }).on('error', reject).end();
  });
}

test('the server: validators, 304s, compressed bodies, hashed names kept for good', async () => {
  build();
  const js = fs.readdirSync(site).find(n => /^page\.[0-9a-f]{12}\.js$/.test(n));
  const log = [];
  const {server, url} = await new Promise(resolve =>
    serve(site, 0, (server, url) => resolve({server, url}), {log: (req, status) => log.push(status)}));
  try {
    const plainIndex = fs.readFileSync(path.join(site, 'index.html'));
    const plain = await get(url);
    assert.strictEqual(plain.status, 200);
    assert.deepStrictEqual(plain.body, plainIndex);
    assert.strictEqual(plain.headers['content-encoding'], undefined);
    assert.strictEqual(plain.headers['cache-control'], 'no-cache');
    assert.strictEqual(plain.headers['vary'], 'Accept-Encoding');
    assert.ok(plain.headers['etag'] && plain.headers['last-modified']);

    const gz = await get(url + 'index.html', {'Accept-Encoding': 'gzip, deflate'});
    assert.strictEqual(gz.headers['content-encoding'], 'gzip');
    assert.deepStrictEqual(zlib.gunzipSync(gz.body), plainIndex);
    assert.ok(gz.body.length < plainIndex.length);
    assert.notStrictEqual(gz.headers['etag'], plain.headers['etag']);
    const br = await get(url + 'index.html', {'Accept-Encoding': 'gzip, br'});
    assert.strictEqual(br.headers['content-encoding'], 'br');
    assert.deepStrictEqual(zlib.brotliDecompressSync(br.body), plainIndex);
    const refused = await get(url + 'index.html', {'Accept-Encoding': 'br;q=0, gzip'});
    assert.strictEqual(refused.headers['content-encoding'], 'gzip');

    // Validators: the same tag or a time not older than the file's gives a 304 and no body.
    for (const [headers, status] of [
      [{'Accept-Encoding': 'gzip', 'If-None-Match': gz.headers['etag']}, 304],
      [{'Accept-Encoding': 'gzip', 'If-None-Match': `"other", W/${gz.headers['etag']}`}, 304],
      [{'Accept-Encoding': 'gzip', 'If-None-Match': '"other"'}, 200],
      [{'If-None-Match': gz.headers['etag']}, 200],  // the plain form has a tag of its own
      [{'If-Modified-Since': plain.headers['last-modified']}, 304],
      [{'If-Modified-Since': new Date(Date.parse(plain.headers['last-modified']) - 1000).toUTCString()}, 200],
    ]) {
      const r = await get(url + 'index.html', headers);
      assert.strictEqual(r.status, status, JSON.stringify(headers));
      if (status === 304) {
        assert.strictEqual(r.body.length, 0);
        assert.ok(r.headers['etag'], 'a 304 carries its tag');
      }
    }

    const hashed = await get(url + js, {'Accept-Encoding': 'gzip'});
    assert.strictEqual(hashed.headers['cache-control'], 'public, max-age=31536000, immutable');
    assert.strictEqual(hashed.headers['content-type'], 'text/javascript');
    const demoSave = await get(url + 'demo/SAVE0.ZRS');
    assert.strictEqual(demoSave.headers['last-modified'], 'Thu, 01 Jan 2026 00:00:00 GMT');

    const head = await get(url + js, {}, 'HEAD');
    assert.strictEqual(head.status, 200);
    assert.strictEqual(head.body.length, 0);
    assert.strictEqual(Number(head.headers['content-length']), fs.statSync(path.join(site, js)).size);
    // Nothing outside the site, however the name is written.
    assert.strictEqual((await get(url + '..%2fin%2fpage.js')).status, 404);
    assert.strictEqual((await get(url + 'missing.js')).status, 404);
    assert.strictEqual((await get(url, {}, 'POST')).status, 405);
    assert.ok(log.includes(304) && log.includes(200));
  } finally {
    server.close();
  }
});
