// Starts the page: the service worker, the pack's index, the first scenes' pictures and sounds
// with a progress bar, then the game.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const fill = document.getElementById('fill');
  const problem = document.getElementById('problem');
  const canvas = document.getElementById('canvas');
  // What the loading bar counts: the game itself, then the pictures and sounds of the first two
  // scenes. The rest of the pack comes scene by scene.
  const BOOT_GROUPS = ['SplashScene', 'MenuScene'];
  let wasmSize = 1, wasmDone = 0, packDone = 0, packTotal = 1;

  function show() {
    const f = (wasmDone + packDone) / Math.max(1, wasmSize + packTotal);
    fill.style.width = Math.round(Math.min(1, f) * 100) + '%';
  }
  function fail(text) {
    problem.textContent = text;
    console.error(text);
  }

  if ('serviceWorker' in navigator && !query.has('nosw')) {
    navigator.serviceWorker.register('sw.js').catch((e) => mtWeb.log('offline play not set up: ' + e.message));
  }

  async function fetchWithProgress(url, onBytes) {
    const r = await fetch(url);
    if (!r.ok) throw new Error(url + ': HTTP ' + r.status);
    if (!r.body || !r.body.getReader) return new Uint8Array(await r.arrayBuffer());
    const reader = r.body.getReader();
    const parts = [];
    let n = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      parts.push(value);
      n += value.length;
      onBytes(n);
    }
    const out = new Uint8Array(n);
    let at = 0;
    for (const p of parts) { out.set(p, at); at += p.length; }
    return out;
  }

  // The page's query as the game's options.
  function gameArguments() {
    const args = [];
    if (query.has('fixed')) args.push('--fixed-step');
    if (query.has('manual')) args.push('--manual');
    for (const [key, opt] of [['seed', '--seed'], ['stopAt', '--stop-at'], ['start', '--start'],
                              ['storeLink', '--store-link']]) {
      if (query.has(key)) args.push(opt, query.get(key));
    }
    return args;
  }

  async function boot() {
    const index = await (await fetch('pack-index.json')).json();
    mtWeb.index = index;
    wasmSize = index.wasmSize || 1;
    mtWeb.initGl(canvas);
    const packs = Promise.all(BOOT_GROUPS.map((g) => {
      let mine = 0;
      return mtWeb.fetchGroup(g, (done, total) => {
        packDone += done - mine;
        mine = done;
        show();
      });
    }));
    packTotal = BOOT_GROUPS.reduce((s, g) => s + index.groupBytes[g], 0) || 1;
    const wasm = await fetchWithProgress('melodytrain.wasm', (n) => { wasmDone = n; show(); });
    await packs;
    window.Module = {
      arguments: gameArguments(),
      wasmBinary: wasm.buffer,
      canvas,
      print: (t) => mtWeb.traceToConsole && console.log(t),
      printErr: (t) => console.warn(t),
      preRun: [() => {
        mtWeb.layPack(FS, '/pack');
        FS.mkdir('/store');
        mtWeb.restoreStore(FS);
      }],
      onRuntimeInitialized: () => {},
      postRun: [() => {
        window.FS = Module.FS || FS;
        document.getElementById('loading').classList.add('done');
        mtWeb.ready = true;
        mtWeb.gameStarted();
        keepPackOnceTheMenuIsUp();
      }],
      onAbort: (what) => fail('The game stopped: ' + what),
    };
    const s = document.createElement('script');
    s.src = 'melodytrain.js';
    s.onerror = () => fail('The game could not be loaded. Check the connection and reload.');
    document.body.appendChild(s);
  }

  // Once the menu has all it shows, the service worker may keep the whole pack for offline play.
  function keepPackOnceTheMenuIsUp() {
    if (!navigator.serviceWorker || query.has('nosw')) return;
    navigator.serviceWorker.addEventListener('message', (e) => {
      if (e.data && e.data.op === 'pack-kept') {
        mtWeb.packKept = e.data.files;
        mtWeb.log('kept ' + e.data.files + ' files for offline play');
      }
    });
    const wait = setInterval(() => {
      if (!mtWeb.scenesSeen.has('MenuScene') || mtWeb.pending() > 0) return;
      clearInterval(wait);
      setTimeout(() => navigator.serviceWorker.ready.then((reg) => {
        if (reg.active) reg.active.postMessage({op: 'keep-pack'});
      }), 2000);
    }, 250);
  }

  boot().catch((e) => fail('The game could not be loaded (' + e.message + '). Check the connection and reload.'));
})();
