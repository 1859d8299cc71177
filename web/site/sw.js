// Offline play: the page and the game are kept at install; the pack is kept once the first screen
// is up (the page asks), a few files at a time. Everything is served from the cache first.
'use strict';

const VERSION = '@VERSION@';
const CACHE = 'melodytrain-' + VERSION;
// Kept at install: the small files of the page. The game's .wasm and the pack follow once the
// first screen is up, so a first visit downloads nothing twice before it can play.
const SHELL = ['./', 'index.html', 'boot.js', 'mt-web.js', 'melodytrain.js', 'pack-index.json',
               'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png'];
const LATER = ['melodytrain.wasm'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(SHELL)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('melodytrain-') && k !== CACHE)
                                    .map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== location.origin) return;
  // Videos ask for byte ranges; those go to the network, or to the whole cached file.
  e.respondWith(caches.open(CACHE).then(async (c) => {
    const hit = await c.match(req, {ignoreSearch: true});
    if (hit) return hit;
    const r = await fetch(req);
    if (r.ok && r.status === 200) c.put(req, r.clone());
    return r;
  }));
});

let keeping = null;
self.addEventListener('message', (e) => {
  if (!e.data || e.data.op !== 'keep-pack') return;
  if (!keeping) keeping = keepPack();
  e.waitUntil(keeping.then((n) => tell({op: 'pack-kept', files: n})));
});

async function keepPack() {
  const c = await caches.open(CACHE);
  const index = await (await c.match('pack-index.json') || fetch('pack-index.json')).json();
  const urls = LATER.concat(Object.keys(index.files).filter((p) => index.files[p].text === undefined)
    .map((p) => 'pack/' + p.split('/').map(encodeURIComponent).join('/')));
  let next = 0, kept = 0;
  async function worker() {
    while (next < urls.length) {
      const url = urls[next++];
      if (await c.match(url)) { ++kept; continue; }
      try {
        const r = await fetch(url);
        if (r.ok) { await c.put(url, r); ++kept; }
      } catch (err) { /* offline now: kept on a later visit */ }
    }
  }
  await Promise.all([worker(), worker(), worker(), worker()]);
  return kept;
}

async function tell(msg) {
  for (const client of await self.clients.matchAll()) client.postMessage(msg);
}
