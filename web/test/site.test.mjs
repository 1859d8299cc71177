// The site as a parent's tablet gets it: download sizes, offline play after the first visit,
// the page going to the background and back, the trace on the console.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {serve} from '../tools/serve.mjs';
import {launch, open, site, startServer} from './browser.mjs';

const MB = 1024 * 1024;
let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser?.close(); });

test('the .wasm is at most 3 MB', () => {
  const size = fs.statSync(path.join(site, 'melodytrain.wasm')).size;
  assert.ok(size <= 3 * MB, `${size} bytes`);
});

test('a first visit is playable after at most 5 MB, and plays offline on the next', async (t) => {
  let server = await serve(site, 0);
  const port = server.address().port;
  const url = `http://127.0.0.1:${port}/`;
  const context = await browser.createBrowserContext();
  // Real time, as a visitor has it.
  const g = await open(browser, url, {query: 'fixed', context});
  await g.page.waitForFunction(() => mtWeb.scenesSeen.has('MenuScene') && mtWeb.pending() === 0,
                               {timeout: 120000, polling: 200});
  const firstScreen = server.bytesSent;
  t.diagnostic(`first screen after ${(firstScreen / MB).toFixed(2)} MB`);
  assert.ok(firstScreen <= 5 * MB, `${firstScreen} bytes before the menu could be played`);
  // Then the whole pack is kept for offline play.
  await g.page.waitForFunction(() => mtWeb.packKept > 0, {timeout: 180000, polling: 500});
  assert.deepEqual(g.problems, []);

  // The server goes away; the game still opens, shows its menu and opens the piano.
  await new Promise((ok) => server.close(ok));
  server.closeAllConnections?.();
  await g.page.reload({waitUntil: 'load'});
  await g.page.waitForFunction(() => window.mtWeb && mtWeb.ready, {timeout: 60000});
  await g.page.waitForFunction(() => mtWeb.scenesSeen.has('MenuScene') && mtWeb.pending() === 0,
                               {timeout: 60000, polling: 200});
  const logs = (await g.events('log')).map((e) => e.text);
  assert.ok(!logs.some((l) => /cannot (draw|play)/.test(l)), logs.join('\n'));
  assert.deepEqual(await g.events('missing'), []);
  assert.deepEqual(g.problems.filter((p) => !/ERR_CONNECTION_REFUSED|Failed to load resource/.test(p)), []);
  await context.close();
});

test('the page can be added to the home screen: manifest, icons and service worker', async () => {
  const {server, url} = await startServer();
  // The browser's own profile: a separate context counts as a private window, where nothing is
  // installed.
  const g = await open(browser, url, {query: 'manual'});
  await g.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  const manifest = await g.cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const m = JSON.parse(manifest.data);
  assert.equal(m.display, 'fullscreen');
  assert.equal(m.orientation, 'landscape');
  const installable = await g.cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installable.installabilityErrors, []);
  assert.deepEqual(g.problems, []);
  await g.page.close();
  server.close();
});

test('sound starts with the first touch, as browsers allow it', async (t) => {
  const strict = await launch({autoplay: false});
  const {server, url} = await startServer();
  try {
    const plain = await strict.newPage();
    await plain.goto(url + 'icon.svg');
    const held = await plain.evaluate(() => new AudioContext().state === 'suspended');
    await plain.close();
    // Some headless builds start audio without a gesture whatever the policy says.
    if (!held) return t.skip('this browser does not hold sound back until a touch');
    const g = await open(strict, url, {query: 'manual&seed=1&start=menu&nosw&nofull'});
    await g.frames(10);
    const state = () => g.page.evaluate(() => mtWeb.audioContext().state);
    assert.equal(await state(), 'suspended');
    await g.touch([{x: 675, y: 300}]);
    await g.page.waitForFunction(() => mtWeb.audioContext().state === 'running', {timeout: 10000});
    assert.deepEqual(g.problems, []);
  } finally {
    await strict.close();
    server.close();
  }
});

test('a picture or sound the server fails is logged and the game goes on; no game, a clear message', async () => {
  const {server, url} = await startServer();
  try {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', (r) => {
      if (/pack\/Menu\/Ceu\.png$/.test(r.url()) || /pack\/Effect\/bt\.ogg$/.test(r.url()))
        r.respond({status: 500, body: 'broken'});
      else r.continue();
    });
    await page.goto(url + '?manual&seed=1&start=menu&nosw', {waitUntil: 'load'});
    await page.waitForFunction(() => window.mtWeb && mtWeb.ready, {timeout: 60000});
    await page.evaluate(() => Module.ccall('mt_web_frames', null, ['number'], [60]));
    const logs = await page.evaluate(() => mtWeb.events('log').map((e) => e.text));
    assert.ok(logs.some((l) => l.includes('cannot draw picture "Menu/Ceu.png": HTTP 500')), logs.join('\n'));
    assert.ok(logs.some((l) => l.includes('cannot play sound "Effect/bt.ogg": HTTP 500')), logs.join('\n'));
    assert.ok(await page.evaluate(() => mtWeb.scenesSeen.has('MenuScene')));
    await page.close();

    const broken = await browser.newPage();
    const errors = [];
    broken.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await broken.setRequestInterception(true);
    broken.on('request', (r) => (r.url().endsWith('melodytrain.wasm') ? r.abort() : r.continue()));
    await broken.goto(url + '?nosw', {waitUntil: 'load'});
    await broken.waitForFunction(() => document.getElementById('problem').textContent !== '', {timeout: 30000});
    assert.match(await broken.evaluate(() => document.getElementById('problem').textContent),
                 /could not be loaded.*Check the connection and reload/);
    await broken.close();
  } finally {
    server.close();
  }
});

test('the page hidden is the game in the background: no frames, music paused, then back', async () => {
  const {server, url} = await startServer();
  const g = await open(browser, url, {query: 'manual&seed=1&start=menu&trace&nosw'});
  const consoleLines = [];
  g.page.on('console', (m) => consoleLines.push(m.text()));
  await g.frames(30);
  const setHidden = (hidden) => g.page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', {configurable: true, get: () => h});
    Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => (h ? 'hidden' : 'visible')});
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  await setHidden(true);
  const t0 = await g.time();
  await g.frames(60);
  assert.equal(await g.time(), t0, 'no game time passes in the background');
  const app = await g.events('app');
  assert.deepEqual(app.map((e) => e.op), ['background']);
  assert.ok((await g.events('music')).some((e) => e.op === 'pause'));
  await setHidden(false);
  await g.frames(60);
  assert.ok(await g.time() > t0);
  assert.deepEqual((await g.events('app')).map((e) => e.op), ['background', 'foreground']);
  // With ?trace the same lines reach the console.
  assert.ok(consoleLines.some((l) => l.includes('"ev":"app"') && l.includes('"op":"foreground"')));
  assert.deepEqual(g.problems, []);
  await g.page.close();
  server.close();
});
