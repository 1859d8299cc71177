/*
 * Passes each sound request to the recording base class first, then to a matching mt_js_ function
 * in the page. Calls that start or preload a sound go to the page only if the asset exists; stop,
 * pause, volume and unload calls go through unconditionally. The effect id made by the base ties a
 * playEffect to its later stopEffect.
 */
#include "web/WebSoundPlayer.h"

#include "engine/Engine.h"
#include "web/WebJs.h"

namespace mt::web {

bool WebSoundPlayer::present(const std::string& path) const {
    // Checked (and a missing file reported) by the recording base just before.
    return engine_.assets().exists(path);
}

void WebSoundPlayer::preloadMusic(const std::string& path) {
    RecordingSoundPlayer::preloadMusic(path);
    if (present(path)) mt_js_sound_preload(path.c_str());
}

void WebSoundPlayer::playMusic(const std::string& path, bool loop) {
    RecordingSoundPlayer::playMusic(path, loop);
    // A missing track still stops the current music, so the old track does not play on after a
    // request to replace it.
    if (present(path))
        mt_js_music_play(path.c_str(), loop);
    else
        mt_js_music_stop();
}

void WebSoundPlayer::stopMusic(bool release) {
    RecordingSoundPlayer::stopMusic(release);
    // The release flag reaches only the base; the page gets the same stop either way.
    mt_js_music_stop();
}

void WebSoundPlayer::pauseMusic() {
    RecordingSoundPlayer::pauseMusic();
    mt_js_music_pause();
}

void WebSoundPlayer::resumeMusic() {
    RecordingSoundPlayer::resumeMusic();
    mt_js_music_resume();
}

void WebSoundPlayer::setMusicVolume(float v) {
    RecordingSoundPlayer::setMusicVolume(v);
    mt_js_music_volume(v);
}

void WebSoundPlayer::preloadEffect(const std::string& path) {
    RecordingSoundPlayer::preloadEffect(path);
    if (present(path)) mt_js_sound_preload(path.c_str());
}

unsigned WebSoundPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                    float gain) {
    // The base's id is returned even when the file is missing and the page plays nothing.
    unsigned id = RecordingSoundPlayer::playEffect(path, loop, pitch, pan, gain);
    if (present(path)) mt_js_effect_play(path.c_str(), id, loop, pitch, pan, gain);
    return id;
}

void WebSoundPlayer::stopEffect(unsigned id) {
    RecordingSoundPlayer::stopEffect(id);
    mt_js_effect_stop(id);
}

void WebSoundPlayer::stopAllEffects() {
    RecordingSoundPlayer::stopAllEffects();
    // One page function serves three methods by code: 0 stops, 1 pauses, 2 resumes.
    mt_js_effects_all(0);
}

void WebSoundPlayer::pauseAllEffects() {
    RecordingSoundPlayer::pauseAllEffects();
    mt_js_effects_all(1);
}

void WebSoundPlayer::resumeAllEffects() {
    RecordingSoundPlayer::resumeAllEffects();
    mt_js_effects_all(2);
}

void WebSoundPlayer::unloadEffect(const std::string& path) {
    RecordingSoundPlayer::unloadEffect(path);
    mt_js_sound_unload(path.c_str());
}

}  // namespace mt::web
