#!/usr/bin/env node
// A static server for the built site, on the loopback address only.
//   node web/tools/serve.mjs [--root build-web/site] [--port 8080]
// Also used by the browser tests (start/stop in-process).
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.json': 'application/json',
  '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.jpg': 'image/jpeg', '.ogg': 'audio/ogg',
  '.mp3': 'audio/mpeg', '.mp4': 'video/mp4', '.txt': 'text/plain; charset=utf-8',
};

export function serve(root, port = 8080, host = '127.0.0.1') {
  const base = path.resolve(root);
  const server = http.createServer((req, res) => {
    res.on('finish', () => { server.bytesSent += res.bodyBytes || 0; });
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch (e) {
      res.writeHead(400).end('bad path');
      return;
    }
    if (rel.endsWith('/')) rel += 'index.html';
    const file = path.resolve(base, '.' + rel);
    // Nothing outside the site's folder.
    if (file !== base && !file.startsWith(base + path.sep)) {
      res.writeHead(403).end('forbidden');
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, {'Content-Type': 'text/plain'}).end('not found: ' + rel);
        return;
      }
      const headers = {'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
                       'Cache-Control': 'no-cache', 'Accept-Ranges': 'bytes'};
      const range = /^bytes=(\d*)-(\d*)$/.exec(req.headers.range || '');
      if (range && (range[1] || range[2])) {
        let start = range[1] ? Number(range[1]) : Math.max(0, st.size - Number(range[2]));
        let end = range[1] && range[2] ? Math.min(Number(range[2]), st.size - 1) : st.size - 1;
        if (start > end || start >= st.size) {
          res.writeHead(416, {'Content-Range': `bytes */${st.size}`}).end();
          return;
        }
        res.writeHead(206, {...headers, 'Content-Range': `bytes ${start}-${end}/${st.size}`,
                            'Content-Length': end - start + 1});
        if (req.method === 'HEAD') return res.end();
        res.bodyBytes = end - start + 1;
        fs.createReadStream(file, {start, end}).pipe(res);
        return;
      }
      res.writeHead(200, {...headers, 'Content-Length': st.size});
      if (req.method === 'HEAD') return res.end();
      res.bodyBytes = st.size;
      fs.createReadStream(file).pipe(res);
    });
  });
  // Body bytes sent, for the tests' download budget.
  server.bytesSent = 0;
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const a = process.argv.slice(2);
  const opt = (k, d) => (a.indexOf(k) >= 0 ? a[a.indexOf(k) + 1] : d);
  const root = opt('--root', 'build-web/site');
  const port = Number(opt('--port', 8080));
  serve(root, port).then(() => console.log(`serving ${root} on http://127.0.0.1:${port}/ (Ctrl-C stops)`),
                         (e) => { console.error('serve.mjs: ' + e.message); process.exit(1); });
}
