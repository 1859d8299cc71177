// The wasm's calls into the page. Each hands its work to mt-web.js (window.mtWeb), which the page
// loads before the game; strings arrive as UTF-8 pointers.
mergeInto(LibraryManager.library, {
  mt_js_trace: function (line) { mtWeb.trace(UTF8ToString(line)); },
  mt_js_texture: function (path, w, h) {
    var t = mtWeb.texture(UTF8ToString(path));
    if (t.id > 0) { HEAP32[w >> 2] = t.w; HEAP32[h >> 2] = t.h; }
    return t.id;
  },
  mt_js_texture_release: function (path) { mtWeb.releaseTexture(UTF8ToString(path)); },
  mt_js_video_frame: function (node, path, playTime, w, h) {
    var t = mtWeb.videoFrame(node, UTF8ToString(path), playTime);
    if (t.id > 0) { HEAP32[w >> 2] = t.w; HEAP32[h >> 2] = t.h; }
    return t.id;
  },
  mt_js_video_keep: function (nodes, count) {
    mtWeb.videoKeep(Array.from(HEAP32.subarray(nodes >> 2, (nodes >> 2) + count)));
  },
  mt_js_draw: function (verts, count, batches, nbatches) {
    mtWeb.draw(HEAPF32.subarray(verts >> 2, (verts >> 2) + count * 8),
               HEAP32.subarray(batches >> 2, (batches >> 2) + nbatches * 3));
  },
  mt_js_sound_preload: function (path) { mtWeb.sound.preload(UTF8ToString(path)); },
  mt_js_sound_unload: function (path) { mtWeb.sound.unload(UTF8ToString(path)); },
  mt_js_effect_play: function (path, id, loop, pitch, pan, gain) {
    mtWeb.sound.play(UTF8ToString(path), id >>> 0, !!loop, pitch, pan, gain);
  },
  mt_js_effect_stop: function (id) { mtWeb.sound.stop(id >>> 0); },
  mt_js_effects_all: function (what) { mtWeb.sound.all(what); },
  mt_js_music_play: function (path, loop) { mtWeb.sound.music(UTF8ToString(path), !!loop); },
  mt_js_music_stop: function () { mtWeb.sound.musicStop(); },
  mt_js_music_pause: function () { mtWeb.sound.musicPause(); },
  mt_js_music_resume: function () { mtWeb.sound.musicResume(); },
  mt_js_music_volume: function (v) { mtWeb.sound.musicVolume(v); },
  mt_js_store_mirror: function (from, to) {
    return mtWeb.storeMirror(FS, UTF8ToString(from), UTF8ToString(to)) ? 1 : 0;
  },
  mt_js_open_link: function (url) { return mtWeb.host.openLink(UTF8ToString(url)) ? 1 : 0; },
  mt_js_share: function (name, link, description, caption, picture) {
    return mtWeb.host.share(UTF8ToString(name), UTF8ToString(link), UTF8ToString(description),
                            UTF8ToString(caption), UTF8ToString(picture)) ? 1 : 0;
  },
  mt_js_record_start: function () { return mtWeb.host.recordStart() ? 1 : 0; },
  mt_js_record_stop: function () { return mtWeb.host.recordStop() ? 1 : 0; },
  mt_js_record_offer: function () { return mtWeb.host.recordOffer() ? 1 : 0; },
});
