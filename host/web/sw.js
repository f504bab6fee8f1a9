// The page's service worker: after the first visit the page works without the network, and
// as fast as without it on a slow link. It keeps one build's files (self.zrsBuild, written
// above this by tools/web-site.js) in a cache named after that build, and serves them from
// there: none of them changes within a build (the demo saves are part of its record). What
// refreshes them is the browser's look at sw.js at each visit, done beside the page's load: a
// new build is a new worker (its record differs) with its own cache, which takes over and
// replaces the old one once it holds every file, for the next visit.
'use strict';
const build = self.zrsBuild;
const scope = self.registration.scope;
const kept = new Set(build.files.map(f => new URL(f, scope).href));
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
  e.respondWith(caches.open(build.cache).then(c => c.match(key)).then(r => r || fetch(request)));
});
