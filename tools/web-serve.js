#!/usr/bin/env node
// A static server for the built page on 127.0.0.1 (make web-serve, and the page's tests):
//   node tools/web-serve.js [SITE_DIR] [PORT]   (port 0: any free one)
// Prints the address once it listens. Only files under SITE_DIR are served. Each answer
// carries validators (ETag from the content, Last-Modified), so a repeat visit costs 304s; a
// name with a content hash (tools/web-site.js) may be kept for good; and where the request
// accepts it, the stored brotli or gzip form beside the file (NAME.br, NAME.gz) is sent.
'use strict';
const crypto = require('crypto');
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
  '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};
// NAME.0123456789ab.EXT, as tools/web-site.js names the files that never change.
const HASHED = /\.[0-9a-f]{12}\.[^./]+$/;
const FOREVER = 'public, max-age=31536000, immutable';
// The stored forms, in the order they are preferred.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The codings a request accepts (Accept-Encoding), those given q=0 left out.
function accepted(header) {
  const out = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map(p => p.trim()).find(p => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) out.add(name);
  }
  return out;
}

// Whether If-None-Match names `etag` (weak comparison, as for GET).
function matches(header, etag) {
  if (!header) return false;
  const bare = t => t.trim().replace(/^W\//, '');
  return header.split(',').some(t => t.trim() === '*' || bare(t) === bare(etag));
}

function readIfFile(file) {
  try {
    const st = fs.statSync(file);
    return st.isFile() ? {data: fs.readFileSync(file), mtime: st.mtime} : null;
  } catch (e) {
    return null;
  }
}

// `options.log(request, status, bodyBytes)`, when given, hears of every answer.
function serve(root, port, ready, options = {}) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    const answer = (status, headers, body) => {
      res.writeHead(status, headers);
      res.end(req.method === 'HEAD' ? undefined : body);
      if (options.log) options.log(req, status, req.method === 'HEAD' || !body ? 0 : body.length);
    };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      answer(405, {'Allow': 'GET, HEAD'});
      return;
    }
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      answer(400, {});
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      answer(403, {});
      return;
    }
    const plain = readIfFile(file);
    if (!plain) {
      answer(404, {'Content-Type': 'text/plain'}, Buffer.from('not found\n'));
      return;
    }
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': HASHED.test(file) ? FOREVER : 'no-cache',
      'Last-Modified': plain.mtime.toUTCString(),
    };
    let body = plain.data, tag = '';
    const accepts = accepted(req.headers['accept-encoding']);
    const stored = ENCODINGS.filter(([coding, ext]) => fs.existsSync(file + ext));
    if (stored.length > 0) headers['Vary'] = 'Accept-Encoding';
    for (const [coding, ext] of stored) {
      if (!accepts.has(coding)) continue;
      const packed = readIfFile(file + ext);
      if (!packed) continue;
      body = packed.data;
      headers['Content-Encoding'] = coding;
      tag = '-' + coding;
      break;
    }
    // One tag per form: a cache must not take the gzip body for the plain one.
    const hash = crypto.createHash('sha256').update(plain.data).digest('base64url').slice(0, 22);
    headers['ETag'] = `"${hash}${tag}"`;
    const since = Date.parse(req.headers['if-modified-since'] || '');
    const unchanged = req.headers['if-none-match'] !== undefined
        ? matches(req.headers['if-none-match'], headers['ETag'])
        : since >= Math.floor(plain.mtime.getTime() / 1000) * 1000;
    if (unchanged) {
      delete headers['Content-Type'];
      answer(304, headers);
      return;
    }
    headers['Content-Length'] = body.length;
    answer(200, headers, body);
  });
  server.listen(port, '127.0.0.1', () => ready(server, `http://127.0.0.1:${server.address().port}/`));
  return server;
}

module.exports = {serve};

if (require.main === module) {
  const root = process.argv[2] || 'build-web/site';
  const port = Number(process.argv[3] || 8098);
  serve(root, port, (server, url) => console.log(`serving ${root} at ${url} (Ctrl+C stops)`));
}
