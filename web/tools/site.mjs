#!/usr/bin/env node
// Lays out the web site: the page, the game's .js and .wasm, the asset pack and its index (sizes,
// picture sizes, layouts inline, the pack's groups per scene), icons, and a service worker that
// carries the site's version.
//   node web/tools/site.mjs --assets build/assets --wasm build-web/wasm --out build-web/site
import {createHash} from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = Object.fromEntries(process.argv.slice(2).reduce((out, a, i, all) =>
  (a.startsWith('--') ? [...out, [a.slice(2), all[i + 1]]] : out), []));
for (const need of ['assets', 'wasm', 'out']) {
  if (!args[need]) {
    console.error('site.mjs: --' + need + ' is needed (see the head of this file)');
    process.exit(2);
  }
}

// What each scene draws and plays, by folder ('*root*': the files at the top of the pack). A
// scene's files are fetched when it starts; a sound of a folder no group names is fetched when
// the game first asks for it.
const GROUPS = {
  SplashScene: ['fundobranco.mp4'],
  MenuScene: ['Menu/', 'Effect/', 'Sons/'],
  PianoScene: ['Jogo01/', 'Penta/', 'SimonGame/Sound/', 'SubMenuSong/', 'Effect/', '*root*'],
  RecordScene: ['Jogo02/', 'dram/', 'guitar/', 'Sons/', 'Effect/', '*root*'],
  SequenceMemory: ['SubMenuSong/', 'Effect/'],
  SimonGame: ['SimonGame/keyImages/', 'SimonGame/Sound/', 'Instruments/', 'SubMenuSong/', 'Effect/'],
  LearnScene: ['Penta/', 'Mipo/', 'Effect/'],
  InfoScene: ['Info/', 'Effect/'],
};
// SimonGame's own pictures sit at the top of its folder, beside the songs' notes.
const SIMON_TOP = /^SimonGame\/[^/]+$/;
const TEXT = /\.(csb|json|txt)$/i;

function walk(dir, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    const r = rel ? rel + '/' + e.name : e.name;
    if (e.isDirectory()) out.push(...walk(path.join(dir, e.name), r));
    else if (e.isFile()) out.push(r);
  }
  return out;
}

function pngSize(buf) {
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (buf.length < 24 || sig.some((b, i) => buf[i] !== b)) return null;
  return {w: buf.readUInt32BE(16), h: buf.readUInt32BE(20)};
}

function copy(from, to) {
  fs.mkdirSync(path.dirname(to), {recursive: true});
  fs.copyFileSync(from, to);
}

// A small PNG writer for the icons (RGBA rows, no filter).
function png(w, h, pixel) {
  const raw = Buffer.alloc((w * 4 + 1) * h);
  for (let y = 0; y < h; ++y) {
    raw[y * (w * 4 + 1)] = 0;
    for (let x = 0; x < w; ++x) pixel(x / w, y / h).forEach((v, i) => { raw[y * (w * 4 + 1) + 1 + x * 4 + i] = v; });
  }
  const crcTable = Array.from({length: 256}, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (b) => { let c = 0xffffffff; for (const x of b) c = crcTable[(c ^ x) & 255] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type), data]);
    const c = Buffer.alloc(4); c.writeUInt32BE(crc(td));
    return Buffer.concat([len, td, c]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 6;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]);
}
// The icon: the train wagon and wheels of icon.svg on its blue ground.
function iconPixel(x, y) {
  const inBox = (x0, y0, x1, y1) => x >= x0 && x < x1 && y >= y0 && y < y1;
  const wheel = [[0.3125, 0.727], [0.531, 0.727], [0.727, 0.727]].some(([cx, cy]) => (x - cx) ** 2 + (y - cy) ** 2 < 0.07 ** 2);
  if (wheel) return [51, 51, 51, 255];
  if (inBox(0.64, 0.34, 0.77, 0.46)) return [191, 230, 255, 255];
  if (inBox(0.586, 0.293, 0.82, 0.684)) return [232, 69, 60, 255];
  if (inBox(0.1875, 0.39, 0.656, 0.684)) return [255, 210, 63, 255];
  return [43, 143, 214, 255];
}

const out = args.out;
fs.rmSync(out, {recursive: true, force: true});
fs.mkdirSync(out, {recursive: true});

const hash = createHash('sha256');
// The page.
for (const f of fs.readdirSync(path.join(here, '..', 'site'))) {
  if (f === 'sw.js') continue;
  copy(path.join(here, '..', 'site', f), path.join(out, f));
  hash.update(fs.readFileSync(path.join(out, f)));
}
for (const [name, size] of [['icon-192.png', 192], ['icon-512.png', 512]]) {
  fs.writeFileSync(path.join(out, name), png(size, size, iconPixel));
}
// The game.
for (const f of ['melodytrain.js', 'melodytrain.wasm']) {
  copy(path.join(args.wasm, f), path.join(out, f));
  hash.update(fs.readFileSync(path.join(out, f)));
}
// The pack and its index.
const files = {};
for (const rel of walk(args.assets)) {
  if (rel === 'assetgen-manifest.txt') continue;
  const buf = fs.readFileSync(path.join(args.assets, rel));
  const entry = {size: buf.length};
  const p = pngSize(buf);
  if (p) Object.assign(entry, p);
  if (TEXT.test(rel)) entry.text = buf.toString('utf8');
  else copy(path.join(args.assets, rel), path.join(out, 'pack', rel));
  files[rel] = entry;
  hash.update(rel);
  hash.update(buf);
}
const groups = Object.fromEntries(Object.entries(GROUPS).map(([g, list]) => [g, [...list]]));
const simonTop = Object.keys(files).filter((f) => SIMON_TOP.test(f));
groups.SimonGame.push(...simonTop);
const inGroup = (f, list) => list.some((g) => (g.endsWith('/') ? f.startsWith(g) : g === '*root*' ? !f.includes('/') : f === g));
const groupBytes = Object.fromEntries(Object.entries(groups).map(([g, list]) =>
  [g, Object.keys(files).filter((f) => inGroup(f, list) && !files[f].text && !/\.mp4$/.test(f))
    .reduce((s, f) => s + files[f].size, 0)]));
const wasmSize = fs.statSync(path.join(out, 'melodytrain.wasm')).size;
const version = hash.digest('hex').slice(0, 16);
fs.writeFileSync(path.join(out, 'pack-index.json'),
                 JSON.stringify({version, wasmSize, groups, groupBytes, files}));
const sw = fs.readFileSync(path.join(here, '..', 'site', 'sw.js'), 'utf8').replace('@VERSION@', version);
fs.writeFileSync(path.join(out, 'sw.js'), sw);

const mb = (n) => (n / 1048576).toFixed(2) + ' MB';
console.log(`site ${out}: version ${version}, wasm ${mb(wasmSize)}, pack ${Object.keys(files).length} files`);
