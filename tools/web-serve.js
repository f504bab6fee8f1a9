#!/usr/bin/env node
// A static server for the built page on 127.0.0.1 (make web-serve, and the page's tests):
//   node tools/web-serve.js [SITE_DIR] [PORT]   (port 0: any free one)
// Prints the address once it listens. Only files under SITE_DIR are served.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.json': 'application/json', '.png': 'image/png',
};

function serve(root, port, ready) {
  root = path.resolve(root);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    if (file !== root && !file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found\n');
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-cache'});
      res.end(data);
    });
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
