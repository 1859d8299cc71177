// The page's half of the browser runtime: WebGL drawing, pictures and video decoded by the
// browser, WebAudio, the results in localStorage, the host calls, the trace, and fetching the pack
// scene by scene. The wasm reaches it through library_mt.js; boot.js starts it.
'use strict';

(function () {
  const query = new URLSearchParams(location.search);
  const STORE_PREFIX = 'melodytrain:';

  const mtWeb = {
    index: null,           // pack-index.json: files, groups
    traceLines: [],        // every trace line of this page, as the other runtimes write them
    traceToConsole: query.has('trace'),
    bytesFetched: 0,       // pack bytes fetched by this page (pictures, sounds, video)
    scenesSeen: new Set(), // scene classes that have run
  };
  window.mtWeb = mtWeb;

  const packUrl = (path) => 'pack/' + path.split('/').map(encodeURIComponent).join('/');
  const known = (path) => !!(mtWeb.index && mtWeb.index.files[path]);

  // A line for the game's log (and so the trace); lines from before the game runs wait for it.
  const early = [];
  function log(text) {
    if (window.Module && Module.calledRun && Module._mt_web_log) {
      Module.ccall('mt_web_log', null, ['string'], [text]);
    } else {
      early.push(text);
    }
  }
  mtWeb.log = log;
  mtWeb.gameStarted = function () {
    for (const text of early.splice(0)) log(text);
  };

  async function fetchBytes(path) {
    const r = await fetch(packUrl(path));
    if (!r.ok) throw new Error('HTTP ' + r.status);
    const b = await r.arrayBuffer();
    mtWeb.bytesFetched += b.byteLength;
    return b;
  }

  // --- trace --------------------------------------------------------------------------------
  mtWeb.trace = function (line) {
    mtWeb.traceLines.push(line);
    if (mtWeb.traceToConsole) console.log(line);
    if (line.indexOf('"ev":"scene"') > 0) {
      const e = JSON.parse(line);
      if (e.op !== 'pop' && e.scene) {
        mtWeb.scenesSeen.add(e.scene);
        mtWeb.fetchGroup(e.scene);
      }
    }
  };
  mtWeb.events = function (ev) {
    const out = [];
    for (const l of mtWeb.traceLines) {
      if (l.indexOf('"ev":"' + ev + '"') < 0) continue;
      const e = JSON.parse(l);
      if (e.ev === ev) out.push(e);
    }
    return out;
  };

  // --- drawing ------------------------------------------------------------------------------
  let gl = null, program = null, vbo = null, white = null, attribs = null, designLoc = null;
  const textures = [null];      // id -> WebGLTexture (0: plain colour)
  const pictures = new Map();   // path -> {id, w, h, state, promise}

  function compile(type, src) {
    const s = gl.createShader(type);
    gl.shaderSource(s, src);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  }

  mtWeb.initGl = function (canvas) {
    gl = canvas.getContext('webgl', {alpha: false, antialias: false, depth: false,
                                     stencil: false, premultipliedAlpha: false,
                                     preserveDrawingBuffer: false});
    if (!gl) throw new Error('this browser cannot draw with WebGL');
    program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER,
      'attribute vec2 pos; attribute vec2 uv; attribute vec4 col; uniform vec2 design;' +
      'varying vec2 vUv; varying vec4 vCol;' +
      'void main() { vUv = uv; vCol = col;' +
      '  gl_Position = vec4(pos / design * 2.0 - 1.0, 0.0, 1.0); }'));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER,
      'precision mediump float; uniform sampler2D tex; varying vec2 vUv; varying vec4 vCol;' +
      'void main() { gl_FragColor = texture2D(tex, vUv) * vCol; }'));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    attribs = {pos: gl.getAttribLocation(program, 'pos'), uv: gl.getAttribLocation(program, 'uv'),
               col: gl.getAttribLocation(program, 'col')};
    designLoc = gl.getUniformLocation(program, 'design');
    vbo = gl.createBuffer();
    white = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, white);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                  new Uint8Array([255, 255, 255, 255]));
    textures[0] = white;
  };

  function newTexture(source) {
    const t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    // Straight (not premultiplied) alpha, drawn with source-alpha-over, as on the desktop.
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    if (source) gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, source);
    textures.push(t);
    return textures.length - 1;
  }

  // Starts loading a picture; the promise settles when it is decoded (or has failed).
  function loadPicture(path) {
    let p = pictures.get(path);
    if (p) return p.promise;
    p = {id: 0, w: 0, h: 0};
    pictures.set(path, p);
    if (!known(path)) {
      p.id = -1;  // reported as missing by the game
      p.promise = Promise.resolve();
      return p.promise;
    }
    p.promise = fetchBytes(path)
      .then((b) => createImageBitmap(new Blob([b]), {premultiplyAlpha: 'none',
                                                      colorSpaceConversion: 'none'}))
      .then((img) => {
        // Made a texture when the game first draws it; a fetched one it never draws is let go.
        p.w = img.width;
        p.h = img.height;
        p.bitmap = img;
        p.loadedAt = performance.now();
      })
      .catch((e) => {
        p.id = -1;
        log('cannot draw picture "' + path + '": ' + e.message);
      });
    return p.promise;
  }

  // Pictures and sounds still on their way.
  mtWeb.pending = function () {
    let n = 0;
    for (const p of pictures.values()) if (p.id === 0 && !p.bitmap) ++n;
    for (const b of buffers.values()) if (!b.buffer && !b.failed) ++n;
    return n;
  };

  mtWeb.texture = function (path) {
    const p = pictures.get(path);
    if (!p) { loadPicture(path); return {id: 0}; }
    if (p.id === 0 && p.bitmap && gl) {
      p.id = newTexture(p.bitmap);
      if (p.bitmap.close) p.bitmap.close();
      p.bitmap = null;
    }
    return p;
  };

  mtWeb.releaseTexture = function (path) {
    const p = pictures.get(path);
    if (!p) return;
    if (p.id > 0) { gl.deleteTexture(textures[p.id]); textures[p.id] = null; }
    pictures.delete(path);
    // A scene that starts again fetches what it lost.
    groupsFetched.clear();
  };
  // Pictures that are textures now, for tests.
  mtWeb.texturePaths = () => [...pictures.entries()].filter(([, p]) => p.id > 0).map(([path]) => path).sort();
  setInterval(() => {
    const now = performance.now();
    for (const [path, p] of pictures) {
      if (p.bitmap && now - p.loadedAt > 20000) {
        if (p.bitmap.close) p.bitmap.close();
        pictures.delete(path);
        groupsFetched.clear();
      }
    }
  }, 5000);

  mtWeb.draw = function (verts, batches) {
    const c = gl.canvas;
    gl.viewport(0, 0, c.width, c.height);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT);
    if (!verts.length) return;
    gl.useProgram(program);
    gl.uniform2f(designLoc, 1350, 768);
    gl.bindBuffer(gl.ARRAY_BUFFER, vbo);
    gl.bufferData(gl.ARRAY_BUFFER, verts, gl.STREAM_DRAW);
    gl.enableVertexAttribArray(attribs.pos);
    gl.enableVertexAttribArray(attribs.uv);
    gl.enableVertexAttribArray(attribs.col);
    gl.vertexAttribPointer(attribs.pos, 2, gl.FLOAT, false, 32, 0);
    gl.vertexAttribPointer(attribs.uv, 2, gl.FLOAT, false, 32, 8);
    gl.vertexAttribPointer(attribs.col, 4, gl.FLOAT, false, 32, 16);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.activeTexture(gl.TEXTURE0);
    for (let i = 0; i < batches.length; i += 3) {
      gl.bindTexture(gl.TEXTURE_2D, textures[batches[i]] || white);
      gl.drawArrays(gl.TRIANGLES, batches[i + 1], batches[i + 2]);
    }
  };

  // --- video --------------------------------------------------------------------------------
  const videos = new Map();  // node id -> {el, id, w, h}

  mtWeb.videoFrame = function (node, path, playTime) {
    let v = videos.get(node);
    if (!v) {
      const el = document.createElement('video');
      el.muted = true;          // a muted video may start without a touch
      el.playsInline = true;
      el.preload = 'auto';
      el.src = packUrl(path);
      el.addEventListener('error', () => log('cannot play video "' + path + '"'), {once: true});
      v = {el, id: 0, w: 0, h: 0};
      videos.set(node, v);
      el.play().catch(() => {});
    }
    const el = v.el;
    if (el.readyState < 2 || !el.videoWidth) return {id: 0};
    // Paced by game time: the element is put back on it when they drift apart.
    if (!el.ended && Math.abs(el.currentTime - playTime) > 0.25 && playTime < el.duration) {
      el.currentTime = playTime;
    }
    if (!v.id) v.id = newTexture(null);
    gl.bindTexture(gl.TEXTURE_2D, textures[v.id]);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, el);
    v.w = el.videoWidth;
    v.h = el.videoHeight;
    return v;
  };

  // Videos showing a frame now, for tests.
  mtWeb.videosShown = () => [...videos.values()].filter((v) => v.id > 0).length;

  mtWeb.videoKeep = function (nodes) {
    for (const [node, v] of videos) {
      if (nodes.indexOf(node) >= 0) continue;
      v.el.pause();
      v.el.removeAttribute('src');
      v.el.load();
      if (v.id) { gl.deleteTexture(textures[v.id]); textures[v.id] = null; }
      videos.delete(node);
    }
  };

  // --- sound --------------------------------------------------------------------------------
  const AC = window.AudioContext || window.webkitAudioContext;
  const audio = {ctx: null, out: null, music: null, recordTap: null};
  const buffers = new Map();  // path -> {buffer, promise, failed}
  const effects = new Map();  // id -> playing effect
  const LATE = 0.25;          // an effect whose sound arrives later than this is not played
  const started = [];         // the last effects that began to sound, for tests

  function context() {
    if (!audio.ctx && AC) {
      audio.ctx = new AC({latencyHint: 'interactive'});
      audio.out = audio.ctx.createGain();
      audio.out.connect(audio.ctx.destination);
    }
    return audio.ctx;
  }
  mtWeb.audioContext = context;
  mtWeb.audioOutput = () => (context(), audio.out);

  function loadSound(path) {
    let b = buffers.get(path);
    if (b) return b.promise;
    b = {buffer: null, failed: false};
    buffers.set(path, b);
    const ctx = context();
    if (!ctx || !known(path)) {
      b.failed = true;
      b.promise = Promise.resolve(null);
      return b.promise;
    }
    b.promise = fetchBytes(path)
      .then((bytes) => new Promise((ok, fail) => ctx.decodeAudioData(bytes, ok, fail)))
      .then((buf) => (b.buffer = buf))
      .catch((e) => {
        b.failed = true;
        log('cannot play sound "' + path + '": ' + ((e && e.message) || 'cannot decode'));
        return null;
      });
    return b.promise;
  }

  // Starts a buffer through pitch, pan and gain; `offset` seconds into it.
  function startVoice(buf, loop, pitch, pan, gain, offset) {
    const ctx = audio.ctx;
    const src = ctx.createBufferSource();
    src.buffer = buf;
    src.loop = loop;
    src.playbackRate.value = pitch > 0 ? pitch : 1;
    const g = ctx.createGain();
    g.gain.value = gain;
    let last = g;
    if (pan && ctx.createStereoPanner) {
      const p = ctx.createStereoPanner();
      p.pan.value = Math.max(-1, Math.min(1, pan));
      g.connect(p);
      last = p;
    }
    src.connect(g);
    last.connect(audio.out);
    const at = loop ? offset % buf.duration : offset;
    if (!loop && at >= buf.duration) return null;
    src.start(0, at);
    return {src, gain: g, startedAt: ctx.currentTime, offset: at, rate: src.playbackRate.value};
  }
  function position(v) {
    return v.offset + (audio.ctx.currentTime - v.startedAt) * v.rate;
  }

  // An effect is forgotten when its own voice ends. The end of a voice stopped by a pause is
  // reported later, possibly after the resume started a new one: that end must not drop it.
  function watchEnd(id, e) {
    const v = e.voice;
    v.src.onended = () => { if (effects.get(id) === e && e.voice === v && !e.paused) effects.delete(id); };
  }

  const sound = {
    preload(path) { loadSound(path); },
    unload(path) { buffers.delete(path); },
    play(path, id, loop, pitch, pan, gain) {
      const ctx = context();
      if (!ctx) return;
      const e = {path, loop, pitch, pan, gain, voice: null, paused: false, pos: 0,
                 asked: performance.now()};
      effects.set(id, e);
      const go = (buf) => {
        if (effects.get(id) !== e || !buf || e.paused) return;
        const late = (performance.now() - e.asked) / 1000;
        if (late > LATE && !loop) { effects.delete(id); return; }
        e.voice = startVoice(buf, loop, pitch, pan, gain, late > 0.02 ? late : 0);
        if (!e.voice) { effects.delete(id); return; }
        started.push(path);
        if (started.length > 200) started.shift();
        watchEnd(id, e);
      };
      const b = buffers.get(path);
      if (b && b.buffer) go(b.buffer); else loadSound(path).then(go);
    },
    stop(id) {
      const e = effects.get(id);
      if (!e) return;
      effects.delete(id);
      if (e.voice) try { e.voice.src.stop(); } catch (err) { /* not started */ }
    },
    all(what) {
      for (const [id, e] of [...effects]) {
        if (what === 0) {
          sound.stop(id);
        } else if (what === 1 && !e.paused) {
          e.paused = true;
          if (e.voice) { e.pos = position(e.voice); try { e.voice.src.stop(); } catch (err) {} e.voice = null; }
        } else if (what === 2 && e.paused) {
          e.paused = false;
          const b = buffers.get(e.path);
          if (b && b.buffer) {
            e.voice = startVoice(b.buffer, e.loop, e.pitch, e.pan, e.gain, e.pos);
            if (!e.voice) effects.delete(id);
            else watchEnd(id, e);
          }
        }
      }
    },
    // One music track; kept decoded after a stop.
    music(path, loop) {
      sound.musicStop();
      const ctx = context();
      if (!ctx) return;
      const m = {path, loop, voice: null, paused: false, pos: 0, volume: audio.volume ?? 1,
                 asked: performance.now()};
      audio.music = m;
      loadSound(path).then((buf) => {
        if (audio.music !== m || !buf || m.paused) return;
        // Music that arrives late starts where it would be by now, in time with the game.
        m.voice = startVoice(buf, loop, 1, 0, m.volume, (performance.now() - m.asked) / 1000);
      });
    },
    musicStop() {
      const m = audio.music;
      audio.music = null;
      if (m && m.voice) try { m.voice.src.stop(); } catch (err) {}
    },
    musicPause() {
      const m = audio.music;
      if (!m || m.paused) return;
      m.paused = true;
      if (m.voice) { m.pos = position(m.voice); try { m.voice.src.stop(); } catch (err) {} m.voice = null; }
      else m.pos = (performance.now() - m.asked) / 1000;
    },
    musicResume() {
      const m = audio.music;
      if (!m || !m.paused) return;
      m.paused = false;
      loadSound(m.path).then((buf) => {
        if (audio.music !== m || !buf || m.paused || m.voice) return;
        m.voice = startVoice(buf, m.loop, 1, 0, m.volume, m.pos);
      });
    },
    musicVolume(v) {
      audio.volume = v;
      const m = audio.music;
      if (m) { m.volume = v; if (m.voice) m.voice.gain.gain.value = v; }
    },
    started() { return started.slice(); },
    // Effects sounding now, for tests.
    playing() { return [...effects.values()].filter((e) => e.voice && !e.paused).map((e) => e.path); },
    voices() {
      return [...effects.entries()].map(([id, e]) => ({id, path: e.path, paused: e.paused, sounding: !!e.voice,
        loop: !!(e.voice && e.voice.src.loop), rate: e.voice ? e.voice.src.playbackRate.value : 0,
        gain: e.voice ? e.voice.gain.gain.value : 0}));
    },
    musicState() {
      const m = audio.music;
      return m ? {path: m.path, paused: m.paused, sounding: !!m.voice, volume: m.volume} : null;
    },
  };
  mtWeb.sound = sound;

  // --- the pack, scene by scene ---------------------------------------------------------------
  const groupsFetched = new Map();
  const isPicture = (p) => /\.(png|jpe?g)$/i.test(p);
  const isSound = (p) => /\.(ogg|mp3|wav)$/i.test(p);

  function groupFiles(name) {
    const prefixes = (mtWeb.index.groups[name] || []);
    return Object.keys(mtWeb.index.files).filter((p) => prefixes.some((g) =>
      g.endsWith('/') ? p.startsWith(g) : (g === '*root*' ? p.indexOf('/') < 0 : p === g)));
  }
  // Fetches (and decodes) what a scene draws and plays; `progress(done, total)` in bytes.
  mtWeb.fetchGroup = function (name, progress) {
    if (!mtWeb.index) return Promise.resolve();
    if (groupsFetched.has(name) && !progress) return groupsFetched.get(name);
    const files = groupFiles(name).filter((p) => isPicture(p) || isSound(p));
    const total = files.reduce((s, p) => s + mtWeb.index.files[p].size, 0);
    let done = 0;
    const all = Promise.all(files.map((p) =>
      (isPicture(p) ? loadPicture(p) : loadSound(p)).then(() => {
        done += mtWeb.index.files[p].size;
        if (progress) progress(done, total);
      })));
    groupsFetched.set(name, all);
    return all;
  };

  // --- results in localStorage ------------------------------------------------------------------
  mtWeb.storeMirror = function (FS, from, to) {
    try {
      const text = FS.readFile(from, {encoding: 'utf8'});
      localStorage.setItem(STORE_PREFIX + to, text);
      localStorage.removeItem(STORE_PREFIX + from);
      return true;
    } catch (e) {
      log('results not saved in the browser: ' + (e && e.message ? e.message : e));
      return false;
    }
  };
  // The files kept in localStorage, laid into the file system before the game starts.
  mtWeb.restoreStore = function (FS) {
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (!key.startsWith(STORE_PREFIX + '/')) continue;
      const path = key.slice(STORE_PREFIX.length);
      mkdirs(FS, path);
      FS.writeFile(path, localStorage.getItem(key));
    }
  };
  // Another tab of the game saved: its file is the one this tab's next save builds on.
  window.addEventListener('storage', (e) => {
    if (!e.key || !e.key.startsWith(STORE_PREFIX + '/') || !window.FS) return;
    const path = e.key.slice(STORE_PREFIX.length);
    try {
      if (e.newValue === null) FS.unlink(path); else { mkdirs(FS, path); FS.writeFile(path, e.newValue); }
    } catch (err) { /* nothing there */ }
  });

  function mkdirs(FS, path) {
    const parts = path.split('/').slice(1, -1);
    let dir = '';
    for (const part of parts) {
      dir += '/' + part;
      try { FS.mkdir(dir); } catch (e) { /* exists */ }
    }
  }
  // The pack as the engine sees it: layouts in full, a header for each PNG (its size is read
  // from it), an empty stand-in for every other file. Pictures and sounds come by fetch.
  mtWeb.layPack = function (FS, root) {
    const files = mtWeb.index.files;
    for (const path of Object.keys(files)) {
      const f = files[path];
      const full = root + '/' + path;
      mkdirs(FS, full);
      if (f.text !== undefined) {
        FS.writeFile(full, f.text);
      } else if (f.w) {
        const h = new Uint8Array(24);
        h.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 0x49, 0x48, 0x44, 0x52]);
        const dv = new DataView(h.buffer);
        dv.setUint32(16, f.w);
        dv.setUint32(20, f.h);
        FS.writeFile(full, h);
      } else {
        FS.writeFile(full, new Uint8Array(0));
      }
    }
  };

  // --- host calls ---------------------------------------------------------------------------
  const rec = {recorder: null, chunks: [], url: null, started: 0};
  mtWeb.host = {
    openLink(url) {
      if (!/^https?:\/\//i.test(url)) { log('not opening "' + url + '": not a web link'); return false; }
      window.open(url, '_blank', 'noopener');
      log('opening ' + url);
      return true;
    },
    share(name, link, description, caption, picture) {
      if (navigator.share) {
        navigator.share({title: name, text: description, url: link})
          .then(() => log('shared ' + link))
          .catch((e) => log('share not done: ' + e.name));
        return true;
      }
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(link)
          .then(() => log('no sharing in this browser; link copied: ' + link))
          .catch(() => log('no sharing in this browser and the link could not be copied: ' + link));
        return true;
      }
      log('no sharing in this browser: ' + link);
      return false;
    },
    recordStart() {
      if (rec.recorder) { log('recording: already recording'); return true; }
      const canvas = document.getElementById('canvas');
      if (!window.MediaRecorder || !canvas.captureStream) { log('recording: not possible in this browser'); return false; }
      const stream = canvas.captureStream(30);
      const ctx = context();
      if (ctx && ctx.createMediaStreamDestination) {
        if (!audio.recordTap) { audio.recordTap = ctx.createMediaStreamDestination(); audio.out.connect(audio.recordTap); }
        for (const t of audio.recordTap.stream.getAudioTracks()) stream.addTrack(t);
      }
      const type = ['video/webm;codecs=vp8,opus', 'video/webm', 'video/mp4']
        .find((t) => MediaRecorder.isTypeSupported(t)) || '';
      try {
        rec.recorder = type ? new MediaRecorder(stream, {mimeType: type}) : new MediaRecorder(stream);
      } catch (e) { log('recording: ' + e.message); return false; }
      rec.chunks = [];
      rec.recorder.ondataavailable = (e) => { if (e.data && e.data.size) rec.chunks.push(e.data); };
      rec.recorder.start(1000);
      rec.started = performance.now();
      log('recording started');
      return true;
    },
    recordStop() {
      const r = rec.recorder;
      if (!r) return false;
      rec.recorder = null;
      let done;
      rec.stopping = new Promise((ok) => { done = ok; });
      r.onstop = () => {
        if (rec.url) URL.revokeObjectURL(rec.url);
        const blob = new Blob(rec.chunks, {type: r.mimeType || 'video/webm'});
        rec.url = URL.createObjectURL(blob);
        rec.ext = /mp4/.test(blob.type) ? 'mp4' : 'webm';
        log('recording finished: ' + blob.size + ' bytes, ' +
            ((performance.now() - rec.started) / 1000).toFixed(1) + ' s');
        rec.stopping = null;
        done();
      };
      r.stop();
      return true;
    },
    // The last recording offered as a download.
    recordOffer() {
      // The recorder hands over its last part a moment after the stop.
      if (rec.stopping) { rec.stopping.then(() => mtWeb.host.recordOffer()); return true; }
      if (!rec.url) { log('no recording to share'); return false; }
      const a = document.createElement('a');
      const stamp = new Date().toISOString().replace(/[:T]/g, '-').slice(0, 19);
      a.href = rec.url;
      a.download = 'melodytrain-' + stamp + '.' + rec.ext;
      document.body.appendChild(a);
      a.click();
      a.remove();
      log('recording offered as ' + a.download);
      return true;
    },
  };

  // --- the first touch: sound may start, full screen where the browser allows -----------------
  function firstTouch() {
    const ctx = context();
    if (ctx && ctx.state !== 'running') ctx.resume().catch(() => {});
    const el = document.documentElement;
    const standalone = matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
    if (!document.fullscreenElement && el.requestFullscreen && !standalone && !query.has('nofull')) {
      el.requestFullscreen({navigationUI: 'hide'})
        .then(() => screen.orientation && screen.orientation.lock && screen.orientation.lock('landscape'))
        .catch(() => {});
    }
  }
  for (const ev of ['touchend', 'mouseup', 'keydown']) {
    window.addEventListener(ev, firstTouch, {capture: true});
  }

  // The game's touch handlers cancel every touch (no page scrolling, no pretend mouse events).
  // A touch the browser already sends as uncancelable (its main thread was busy) is left as it
  // is: cancelling it does nothing but log an error in the console.
  for (const ev of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(ev, (e) => {
      if (!e.cancelable) e.preventDefault = () => {};
    }, {capture: true, passive: true});
  }
  // Audio stays allowed once running; the listeners stop once it runs.
  setInterval(() => {
    if (audio.ctx && audio.ctx.state === 'running') {
      for (const ev of ['touchend', 'mouseup', 'keydown']) window.removeEventListener(ev, firstTouch, {capture: true});
    }
  }, 1000);
})();
