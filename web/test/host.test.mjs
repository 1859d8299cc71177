// The host calls in the browser: sharing (Web Share where there is one, else the link copied),
// the rate link in a new tab, the band's recording offered as a download.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {open, servedBrowser, site} from './browser.mjs';

const web = servedBrowser();

const logs = async (g) => (await g.events('log')).map((e) => e.text);
const bridge = async (g, method) => (await g.events('bridge')).filter((e) => e.method === method);

test('share from the menu: the link is copied where the browser has no share sheet', async () => {
  const context = await web.browser.createBrowserContext();
  await context.overridePermissions(web.url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const link = web.url + 'store-page';
  const g = await open(web.browser, web.url, {query: `manual&seed=1&start=menu&nosw&storeLink=${encodeURIComponent(link)}`, context});
  await g.frames(130);
  await g.settle();
  const hasShare = await g.page.evaluate(() => !!navigator.share);
  await g.tapNode('#1001');
  const calls = await bridge(g, 'shareOnFacebook');
  assert.equal(calls.length, 1);
  assert.equal(calls[0].found, true);
  assert.equal(calls[0].args[1], link);
  if (!hasShare) {
    await g.page.waitForFunction(() => mtWeb.events('log').some((e) => /link copied/.test(e.text)), {timeout: 10000});
    assert.equal(await g.page.evaluate(() => navigator.clipboard.readText()), link);
  }
  assert.deepEqual(g.problems, []);
  await context.close();
});

test('the rate button opens the store link in a new tab; a link that is not a web link is not opened', async () => {
  const link = web.url + 'rate-target';
  let g = await open(web.browser, web.url, {query: `manual&seed=1&start=info&nosw&storeLink=${encodeURIComponent(link)}`});
  await g.frames(60);
  await g.settle();
  const opened = web.browser.waitForTarget((t) => t.url() === link, {timeout: 15000});
  await g.tapNode('rateButton');
  const target = await opened;
  assert.ok((await logs(g)).includes('opening ' + link));
  (await target.page())?.close();
  await g.page.close();

  g = await open(web.browser, web.url, {query: `manual&seed=1&start=info&nosw&storeLink=${encodeURIComponent('javascript:alert(1)')}`});
  await g.frames(60);
  await g.tapNode('rateButton');
  assert.ok((await logs(g)).some((l) => /not opening "javascript:alert\(1\)": not a web link/.test(l)));
  assert.ok((await logs(g)).some((l) => /could not open the store page/.test(l)));
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

test('the band records the canvas and the sound, and offers the recording as a download', async () => {
  const dir = path.join(site, '..', 'test-output', 'downloads');
  fs.rmSync(dir, {recursive: true, force: true});
  fs.mkdirSync(dir, {recursive: true});
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&start=band&nosw'});
  await g.cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
  await g.frames(330);  // the curtains open and the record button pops in
  await g.settle();
  await g.tapNode('#155');  // record
  assert.ok(await g.runUntil(() => mtWeb.events('log').some((e) => e.text === 'recording started'), 40, 10));
  // A second of play while recording, in real time for the recorder.
  for (let i = 0; i < 30; ++i) {
    await g.frames(2);
    await new Promise((ok) => setTimeout(ok, 33));
  }
  await g.tapNode('#192');  // the clock: stop
  assert.equal((await bridge(g, 'stopRecording')).length, 1);
  assert.ok(await g.runUntil(() => mtWeb.events('bridge').some((e) => e.method === 'showEveryplaySharing'), 5, 10));
  await g.page.waitForFunction(() => mtWeb.events('log').some((e) => /^recording offered as /.test(e.text)),
                               {timeout: 20000});
  const file = (await logs(g)).find((l) => /^recording offered as /.test(l)).slice('recording offered as '.length);
  const saved = path.join(dir, file);
  for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((ok) => setTimeout(ok, 100));
  assert.ok(fs.existsSync(saved), saved);
  assert.ok(fs.statSync(saved).size > 1000, `${fs.statSync(saved).size} bytes`);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});
