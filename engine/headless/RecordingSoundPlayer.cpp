/*
 * Stands in for a real sound player: each call becomes a trace event, and just enough state is
 * kept to answer whether music is playing, which track came last and how loud it is. Most calls
 * report through music() or effect(); setMusicVolume() and playEffect() build their own events
 * because they carry other fields. Calls that preload or play first check the path against the
 * assets.
 */
#include "engine/headless/RecordingSoundPlayer.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace mt {

void RecordingSoundPlayer::music(const char* op, const std::string& path, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (TraceSink* t = engine_.trace()) {
        TraceFields f;
        f["op"] = op;
        f["path"] = path;
        // Compared as a std::string, since comparing the char pointers would compare addresses.
        // Other ops leave the loop flag out.
        if (std::string(op) == "play") f["loop"] = loop;
        t->event("music", std::move(f));
    }
}

void RecordingSoundPlayer::effect(const char* op, const std::string& path, unsigned id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (TraceSink* t = engine_.trace()) {
        TraceFields f;
        f["op"] = op;
        // An empty path and id 0 mean "none" and are left out: "stop" carries only an id,
        // "stop-all" neither.
        if (!path.empty()) f["path"] = path;
        if (id) f["id"] = id;
        t->event("effect", std::move(f));
    }
}

void RecordingSoundPlayer::preloadMusic(const std::string& path) {
    engine_.assets().check(path, "sound");
    music("preload", path, false);
}

void RecordingSoundPlayer::playMusic(const std::string& path, bool loop) {
    engine_.assets().check(path, "sound");
    music_ = path;
    hasMusic_ = true;
    paused_ = false;
    music("play", path, loop);
}

void RecordingSoundPlayer::stopMusic(bool release) {
    hasMusic_ = false;
    paused_ = false;
    // music_ keeps its path after a stop, so this event and a later pause or resume still name the
    // last track.
    music("stop", music_, false);
}

void RecordingSoundPlayer::pauseMusic() {
    // Pausing without music is traced but leaves the flag alone.
    if (hasMusic_) paused_ = true;
    music("pause", music_, false);
}

void RecordingSoundPlayer::resumeMusic() {
    paused_ = false;
    music("resume", music_, false);
}

void RecordingSoundPlayer::setMusicVolume(float v) {
    volume_ = v;
    std::lock_guard<std::mutex> lock(mutex_);
    if (TraceSink* t = engine_.trace()) {
        TraceFields f;
        f["op"] = "volume";
        f["volume"] = v;
        t->event("music", std::move(f));
    }
}

void RecordingSoundPlayer::preloadEffect(const std::string& path) {
    engine_.assets().check(path, "sound");
    effect("preload", path, 0);
}

unsigned RecordingSoundPlayer::playEffect(const std::string& path, bool loop, float pitch,
                                          float pan, float gain) {
    engine_.assets().check(path, "sound");
    // Incremented first, so ids start at 1 and 0 stays free to mean no id.
    unsigned id = ++nextId_;
    std::lock_guard<std::mutex> lock(mutex_);
    if (TraceSink* t = engine_.trace()) {
        TraceFields f;
        f["op"] = "play";
        f["path"] = path;
        f["loop"] = loop;
        f["pitch"] = pitch;
        f["pan"] = pan;
        f["gain"] = gain;
        f["id"] = id;
        t->event("effect", std::move(f));
    }
    return id;
}

void RecordingSoundPlayer::stopEffect(unsigned id) {
    effect("stop", "", id);
}
void RecordingSoundPlayer::stopAllEffects() {
    effect("stop-all", "", 0);
}
void RecordingSoundPlayer::pauseAllEffects() {
    effect("pause-all", "", 0);
}
void RecordingSoundPlayer::resumeAllEffects() {
    effect("resume-all", "", 0);
}
void RecordingSoundPlayer::unloadEffect(const std::string& path) {
    effect("unload", path, 0);
}

}  // namespace mt
