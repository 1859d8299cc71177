// What the browser tests share: the built site served on a loopback port, Debian's Chromium
// driven headless over the DevTools protocol, touches as the browser delivers them, and the game
// stepped frame by frame (?manual) so that game time does not depend on the machine's speed.
import {execSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

import {after, before} from 'node:test';

import puppeteer from 'puppeteer-core';

import {serve} from '../tools/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '..', '..');
export const site = process.env.MT_WEB_SITE || path.join(root, 'build-web', 'site');
export const VIEW = {width: 1350, height: 768};

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execSync('command -v chromium || command -v chromium-browser', {shell: '/bin/sh'}).toString().trim();
}

export async function startServer() {
  if (!fs.existsSync(path.join(site, 'index.html'))) throw new Error(`no site in ${site}: run make web`);
  // Port 0: any free port, so parallel runs do not meet.
  const server = await serve(site, 0);
  return {server, url: `http://127.0.0.1:${server.address().port}/`};
}

// One served site and one browser for a whole test file: `browser` and `url` are set before its
// first test, and both are closed after its last.
export function servedBrowser() {
  const web = {browser: null, server: null, url: ''};
  before(async () => {
    ({server: web.server, url: web.url} = await startServer());
    web.browser = await launch();
  });
  after(async () => {
    await web.browser?.close();
    web.server?.close();
  });
  return web;
}

// Sound may start without a touch unless `autoplay` is false (as browsers have it).
export async function launch({autoplay = true} = {}) {
  const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                `--window-size=${VIEW.width},${VIEW.height}`, '--mute-audio', '--disable-dev-shm-usage', '--disable-background-timer-throttling',
                '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'];
  args.push(autoplay ? '--autoplay-policy=no-user-gesture-required' : '--autoplay-policy=user-gesture-required');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: chromiumPath(), headless: true, args, protocolTimeout: 240000});
}

// A page of the game. Console errors and page errors are collected in `problems`.
export async function open(browser, url, {query = 'manual&seed=1', context = null, viewport = VIEW} = {}) {
  const page = await (context || browser).newPage();
  await page.setViewport({...viewport, hasTouch: true});
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('page: ' + e.message));
  await page.goto(url + (query ? '?' + query : ''), {waitUntil: 'load'});
  await page.waitForFunction(() => window.mtWeb && mtWeb.ready, {timeout: 120000});
  const cdp = await page.createCDPSession();
  return new Game(page, cdp, problems);
}

export class Game {
  constructor(page, cdp, problems) {
    this.page = page;
    this.cdp = cdp;
    this.problems = problems;
  }
  frames(n) {
    return this.page.evaluate((k) => Module.ccall('mt_web_frames', null, ['number'], [k]), n);
  }
  // Frames until `fn` (evaluated in the page) holds; false after `seconds` of game time.
  async runUntil(fn, seconds = 30, step = 6) {
    for (let t = 0; t < seconds * 60; t += step) {
      if (await this.page.evaluate(fn)) return true;
      await this.frames(step);
    }
    return this.page.evaluate(fn);
  }
  time() { return this.page.evaluate(() => Module.ccall('mt_web_time', 'number', [], [])); }
  events(ev) { return this.page.evaluate((e) => mtWeb.events(e), ev); }
  json(fn, ...args) {
    return this.page.evaluate((f, a) => JSON.parse(Module.ccall(f, 'string', a.map(() => 'string'), a)), fn, args);
  }
  // The centre of a node (script path) in CSS pixels of the page.
  async where(nodePath) {
    const n = await this.json('mt_web_node', nodePath);
    if (!n.found) throw new Error('no node ' + nodePath);
    const box = await this.page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return {x: r.left, y: r.top, w: r.width, h: r.height};
    });
    return {x: box.x + (n.x + n.w / 2) * box.w / 1350, y: box.y + (768 - (n.y + n.h / 2)) * box.h / 768};
  }
  // Fingers down together at points {x, y} (CSS pixels), then the frames in between, then up.
  async touch(points, holdFrames = 2) {
    const tp = points.map((p, i) => ({x: p.x, y: p.y, id: i + 1, radiusX: 4, radiusY: 4, force: 1}));
    await this.cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: tp});
    await this.frames(holdFrames);
    await this.cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await this.frames(2);
  }
  async tapNode(nodePath) {
    await this.touch([await this.where(nodePath)]);
  }
  // Waits (in real time) until the page has every picture and sound it asked for.
  async settle() {
    await this.page.waitForFunction(() => mtWeb.pending() === 0, {timeout: 60000});
  }
}
