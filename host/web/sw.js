// The page's service worker: after the first visit the page works without the network. It
// keeps one build's files (self.zrsBuild, written above this by tools/web-site.js) in a cache
// named after that build. The files with a content hash in their names never change, so they
// come from the cache; index.html and the demo saves come from the network while there is
// one, else from the cache. A new build is a new worker (its record differs) with its own
// cache, which replaces the old one once it holds every file.
'use strict';
const build = self.zrsBuild;
const scope = self.registration.scope;
const kept = new Set(build.files.map(f => new URL(f, scope).href));
const hashed = new Set(build.hashed.map(f => new URL(f, scope).href));
const index = new URL('index.html', scope).href;

self.addEventListener('install', e => {
  e.waitUntil(caches.open(build.cache).then(c => c.addAll(build.files))
                                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', e => {
  e.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(n => n.startsWith('zrsedit-') && n !== build.cache)
                                    .map(n => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', e => {
  const request = e.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  url.search = '';
  url.hash = '';
  const key = url.href === scope ? index : url.href;
  if (!kept.has(key)) return;  // not this build's: the browser's own way
  const cached = () => caches.open(build.cache).then(c => c.match(key));
  if (hashed.has(key)) {
    e.respondWith(cached().then(r => r || fetch(request)));
    return;
  }
  e.respondWith(fetch(request).catch(() => cached().then(r => r || Response.error())));
});
