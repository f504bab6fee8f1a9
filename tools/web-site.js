#!/usr/bin/env node
// Puts the web page together (host/web/site/CMakeLists.txt runs it):
//   node tools/web-site.js SITE DEMO_DIR FILE...
// Every FILE but index.html and sw.js is written as NAME.HASH.EXT, HASH taken from its
// content, so that any static host may let browsers keep it for good; index.html keeps its
// name and refers to the hashed names; sw.js, the service worker, keeps its name and is told
// this build's files. DEMO_DIR's files go to demo/ as they are, times kept. Beside each file
// its gzip (by zopfli) and brotli forms (NAME.gz, NAME.br) for servers that send them as
// stored. Files of an earlier build are removed.
'use strict';
const {execFileSync} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

// Files that may refer to others by name; anything else is taken as bytes.
const TEXT = new Set(['.html', '.js', '.css', '.json', '.webmanifest', '.svg']);
// What a site holds: only files of these kinds are ever removed from SITE.
const SITE_KINDS = /\.(html|js|css|json|webmanifest|svg|png|ico|wasm|rom|data|ZRS|gz|br)$/i;

// The page's own scripts (those beside index.html) go without their comment lines: a first
// visit fetches them on slow links, where such a line is only bytes. (No line of theirs that
// starts with // lies inside a string.)
function withoutCommentLines(text) {
  return text.split('\n').filter(line => !/^\s*\/\//.test(line)).join('\n');
}

function hashedName(name, bytes) {
  const hash = crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  const ext = path.extname(name);
  return name.slice(0, name.length - ext.length) + '.' + hash + ext;
}

// `text` with every quoted or parenthesised reference to a renamed file changed to its new
// name.
function rewrite(text, renamed) {
  for (const [from, to] of renamed) {
    const escaped = from.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    text = text.replace(new RegExp(`(["'(])${escaped}(?=["')?#])`, 'g'), `$1${to}`);
  }
  return text;
}

// The gzip form by zopfli (a few per cent smaller than zlib's best, read by every gunzip) and
// the brotli form, of the file as written.
function compressed(file, bytes) {
  const gz = execFileSync('zopfli', ['-c', file], {maxBuffer: 64 << 20});
  const br = zlib.brotliCompressSync(bytes, {params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
    [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
  }});
  return {gz, br};
}

// Writes `bytes` at `file` (and its compressed forms) unless the same bytes are there already,
// so a file that did not change keeps its time; notes every name in `written`.
function put(file, bytes, written, mtime = null) {
  written.add(file);
  const same = fs.existsSync(file) && fs.readFileSync(file).equals(bytes);
  if (!same) fs.writeFileSync(file, bytes);
  if (mtime) fs.utimesSync(file, mtime, mtime);
  if (bytes.length < 256) return;
  const forms = [file + '.gz', file + '.br'];
  // (forms older than this tool may be of an earlier way of compressing)
  const tool = fs.statSync(__filename).mtimeMs;
  if (same && forms.every(f => fs.existsSync(f) && fs.statSync(f).mtimeMs >= tool)) {
    forms.forEach(f => written.add(f));
    return;
  }
  const {gz, br} = compressed(file, bytes);
  for (const [form, data] of [[forms[0], gz], [forms[1], br]]) {
    // Not worth a look-up where it saves little.
    if (data.length > bytes.length * 0.9) continue;
    written.add(form);
    fs.writeFileSync(form, data);
    if (mtime) fs.utimesSync(form, mtime, mtime);
  }
}

function main() {
  const [site, demoDir, ...inputs] = process.argv.slice(2);
  if (!site || !demoDir || inputs.length === 0) {
    console.error('usage: node tools/web-site.js SITE DEMO_DIR FILE...');
    process.exit(2);
  }
  const byName = new Map(inputs.map(f => [path.basename(f), f]));
  for (const keep of ['index.html', 'sw.js'])
    if (!byName.has(keep)) throw new Error(`${keep} is not among the files`);
  fs.mkdirSync(path.join(site, 'demo'), {recursive: true});
  const written = new Set();

  // Files of bytes first, then those that may name them, the scripts last (a style sheet or
  // manifest names pictures; a script names the wasm).
  const order = f => !TEXT.has(path.extname(f)) ? 0 : path.extname(f) === '.js' ? 2 : 1;
  const assets = [...byName.keys()].filter(n => n !== 'index.html' && n !== 'sw.js')
                                   .sort((a, b) => order(a) - order(b));
  const renamed = new Map();
  const pageDir = path.dirname(byName.get('index.html'));
  for (const name of assets) {
    let bytes = fs.readFileSync(byName.get(name));
    if (TEXT.has(path.extname(name))) {
      let text = rewrite(bytes.toString('utf8'), renamed);
      if (path.extname(name) === '.js' && path.dirname(byName.get(name)) === pageDir)
        text = withoutCommentLines(text);
      bytes = Buffer.from(text);
    }
    const to = hashedName(name, bytes);
    renamed.set(name, to);
    put(path.join(site, to), bytes, written);
  }

  const demo = fs.readdirSync(demoDir).filter(n => fs.statSync(path.join(demoDir, n)).isFile())
                                      .sort();
  for (const name of demo) {
    const from = path.join(demoDir, name);
    put(path.join(site, 'demo', name), fs.readFileSync(from), written, fs.statSync(from).mtime);
  }

  const index = Buffer.from(rewrite(fs.readFileSync(byName.get('index.html'), 'utf8'), renamed));
  // The build's name comes from everything the worker keeps: a new build, a new cache.
  const id = crypto.createHash('sha256').update(index);
  for (const name of renamed.values()) id.update(name + '\0');
  for (const name of demo) id.update(name + '\0').update(fs.readFileSync(path.join(demoDir, name)));
  const record = {cache: 'zrsedit-' + id.digest('hex').slice(0, 12),
                  files: ['index.html', ...renamed.values(), ...demo.map(n => 'demo/' + n)],
                  hashed: [...renamed.values()]};
  const worker = `self.zrsBuild = ${JSON.stringify(record)};\n` +
                 fs.readFileSync(byName.get('sw.js'), 'utf8');
  put(path.join(site, 'sw.js'), Buffer.from(worker), written);
  put(path.join(site, 'index.html'), index, written);

  // What an earlier build left.
  for (const dir of [site, path.join(site, 'demo')])
    for (const name of fs.readdirSync(dir)) {
      const file = path.join(dir, name);
      if (!written.has(file) && SITE_KINDS.test(name) && fs.statSync(file).isFile())
        fs.rmSync(file);
    }
  // Its time tells the build that the site is up to date.
  const now = new Date();
  fs.utimesSync(path.join(site, 'index.html'), now, now);
}

if (require.main === module) main();
module.exports = {withoutCommentLines};
