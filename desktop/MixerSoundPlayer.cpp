#include "desktop/MixerSoundPlayer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "desktop/EffectDecoder.h"
#include "desktop/Limiter.h"
#include "engine/services/Assets.h"
#include "engine/services/Log.h"
#include "engine/services/Trace.h"

namespace mt::desktop {

MixerSoundPlayer::MixerSoundPlayer(Assets& assets, Log& log, TraceSink* trace)
    : assets_(assets), log_(log), trace_(trace), mainThread_(SDL_ThreadID()) {}

void MixerSoundPlayer::releaseThreadState() const {
    // Decoders leave SDL an error message per thread; a loader thread that SDL did not start
    // must free it itself before it ends.
    if (SDL_ThreadID() != mainThread_) SDL_TLSCleanup();
}

MixerSoundPlayer::~MixerSoundPlayer() {
    stopPreloads();
    if (!open_) return;
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    freeAll();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool MixerSoundPlayer::open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log_.write("no sound: cannot start SDL audio (%s)", SDL_GetError());
        return false;
    }
    int have = Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if ((have & (MIX_INIT_OGG | MIX_INIT_MP3)) != (MIX_INIT_OGG | MIX_INIT_MP3))
        log_.write("sound: OGG or MP3 decoding is missing (%s)", Mix_GetError());
    // Float mixing: the sum of many channels is kept whole (no clipping inside the mixer) and the
    // limiter below brings it under full scale. A short buffer first (it is part of touch to
    // sound), longer ones for devices that refuse it. SDL's dummy and disk drivers have no latency
    // to save and sleep whole milliseconds per buffer: at 256 frames (5.8 ms, slept as 5) their
    // sound would run 16% fast, so they get 441 frames, 10 ms exactly.
    const char* driver = SDL_GetCurrentAudioDriver();
    const bool sleeper =
        driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
    const int first = bufferFrames_ > 0 ? bufferFrames_ : sleeper ? 441 : kAudioBufferFrames;
    int opened = -1;
    for (int frames : {first, 512, 1024})
        if ((opened = Mix_OpenAudio(44100, AUDIO_F32SYS, 2, frames)) == 0) break;
    if (opened != 0) {
        log_.write("no sound: cannot open the audio device (%s)", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_QuerySpec(&freq_, &format_, &channels_);
    limiter_.setRate(freq_);
    Mix_SetPostMix(&MixerSoundPlayer::postMix, this);
    int n = Mix_AllocateChannels(kEffectChannels);
    channelIds_.assign(static_cast<size_t>(n), 0);
    channelChunks_.assign(static_cast<size_t>(n), nullptr);
    open_ = true;
    return true;
}

void MixerSoundPlayer::traceEvent(const char* ev, const char* op, const std::string& path,
                                  unsigned id) {
    if (!trace_) return;
    TraceFields f;
    f["op"] = op;
    if (!path.empty()) f["path"] = path;
    if (id) f["id"] = id;
    trace_->event(ev, std::move(f));
}

Mix_Chunk* MixerSoundPlayer::chunk(const std::string& path) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (pending_.count(path)) {
            auto queued = std::find(preloads_.begin(), preloads_.end(), path);
            if (queued != preloads_.end()) {
                // Not started: decoded here rather than waited for.
                preloads_.erase(queued);
                pending_.erase(path);
            } else {
                preloaded_.wait(lock, [&] { return !pending_.count(path); });
            }
        }
    }
    return load(path);
}

void MixerSoundPlayer::preloadLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wakeLoader_.wait(lock, [this] { return stopLoader_ || !preloads_.empty(); });
        if (stopLoader_) {
            lock.unlock();
            releaseThreadState();
            return;
        }
        std::string path = std::move(preloads_.front());
        preloads_.pop_front();
        lock.unlock();
        load(path);
        lock.lock();
        pending_.erase(path);
        preloaded_.notify_all();
    }
}

void MixerSoundPlayer::stopPreloads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopLoader_ = true;
        preloads_.clear();
    }
    wakeLoader_.notify_all();
    if (loader_.joinable()) loader_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.clear();
    preloaded_.notify_all();
}

Mix_Chunk* MixerSoundPlayer::load(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        if (failed_.count(path)) return nullptr;
    }
    if (!open_) return nullptr;
    Mix_Chunk* c = nullptr;
    bool report = false;
    std::string why;
    // Decoding happens outside the lock so the main thread never waits for the loader's file.
    if (assets_.check(path, "sound")) {
        const std::string file = assets_.fullPath(path);
        c = decoded(file, why);
        // The file is opened and closed here: the mixer does not release it when decoding fails.
        if (!c) {
            if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
                c = Mix_LoadWAV_RW(rw, 0);
                SDL_RWclose(rw);
            }
        }
        report = !c;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!c) {
        if (failed_.insert(path).second && report)
            log_.write("cannot play sound \"%s\": %s", path.c_str(),
                       why.empty() ? Mix_GetError() : why.c_str());
        return nullptr;
    }
    auto [it, inserted] = chunks_.emplace(path, c);
    if (!inserted) Mix_FreeChunk(c);  // the other thread was quicker
    return it->second;
}

Mix_Chunk* MixerSoundPlayer::decoded(const std::string& file, std::string& why) const {
    // libav drops the encoder delay and padding of MP3 files, which the mixer's own decoder
    // keeps: with it every note would start about 25 ms late.
    if (format_ != AUDIO_F32SYS || channels_ <= 0) return nullptr;
    Pcm pcm;
    if (!decodeSound(file, freq_, channels_, pcm, why)) return nullptr;
    const size_t bytes = pcm.samples.size() * sizeof(float);
    if (bytes > 0xFFFFFFFFu) {
        why = "the sound is too long";
        return nullptr;
    }
    auto* buf = static_cast<Uint8*>(SDL_malloc(bytes));
    if (!buf) {
        why = "out of memory";
        return nullptr;
    }
    std::memcpy(buf, pcm.samples.data(), bytes);
    Mix_Chunk* c = Mix_QuickLoad_RAW(buf, static_cast<Uint32>(bytes));
    if (!c) {
        SDL_free(buf);
        why = Mix_GetError();
        return nullptr;
    }
    c->allocated = 1;  // Mix_FreeChunk releases the samples
    return c;
}

int MixerSoundPlayer::effectFrames(const std::string& path) {
    Mix_Chunk* c = chunk(path);
    if (!c || channels_ <= 0) return -1;
    return static_cast<int>(c->alen / (sizeof(float) * static_cast<size_t>(channels_)));
}

Mix_Chunk* MixerSoundPlayer::pitched(const std::string& path, Mix_Chunk* base, float pitch) {
    pitch = std::clamp(pitch, 0.25f, 4.0f);
    int key = static_cast<int>(std::lround(pitch * 100.0f));
    if (key == 100 || format_ != AUDIO_F32SYS || channels_ <= 0) return base;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = pitchedChunks_.find({path, key});
        if (it != pitchedChunks_.end()) return it->second;
    }
    const auto* in = reinterpret_cast<const float*>(base->abuf);
    const size_t n = static_cast<size_t>(channels_);
    size_t frames = base->alen / (sizeof(float) * n);
    double step = key / 100.0;
    size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / step);
    if (frames < 2 || outFrames == 0) return base;
    size_t bytes = outFrames * sizeof(float) * n;
    auto* out = static_cast<float*>(SDL_malloc(bytes));
    if (!out) return base;
    for (size_t f = 0; f < outFrames; ++f) {
        double pos = static_cast<double>(f) * step;
        size_t i = std::min(static_cast<size_t>(pos), frames - 2);
        double t = std::min(pos - static_cast<double>(i), 1.0);
        for (size_t ch = 0; ch < n; ++ch) {
            double a = in[i * n + ch], b = in[(i + 1) * n + ch];
            out[f * n + ch] = static_cast<float>(a + (b - a) * t);
        }
    }
    Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), static_cast<Uint32>(bytes));
    if (!c) {
        SDL_free(out);
        return base;
    }
    c->allocated = 1;  // Mix_FreeChunk releases the samples
    std::lock_guard<std::mutex> lock(mutex_);
    pitchedChunks_[{path, key}] = c;
    return c;
}

Mix_Music* MixerSoundPlayer::musicData(const std::string& path) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = musics_.find(path);
        if (it != musics_.end()) return it->second;
        if (failed_.count(path)) return nullptr;
    }
    if (!open_) return nullptr;
    Mix_Music* m = nullptr;
    bool report = false;
    if (assets_.check(path, "sound")) {
        m = Mix_LoadMUS(assets_.fullPath(path).c_str());
        report = !m;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!m) {
        if (failed_.insert(path).second && report)
            log_.write("cannot play music \"%s\": %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    auto [it, inserted] = musics_.emplace(path, m);
    if (!inserted) Mix_FreeMusic(m);
    return it->second;
}

void MixerSoundPlayer::preloadMusic(const std::string& path) {
    musicData(path);
    traceEvent("music", "preload", path, 0);
    releaseThreadState();
}

void MixerSoundPlayer::playMusic(const std::string& path, bool loop) {
    traceEvent("music", "play", path, 0);
    music_ = path;
    musicPaused_ = false;
    Mix_Music* m = musicData(path);
    if (!m) {
        Mix_HaltMusic();
        return;
    }
    applyMusicVolume();
    if (Mix_PlayMusic(m, loop ? -1 : 1) != 0)
        log_.write("cannot play music \"%s\": %s", path.c_str(), Mix_GetError());
}

void MixerSoundPlayer::stopMusic(bool release) {
    traceEvent("music", "stop", music_, 0);
    if (!open_) return;
    Mix_HaltMusic();
    musicPaused_ = false;
    if (release) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = musics_.find(music_);
        if (it != musics_.end()) {
            Mix_FreeMusic(it->second);
            musics_.erase(it);
        }
    }
}

void MixerSoundPlayer::pauseMusic() {
    traceEvent("music", "pause", music_, 0);
    if (!open_) return;
    Mix_PauseMusic();
    musicPaused_ = true;
}

void MixerSoundPlayer::resumeMusic() {
    traceEvent("music", "resume", music_, 0);
    if (!open_) return;
    Mix_ResumeMusic();
    musicPaused_ = false;
}

bool MixerSoundPlayer::isMusicPlaying() const {
    return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void MixerSoundPlayer::applyMusicVolume() {
    if (open_) Mix_VolumeMusic(static_cast<int>(volume_ * master_ * MIX_MAX_VOLUME));
}

void MixerSoundPlayer::setMasterVolume(float volume) {
    master_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    Mix_MasterVolume(static_cast<int>(master_ * MIX_MAX_VOLUME));
    applyMusicVolume();
}

void MixerSoundPlayer::setMusicVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    applyMusicVolume();
}

void MixerSoundPlayer::preloadEffect(const std::string& path) {
    traceEvent("effect", "preload", path, 0);
    if (!open_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopLoader_ || chunks_.count(path) || failed_.count(path) || pending_.count(path))
            return;
        pending_.insert(path);
        preloads_.push_back(path);
        if (!loader_.joinable()) loader_ = std::thread([this] { preloadLoop(); });
    }
    wakeLoader_.notify_all();
    releaseThreadState();
}

unsigned MixerSoundPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                      float gain) {
    unsigned id = ++nextId_;
    traceEvent("effect", "play", path, id);
    Mix_Chunk* base = chunk(path);
    if (!base) return id;
    Mix_Chunk* c = pitched(path, base, pitch);
    // The channel is chosen, and its volume and pan set, before it starts: the audio thread may
    // mix it at once.
    int ch = Mix_GroupAvailable(-1);
    if (ch < 0) {
        // Every channel sounds: the oldest effect gives way to the new one.
        ch = Mix_GroupOldest(-1);
        if (ch >= 0) Mix_HaltChannel(ch);
    }
    if (ch < 0 || static_cast<size_t>(ch) >= channelIds_.size()) return id;
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    float p = std::clamp(pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f - p));
    auto right = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f + p));
    Mix_SetPanning(ch, left, right);
    if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) return id;
    channelIds_[ch] = id;
    channelChunks_[ch] = c;
    return id;
}

void MixerSoundPlayer::stopEffect(unsigned id) {
    traceEvent("effect", "stop", {}, id);
    for (size_t ch = 0; ch < channelIds_.size(); ++ch) {
        if (channelIds_[ch] == id && id != 0) {
            if (Mix_Playing(static_cast<int>(ch))) Mix_HaltChannel(static_cast<int>(ch));
            channelIds_[ch] = 0;
        }
    }
}

void MixerSoundPlayer::stopAllEffects() {
    traceEvent("effect", "stop-all", {}, 0);
    if (open_) Mix_HaltChannel(-1);
}

void MixerSoundPlayer::pauseAllEffects() {
    traceEvent("effect", "pause-all", {}, 0);
    if (open_) Mix_Pause(-1);
}

void MixerSoundPlayer::resumeAllEffects() {
    traceEvent("effect", "resume-all", {}, 0);
    if (open_) Mix_Resume(-1);
}

void MixerSoundPlayer::unloadEffect(const std::string& path) {
    traceEvent("effect", "unload", path, 0);
    {
        // A preload under way finishes first, so that it is unloaded too.
        std::unique_lock<std::mutex> lock(mutex_);
        auto queued = std::find(preloads_.begin(), preloads_.end(), path);
        if (queued != preloads_.end()) {
            preloads_.erase(queued);
            pending_.erase(path);
        }
        preloaded_.wait(lock, [&] { return !pending_.count(path); });
    }
    std::vector<Mix_Chunk*> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = chunks_.find(path);
        if (it != chunks_.end()) {
            gone.push_back(it->second);
            chunks_.erase(it);
        }
        for (auto p = pitchedChunks_.begin(); p != pitchedChunks_.end();) {
            if (p->first.first == path) {
                gone.push_back(p->second);
                p = pitchedChunks_.erase(p);
            } else {
                ++p;
            }
        }
        failed_.erase(path);
    }
    for (Mix_Chunk* c : gone) {
        for (size_t ch = 0; ch < channelChunks_.size(); ++ch)
            if (channelChunks_[ch] == c) channelChunks_[ch] = nullptr, channelIds_[ch] = 0;
        Mix_FreeChunk(c);  // halts the channels still playing it
    }
}

void MixerSoundPlayer::postMix(void* self, Uint8* stream, int len) {
    auto* m = static_cast<MixerSoundPlayer*>(self);
    if (m->format_ == AUDIO_F32SYS && m->channels_ > 0) {
        const int frames = len / static_cast<int>(sizeof(float) * size_t(m->channels_));
        m->passFrames_.store(frames, std::memory_order_relaxed);
        m->limiter_.process(reinterpret_cast<float*>(stream), frames, m->channels_);
    }
    std::lock_guard<std::mutex> lock(m->tapMutex_);
    if (m->tap_) m->tap_(m->tapUser_, stream, len);
}

void MixerSoundPlayer::setPostMixTap(PostMixTap tap, void* user) {
    std::lock_guard<std::mutex> lock(tapMutex_);
    tap_ = tap;
    tapUser_ = user;
}

int MixerSoundPlayer::playingEffects() const {
    return open_ ? Mix_Playing(-1) : 0;
}

void MixerSoundPlayer::freeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [p, c] : chunks_) Mix_FreeChunk(c);
    for (auto& [k, c] : pitchedChunks_) Mix_FreeChunk(c);
    for (auto& [p, m] : musics_) Mix_FreeMusic(m);
    chunks_.clear();
    pitchedChunks_.clear();
    musics_.clear();
}

}  // namespace mt::desktop
