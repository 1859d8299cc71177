// The game in a real browser: loading, the menu as the desktop draws it, touches on the piano.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {PNG} from 'pngjs';

import {open, root, servedBrowser, site, VIEW} from './browser.mjs';

const web = servedBrowser();

const plays = (events, prefix = '') =>
  events.filter((e) => e.op === 'play' && e.path.startsWith(prefix));

test('the page loads without errors and the splash hands over to the menu at 4 s', async () => {
  const g = await open(web.browser, web.url);
  await g.frames(1);
  const runs = await g.events('scene');
  assert.deepEqual(runs.map((e) => [e.op, e.scene]), [['run', 'SplashScene']]);
  assert.ok(await g.runUntil(() => mtWeb.events('scene').some((e) => e.scene === 'MenuScene'), 6, 1));
  const menu = (await g.events('scene')).find((e) => e.scene === 'MenuScene');
  assert.equal(menu.op, 'replace');
  // One frame of tolerance, and the trace gives times to the millisecond.
  assert.ok(Math.abs(menu.t - 4.0) <= 1 / 60 + 0.0005, `menu at ${menu.t}`);
  assert.deepEqual(await g.events('missing'), []);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

test('the intro video is drawn from a video element during the splash', async () => {
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&nosw'});
  await g.frames(30);
  await g.page.waitForFunction(() => { Module.ccall('mt_web_frames', null, ['number'], [0]); return mtWeb.videosShown() > 0; },
                               {timeout: 20000, polling: 100});
  const shot = PNG.sync.read(await g.page.screenshot());
  let sum = 0;
  for (let i = 0; i < shot.data.length; i += 4) sum += shot.data[i] + shot.data[i + 1] + shot.data[i + 2];
  // The intro's ground is white; an undrawn video leaves the canvas black.
  assert.ok(sum / (shot.width * shot.height * 3) > 150, 'the splash shows the video');
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

test('effects with pitch, gain and loops pause and resume together; music pauses and resumes', async () => {
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&start=band&nosw'});
  await g.frames(2);
  await g.settle();
  const s = (fn) => g.page.evaluate(fn);
  await s(() => mtWeb.sound.play('do.ogg', 9001, true, 1.5, -0.5, 0.25));
  await g.page.waitForFunction(() => mtWeb.sound.voices().some((v) => v.id === 9001 && v.sounding));
  let v = (await s(() => mtWeb.sound.voices())).find((x) => x.id === 9001);
  assert.deepEqual([v.loop, v.rate, v.gain], [true, 1.5, 0.25]);
  await s(() => mtWeb.sound.all(1));
  v = (await s(() => mtWeb.sound.voices())).find((x) => x.id === 9001);
  assert.deepEqual([v.paused, v.sounding], [true, false]);
  await s(() => mtWeb.sound.all(2));
  v = (await s(() => mtWeb.sound.voices())).find((x) => x.id === 9001);
  assert.deepEqual([v.paused, v.sounding], [false, true]);
  await s(() => mtWeb.sound.stop(9001));
  // Paused and resumed in one go: the stopped voice's late end does not drop the resumed one.
  await s(() => mtWeb.sound.play('do.ogg', 9002, true, 1, 0, 1));
  await g.page.waitForFunction(() => mtWeb.sound.voices().some((v) => v.id === 9002 && v.sounding));
  await s(() => { mtWeb.sound.all(1); mtWeb.sound.all(2); });
  await new Promise((r) => setTimeout(r, 300));
  v = (await s(() => mtWeb.sound.voices())).find((x) => x.id === 9002);
  assert.deepEqual(v && [v.paused, v.sounding], [false, true]);
  await s(() => mtWeb.sound.stop(9002));
  assert.ok(!(await s(() => mtWeb.sound.voices())).some((x) => x.id === 9001 || x.id === 9002));
  // The band's music: paused and resumed with the page's background.
  assert.ok(await g.runUntil(() => (mtWeb.sound.musicState() || {}).sounding, 8, 30));
  await s(() => mtWeb.sound.musicPause());
  assert.deepEqual(await s(() => [mtWeb.sound.musicState().paused, mtWeb.sound.musicState().sounding]), [true, false]);
  await s(() => mtWeb.sound.musicResume());
  await g.page.waitForFunction(() => mtWeb.sound.musicState().sounding);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

test('on a 4:3 screen the game is stretched to fit and touches still land on the wagons', async () => {
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&start=menu&nosw', viewport: {width: 1024, height: 768}});
  const canvas = await g.page.evaluate(() => { const c = document.getElementById('canvas'); return [c.clientWidth, c.clientHeight]; });
  assert.deepEqual(canvas, [1024, 768]);
  await g.frames(130);
  await g.settle();
  await g.tapNode('wagon1');
  assert.ok(await g.runUntil(() => mtWeb.events('scene').some((e) => e.scene === 'PianoScene'), 3, 2));
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

// Mean difference of two RGBA pictures of one size, 0..255 per channel.
function meanDifference(a, b) {
  assert.equal(a.width, b.width);
  assert.equal(a.height, b.height);
  let sum = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    for (let c = 0; c < 3; ++c) sum += Math.abs(a.data[i + c] - b.data[i + c]);
  }
  return sum / (a.width * a.height * 3);
}

test('the menu looks as the desktop runtime draws it at the same game time', async (t) => {
  const exe = process.env.MT_NATIVE_EXE || path.join(root, 'build', 'melodytrain');
  if (!fs.existsSync(exe)) return t.skip('no desktop build at ' + exe);
  const dir = path.join(site, '..', 'test-output');
  fs.mkdirSync(dir, {recursive: true});
  const desktopShot = path.join(dir, 'desktop.png');
  execFileSync(exe, ['--fixed-step', '--seed', '1', '--window', `${VIEW.width}x${VIEW.height}`,
                     '--store', path.join(dir, 'store.json'),
                     '--screenshot-at', `6:${desktopShot}`, '--quit-after', '6'],
               {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_RENDER_DRIVER: 'software',
                      SDL_AUDIODRIVER: 'dummy'}, stdio: ['ignore', 'ignore', 'pipe']});
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&stopAt=6'});
  await g.runUntil(() => Module.ccall('mt_web_time', 'number', [], []) >= 6 - 1e-6, 7, 30);
  await g.settle();
  await g.frames(0);
  const webShot = path.join(dir, 'web.png');
  await g.page.screenshot({path: webShot});
  const diff = meanDifference(PNG.sync.read(fs.readFileSync(desktopShot)), PNG.sync.read(fs.readFileSync(webShot)));
  t.diagnostic(`mean difference ${diff.toFixed(2)} of 255 (pictures in ${dir})`);
  assert.ok(diff < 4, `mean difference ${diff}`);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});

test('a touch on the piano wagon opens the piano; keys touched sound, two fingers two keys, the mouse one', async () => {
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&start=menu'});
  await g.frames(130);  // the train has come in
  await g.settle();
  await g.tapNode('wagon1');
  assert.ok(await g.runUntil(() => mtWeb.events('scene').some((e) => e.scene === 'PianoScene'), 3, 2));
  await g.frames(60);
  await g.settle();
  await g.tapNode('#40');  // the first song: the keyboard comes up
  await g.frames(120);
  await g.settle();
  // Low on a white key, below the black ones (the keyboard's foot is under the screen's edge).
  const key = async (name) => {
    const n = await g.json('mt_web_node', name);
    assert.ok(n.found, name);
    const p = await g.where(name);
    return {x: p.x, y: (768 - (Math.max(n.y, 0) + 40)) * VIEW.height / 768};
  };
  const before = (await g.events('effect')).length;
  await g.touch([await key('do')]);
  let sounds = plays((await g.events('effect')).slice(before));
  assert.deepEqual(sounds.map((e) => e.path), ['do.ogg']);

  const mark = (await g.events('effect')).length;
  await g.touch([await key('mi'), await key('sol')]);
  sounds = plays((await g.events('effect')).slice(mark));
  assert.deepEqual(sounds.map((e) => e.path).sort(), ['mi.ogg', 'sol.ogg']);
  assert.equal(sounds[0].frame, sounds[1].frame, 'both keys in one frame');
  // And they really sound: WebAudio has started both.
  const started = (await g.page.evaluate(() => mtWeb.sound.started())).slice(-2).sort();
  assert.deepEqual(started, ['mi.ogg', 'sol.ogg']);

  // The mouse is one more finger.
  const mouseMark = (await g.events('effect')).length;
  const re = await key('re');
  await g.page.mouse.move(re.x, re.y);
  await g.page.mouse.down();
  await g.frames(2);
  await g.page.mouse.up();
  await g.frames(2);
  sounds = plays((await g.events('effect')).slice(mouseMark));
  assert.deepEqual(sounds.map((e) => e.path), ['re.ogg']);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});
