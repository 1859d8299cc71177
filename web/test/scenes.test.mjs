// Every scene opens in the browser with all it draws and plays, and the page's time per frame
// (performance.now around the engine's frame and around the drawing) is reported per scene.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {open, servedBrowser, site} from './browser.mjs';

const web = servedBrowser();

const SCENES = [['menu', 'MenuScene'], ['piano', 'PianoScene'], ['band', 'RecordScene'],
                ['chooser', 'SequenceMemory'], ['memory:3:2', 'SimonGame'], ['lesson', 'LearnScene'],
                ['info', 'InfoScene']];

test('each scene opens with its pictures and sounds; frame times per scene', async (t) => {
  const out = path.join(site, '..', 'test-output');
  fs.mkdirSync(out, {recursive: true});
  const rows = [];
  for (const [start, cls] of SCENES) {
    const g = await open(web.browser, web.url, {query: `manual&seed=1&nosw&start=${start}`});
    await g.frames(1);
    await g.settle();
    // Two seconds, a frame and a drawing at a time, as the page's animation frames do.
    for (let i = 0; i < 120; ++i) await g.frames(1);
    await g.settle();
    await g.frames(1);
    await g.page.screenshot({path: path.join(out, `scene-${cls}.png`)});
    const stats = await g.json('mt_web_frame_stats');
    assert.ok(stats[cls], `${cls} ran: ${JSON.stringify(stats)}`);
    const s = stats[cls];
    rows.push(`${cls.padEnd(15)} frame ${s.frameMeanMs.toFixed(2)} ms (worst ${s.frameWorstMs.toFixed(1)}), ` +
              `drawing ${s.drawMeanMs.toFixed(2)} ms (worst ${s.drawWorstMs.toFixed(1)}) over ${s.frames} frames`);
    const logs = (await g.events('log')).map((e) => e.text);
    assert.ok(!logs.some((l) => /cannot (draw|play)/.test(l)), `${cls}: ${logs.join('\n')}`);
    assert.deepEqual(await g.events('missing'), [], cls);
    assert.deepEqual(g.problems, [], cls);
    await g.page.close();
  }
  for (const r of rows) t.diagnostic(r);
});

test('pictures of a scene left behind are given back, and come again when it returns', async () => {
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&nosw&start=piano'});
  await g.frames(60);
  await g.settle();
  await g.frames(1);
  const textures = () => g.page.evaluate(() => mtWeb.texturePaths());
  const inPiano = await textures();
  await g.tapNode('#36');  // back to the menu
  for (let i = 0; i < 12 * 6; ++i) await g.frames(10);  // twelve seconds on the menu
  const onMenu = await textures();
  const pianoOnly = inPiano.filter((p) => !p.startsWith('Menu/'));
  assert.ok(pianoOnly.length > 5);
  assert.deepEqual(pianoOnly.filter((p) => onMenu.includes(p)), [], 'the piano\'s pictures are given back');
  // The piano again: what it shows is there once it has been fetched again.
  await g.tapNode('wagon1');
  await g.frames(40);
  await g.settle();
  await g.frames(1);
  const again = await textures();
  assert.deepEqual(pianoOnly.filter((p) => !again.includes(p)), []);
  assert.deepEqual(g.problems, []);
  await g.page.close();
});
