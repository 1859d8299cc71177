#pragma once
// The page's side of the runtime (library_mt.js, which hands each call to mt-web.js): drawing,
// sound, video, storage and the host calls. Strings are UTF-8; paths are relative asset paths.
extern "C" {
// Trace and log lines, one JSON object each.
void mt_js_trace(const char* line);
// Drawing. A texture of a picture: its id once decoded (w, h set), 0 while it loads, -1 when it
// cannot be had (reported once by the page).
int mt_js_texture(const char* path, int* w, int* h);
// The page may forget a picture's texture (asked for again, it is loaded again).
void mt_js_texture_release(const char* path);
// The current frame of a video node's file as a texture id, 0 while there is none.
int mt_js_video_frame(int node, const char* path, double playTime, int* w, int* h);
// Forgets the videos whose node ids are not in the list (nodes gone).
void mt_js_video_keep(const int* nodes, int count);
// Clears and draws: 8 floats a vertex (x y in design points, u v, r g b a in 0..1), batches of
// (texture id, first vertex, vertex count); texture id 0 is plain colour.
void mt_js_draw(const float* verts, int vertexCount, const int* batches, int batchCount);
// Sound.
void mt_js_sound_preload(const char* path);
void mt_js_sound_unload(const char* path);
void mt_js_effect_play(const char* path, unsigned id, bool loop, float pitch, float pan,
                       float gain);
void mt_js_effect_stop(unsigned id);
void mt_js_effects_all(int what);  // 0 stop, 1 pause, 2 resume
void mt_js_music_play(const char* path, bool loop);
void mt_js_music_stop();
void mt_js_music_pause();
void mt_js_music_resume();
void mt_js_music_volume(float v);
// Before the file system renames `from` over `to`, the page's storage takes `from`'s contents as
// `to`; false (the rename is not made) when the storage refused them.
bool mt_js_store_mirror(const char* from, const char* to);
// Host calls; each returns whether it did something.
bool mt_js_open_link(const char* url);
bool mt_js_share(const char* name, const char* link, const char* description, const char* caption,
                 const char* picture);
bool mt_js_record_start();
bool mt_js_record_stop();
bool mt_js_record_offer();
}
