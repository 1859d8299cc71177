// Results in the browser: a whole memory game played through touch events stores its stars, the
// same JSON as the other runtimes keep, and they are still there after a reload.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {open, servedBrowser} from './browser.mjs';

const web = servedBrowser();

const memory = (g) => g.json('mt_web_memory');

// Plays the song as a child who knows it: waits for each turn, touches the right star.
async function playSong(g) {
  for (let guard = 0; guard < 4000; ++guard) {
    const m = await memory(g);
    assert.ok(m.game, 'the memory game is on screen');
    if (m.finished) return;
    if (!m.childTurn) {
      await g.frames(6);
      continue;
    }
    await g.touch([await g.where('halos' + m.star)], 1);
  }
  assert.fail('the song did not finish');
}

test('a whole memory game played by touch stores 3 stars that outlive a reload', async () => {
  const context = await web.browser.createBrowserContext();
  let g = await open(web.browser, web.url, {query: 'manual&seed=1&start=memory:1:1&nosw', context});
  await g.frames(1);
  await g.settle();
  await playSong(g);
  // The closing show, then the result is saved.
  assert.ok(await g.runUntil(() => mtWeb.events('store').some((e) => e.op === 'flush'), 60, 30));
  const stored = (await g.events('store')).filter((e) => e.key === 'HIGHSCOREM1' && e.op !== 'get');
  assert.equal(stored.at(-1).value, 3);
  const kept = JSON.parse(await g.page.evaluate(() => localStorage.getItem('melodytrain:/store/store.json')));
  assert.equal(kept.HIGHSCOREM1, 3);
  assert.deepEqual(g.problems, []);

  // A new visit: the song chooser reads the stars back.
  await g.page.goto(web.url + '?manual&seed=1&start=chooser&nosw', {waitUntil: 'load'});
  await g.page.waitForFunction(() => window.mtWeb && mtWeb.ready, {timeout: 120000});
  await g.frames(2);
  const read = (await g.events('store')).filter((e) => e.op === 'get' && e.key === 'HIGHSCOREM1');
  assert.ok(read.length > 0, 'the chooser reads the result');
  assert.equal(read[0].value, 3);
  assert.deepEqual(g.problems, []);
  await context.close();
});

test('a store the browser kept broken is moved aside, and the game starts with no results', async () => {
  const context = await web.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(web.url + '?manual&nosw', {waitUntil: 'load'});
  await page.evaluate(() => localStorage.setItem('melodytrain:/store/store.json', '{"HIGHSCOREM1": 3,'));
  await page.close();
  const g = await open(web.browser, web.url, {query: 'manual&seed=1&start=chooser&nosw', context});
  await g.frames(2);
  const logs = (await g.events('log')).map((e) => e.text).join('\n');
  assert.match(logs, /not valid JSON; moved aside/);
  const keys = await g.page.evaluate(() => Object.keys(localStorage).sort());
  assert.ok(keys.some((k) => k.startsWith('melodytrain:/store/store.json.broken')), keys.join(' '));
  assert.equal(await g.page.evaluate(() => localStorage.getItem('melodytrain:/store/store.json.broken-1')),
               '{"HIGHSCOREM1": 3,');
  await context.close();
});
