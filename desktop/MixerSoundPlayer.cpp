/*
 * Plays effects and music through SDL_mixer, decoding effects itself and letting a loader thread
 * prepare them ahead. A path moves from preloads_ through load() into chunks_, with pitched copies
 * beside it; playEffect() takes it from there, or decodes it on the spot. When effects are tied to
 * scenes, asks become claims, retire() moves what has no claim left to fading_, and settle() frees
 * it once silent. mutex_ guards these tables and is released while a file is decoded. open() must
 * succeed before anything sounds, and the mixed output passes through postMix() on the audio
 * thread.
 */
#include "desktop/MixerSoundPlayer.h"

#include <SDL.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "desktop/EffectDecoder.h"
#include "desktop/Limiter.h"
#include "engine/services/Assets.h"
#include "engine/services/Log.h"
#include "engine/services/Trace.h"

namespace mt::desktop {

namespace {
// Effects at least this long (the piano's songs) are held at 16 bits; notes and clicks as the
// mixer wants them, in float.
constexpr double kCompactSeconds = 8.0;
}  // namespace

MixerSoundPlayer::Samples::Samples(Samples&& o) noexcept
    : full(std::move(o.full)),
      compact(std::move(o.compact)),
      silence(o.silence),
      silenceBytes(o.silenceBytes) {
    // The source must forget the mapping, or both destructors would unmap it. Moving the vectors
    // keeps their buffers in place, so a chunk that points into them stays valid when its Samples
    // moves into samples_.
    o.silence = nullptr;
    o.silenceBytes = 0;
}

MixerSoundPlayer::Samples::~Samples() {
    if (silence) munmap(silence, silenceBytes);
}

MixerSoundPlayer::MixerSoundPlayer(Assets& assets, Log& log, TraceSink* trace)
    : assets_(assets), log_(log), trace_(trace), mainThread_(SDL_ThreadID()) {}

void MixerSoundPlayer::releaseThreadState() const {
    // Decoders leave SDL an error message per thread; a loader thread that SDL did not start
    // must free it itself before it ends.
    if (SDL_ThreadID() != mainThread_) SDL_TLSCleanup();
}

MixerSoundPlayer::~MixerSoundPlayer() {
    // The loader goes first, since it writes to the tables freed below. Then the callback and the
    // channels stop before their samples are released.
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
    // The device may have settled on another rate or channel count, and decoding, pitching and the
    // limiter all work with what it reports. This has to come before the callback is set, because
    // postMix() reads these fields.
    Mix_QuerySpec(&freq_, &format_, &channels_);
    limiter_.setRate(freq_);
    Mix_SetPostMix(&MixerSoundPlayer::postMix, this);
    int n = Mix_AllocateChannels(kEffectChannels);
    channelIds_.assign(static_cast<size_t>(n), 0);
    channelChunks_.assign(static_cast<size_t>(n), nullptr);
    // Playing channels hand the audio thread pointers into voices_, so it must not be resized
    // while they sound.
    voices_.assign(static_cast<size_t>(n), Voice{});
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

// The caller holds mutex_. True means the path was waiting or held back and is now the caller's to
// decode; false for a pending path means the loader has it in hand at this moment.
bool MixerSoundPlayer::unqueue(const std::string& path) {
    auto queued = std::find(preloads_.begin(), preloads_.end(), path);
    if (queued != preloads_.end()) {
        preloads_.erase(queued);
    } else {
        auto held = std::find(later_.begin(), later_.end(), path);
        if (held == later_.end()) return false;
        later_.erase(held);
    }
    pending_.erase(path);
    return true;
}

// Returns the decoded sound, blocking while the loader has it in hand. Each wake tests again: the
// loader has either finished, which clears pending_, or put the path in later_, from where
// unqueue() takes it.
Mix_Chunk* MixerSoundPlayer::chunk(const std::string& path) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Not started (or held back): decoded here rather than waited for.
        while (pending_.count(path) && !unqueue(path)) preloaded_.wait(lock);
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
        // The path stays in pending_ while it is worked on, so that others neither queue it twice
        // nor decode it alongside. loading_ names it for dropUnowned(), which may set cancelLoad_
        // once the lock is released.
        loading_ = path;
        cancelLoad_ = false;
        // A long sound (the piano's songs, which the game plays as music) is decoded only when
        // it is first played as an effect: held ahead, it would cost tens of MB for nothing.
        lock.unlock();
        const bool hold = statedSoundSeconds(assets_.fullPath(path)) >= kCompactSeconds;
        lock.lock();
        // A held path also stays in pending_, which keeps queuePreload() from adding it again. A
        // cancelled one falls through instead and leaves pending_ below without being decoded.
        if (hold && !cancelLoad_) {
            loading_.clear();
            later_.push_back(path);
            preloaded_.notify_all();  // a play waiting for it decodes it itself
            continue;
        }
        lock.unlock();
        if (!cancelLoad_) load(path, &cancelLoad_);
        lock.lock();
        // Done after success, failure and cancellation alike, or a thread waiting in chunk() or
        // unloadEffect() would wait for ever.
        loading_.clear();
        pending_.erase(path);
        preloaded_.notify_all();
    }
}

void MixerSoundPlayer::stopPreloads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopLoader_ = true;
        preloads_.clear();
        later_.clear();
    }
    wakeLoader_.notify_all();
    // Joined without the lock, which the loader needs to finish the file in hand and see the flag.
    if (loader_.joinable()) loader_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    // Paths that were queued or held back are still listed here; clearing them lets waiting
    // threads go on.
    pending_.clear();
    preloaded_.notify_all();
}

// Finds or decodes one sound; call it without mutex_. It looks in chunks_, failed_ and fading_
// before touching the disk, so a file that failed once is not tried again until unloadEffect()
// forgets it. Null means failed, cancelled or not open.
Mix_Chunk* MixerSoundPlayer::load(const std::string& path, const std::atomic<bool>* cancel) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = chunks_.find(path);
        if (it != chunks_.end()) return it->second;
        if (failed_.count(path)) return nullptr;
        // Unloaded but still sounding: taken back, with its pitched copies.
        Mix_Chunk* back = nullptr;
        for (auto f = fading_.begin(); f != fading_.end();) {
            if (f->path != path) {
                ++f;
                continue;
            }
            if (f->key == 100)
                chunks_[path] = back = f->chunk;
            else
                pitchedChunks_[{path, f->key}] = f->chunk;
            f = fading_.erase(f);
        }
        // The original may be gone while a pitched copy still sounded; then it is decoded again
        // below.
        if (back) return back;
    }
    if (!open_) return nullptr;
    Mix_Chunk* c = nullptr;
    Samples kept;
    bool report = false;
    std::string why;
    // Decoding happens outside the lock so the main thread never waits for the loader's file.
    if (assets_.check(path, "sound")) {
        const std::string file = assets_.fullPath(path);
        c = decoded(file, why, kept, cancel);
        // No longer wanted: nothing is kept, nothing is said, a later ask decodes it again.
        if (cancel && cancel->load()) {
            if (c) Mix_FreeChunk(c);
            return nullptr;
        }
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
        // insert() reports a new entry once, so a failing sound logs a single line however often
        // it is played. A path that failed check() is remembered without a line here.
        if (failed_.insert(path).second && report)
            log_.write("cannot play sound \"%s\": %s", path.c_str(),
                       why.empty() ? Mix_GetError() : why.c_str());
        return nullptr;
    }
    // A chunk made from our own buffers only points at them, so they are kept under its address
    // for as long as it lives. One the mixer decoded owns its samples and needs no entry.
    if (kept.silence || !kept.full.empty()) samples_.emplace(c, std::move(kept));
    auto [it, inserted] = chunks_.emplace(path, c);
    if (!inserted) freeChunk(c);  // the other thread was quicker
    return it->second;
}

// Builds a chunk around samples held in keep, which must outlive it. On null, load() tries the
// mixer's own decoder next, unless the load was cancelled.
Mix_Chunk* MixerSoundPlayer::decoded(const std::string& file, std::string& why, Samples& keep,
                                     const std::atomic<bool>* cancel) const {
    // libav drops the encoder delay and padding of MP3 files, which the mixer's own decoder
    // keeps: with it every note would start about 25 ms late.
    if (format_ != AUDIO_F32SYS || channels_ <= 0) return nullptr;
    Pcm pcm;
    if (!decodeSound(file, freq_, channels_, pcm, why, kCompactSeconds, cancel)) return nullptr;
    // Counted as floats even for a compact sound, because the mixer measures chunks in the
    // device's format. Ten seconds of stereo at 44100 Hz give 441000 x 2 x 4 = 3528000 bytes.
    const size_t bytes = pcm.frames() * size_t(channels_) * sizeof(float);
    if (bytes > 0xFFFFFFFFu) {
        why = "the sound is too long";
        return nullptr;
    }
    // The mixer reads the samples where they are (no copy: a long sound would be held twice).
    // A compact sound gives it pages never written, which cost nothing; its channel's effect
    // (expandCompact) puts the real samples in their place.
    Uint8* mixed = reinterpret_cast<Uint8*>(pcm.samples.data());
    if (!pcm.compact.empty()) {
        void* zeros =
            mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (zeros == MAP_FAILED) {
            why = "out of memory";
            return nullptr;
        }
        keep.silence = zeros;
        keep.silenceBytes = bytes;
        mixed = static_cast<Uint8*>(zeros);
    }
    Mix_Chunk* c = Mix_QuickLoad_RAW(mixed, static_cast<Uint32>(bytes));
    if (!c) {
        why = Mix_GetError();
        return nullptr;
    }
    keep.full = std::move(pcm.samples);
    keep.compact = std::move(pcm.compact);
    return c;
}

// Runs on the audio thread as a channel effect, replacing the silent bytes in stream. The place
// counts single samples, not frames, and wraps at the end so that a loop goes on without a gap. A
// stored 16384 becomes 0.5.
void MixerSoundPlayer::expandCompact(int, void* stream, int len, void* voice) {
    auto* v = static_cast<Voice*>(voice);
    auto* out = static_cast<float*>(stream);
    const size_t n = size_t(len) / sizeof(float);
    if (!v->data || v->count == 0) return;
    // The mixer hands each channel's samples over in order, looping ones included, so the place
    // follows from what was handed over before.
    for (size_t i = 0; i < n; ++i) {
        out[i] = float(v->data[v->at]) * (1.0f / 32768.0f);
        if (++v->at == v->count) v->at = 0;
    }
}

// May decode the sound, and so block, to learn its length. alen counts floats for compact sounds
// too: 352800 bytes in stereo are 352800 / 8 = 44100 frames. -1 means it cannot be loaded.
int MixerSoundPlayer::effectFrames(const std::string& path) {
    Mix_Chunk* c = chunk(path);
    if (!c || channels_ <= 0) return -1;
    return static_cast<int>(c->alen / (sizeof(float) * static_cast<size_t>(channels_)));
}

// Makes a resampled copy once per path and pitch step and keeps it for later plays. Pitch is
// rounded to hundredths, so 1.004 is key 100 and uses the original. Where no copy can be made the
// sound plays at its own pitch.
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
    const int16_t* packed = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto s = samples_.find(base);
        if (s != samples_.end() && !s->second.compact.empty()) packed = s->second.compact.data();
    }
    auto sample = [&](size_t k) -> double { return packed ? packed[k] / 32768.0 : in[k]; };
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
        // Stops one short of the last frame, since i + 1 is read too. With 4 frames at pitch 0.5,
        // f = 7 gives pos 3.5, i = 2 and t = 1.5 cut to 1, which repeats the last frame.
        size_t i = std::min(static_cast<size_t>(pos), frames - 2);
        double t = std::min(pos - static_cast<double>(i), 1.0);
        for (size_t ch = 0; ch < n; ++ch) {
            double a = sample(i * n + ch), b = sample((i + 1) * n + ch);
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

// Same pattern as load(): look up under the lock, open the file without it, then store. If two
// threads opened the same file, the first stored is kept and the other freed.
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
    // Music counts plays, so 1 is once; Mix_PlayChannel() in playEffect() counts repeats, so there
    // 0 is once.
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
    // Mix_MasterVolume() acts on channels and not on music, so the master level is multiplied in
    // here: 0.5 x 0.5 x 128 = 32.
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

// The caller holds mutex_ and wakes the loader after releasing it. Sounds in fading_ are let
// through: load() takes them back without decoding.
void MixerSoundPlayer::queuePreload(const std::string& path) {
    if (stopLoader_ || chunks_.count(path) || failed_.count(path) || pending_.count(path)) return;
    pending_.insert(path);
    preloads_.push_back(path);
    if (!loader_.joinable()) loader_ = std::thread([this] { preloadLoop(); });
}

void MixerSoundPlayer::preloadEffect(const std::string& path) {
    traceEvent("effect", "preload", path, 0);
    if (!open_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tied_) {
            // A preload from another thread belongs to the game as a whole and outlives its
            // scenes. On the main thread the owner is not known yet, so the path waits in
            // askedPreloads_ for ownerAsked() or settle().
            if (SDL_ThreadID() != mainThread_)
                claims_[path].game = true;
            else if (std::find(askedPreloads_.begin(), askedPreloads_.end(), path) ==
                     askedPreloads_.end())
                askedPreloads_.push_back(path);
        }
        queuePreload(path);
    }
    wakeLoader_.notify_all();
    releaseThreadState();
}

// Returns a new id even when nothing sounds; stopEffect() then finds no channel for it. A sound
// still undecoded is decoded here, on the caller's time.
unsigned MixerSoundPlayer::playEffect(const std::string& path, bool loop, float pitch, float pan,
                                      float gain) {
    unsigned id = ++nextId_;
    traceEvent("effect", "play", path, id);
    if (tied_) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(askedPlays_.begin(), askedPlays_.end(), path) == askedPlays_.end())
            askedPlays_.push_back(path);
    }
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
    {
        // A compact sound's samples come from its channel's first effect, before the panning.
        std::lock_guard<std::mutex> lock(mutex_);
        auto s = samples_.find(c);
        if (s != samples_.end() && !s->second.compact.empty()) {
            // Filled before the effect is registered, since the audio thread reads it once the
            // channel starts; the channel is idle, so no other sound uses this voice.
            voices_[ch] = {s->second.compact.data(), s->second.compact.size(), 0};
            if (!Mix_RegisterEffect(ch, &MixerSoundPlayer::expandCompact, nullptr, &voices_[ch])) {
                log_.write("cannot play sound \"%s\": %s", path.c_str(), Mix_GetError());
                return id;
            }
        }
    }
    Mix_Volume(ch, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    float p = std::clamp(pan, -1.0f, 1.0f);
    // One side is turned down and the other stays full: pan 0.5 gives left 127 and right 255, pan
    // 0 gives 255 on both.
    auto left = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f - p));
    auto right = static_cast<Uint8>(255.0f * std::min(1.0f, 1.0f + p));
    Mix_SetPanning(ch, left, right);
    if (Mix_PlayChannel(ch, c, loop ? -1 : 0) < 0) return id;
    channelIds_[ch] = id;
    channelChunks_[ch] = c;
    return id;
}

// An old id whose channel has been taken by a later effect matches nothing, so that later effect
// plays on.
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

// Frees the sound now, cutting it off if it plays, where dropUnowned() lets it finish. It also
// forgets the failure and the claims, so a later ask starts afresh.
void MixerSoundPlayer::unloadEffect(const std::string& path) {
    traceEvent("effect", "unload", path, 0);
    {
        // A preload under way finishes first, so that it is unloaded too.
        std::unique_lock<std::mutex> lock(mutex_);
        while (pending_.count(path) && !unqueue(path)) preloaded_.wait(lock);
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
        for (auto f = fading_.begin(); f != fading_.end();) {
            if (f->path == path) {
                gone.push_back(f->chunk);
                f = fading_.erase(f);
            } else {
                ++f;
            }
        }
        failed_.erase(path);
        claims_.erase(path);
        dropWhenLoaded_.erase(path);
    }
    for (Mix_Chunk* c : gone) {
        // The address may be given to a new chunk later, so no channel may still name it.
        for (size_t ch = 0; ch < channelChunks_.size(); ++ch)
            if (channelChunks_[ch] == c) channelChunks_[ch] = nullptr, channelIds_[ch] = 0;
        std::lock_guard<std::mutex> lock(mutex_);
        freeChunk(c);  // halts the channels still playing it
    }
}

// The caller holds mutex_. A new owner also calls off an unload that waited for decoding to end.
void MixerSoundPlayer::claim(const std::string& path, Owner o) {
    if (!o) return;
    claims_[path].owners.insert(o);
    dropWhenLoaded_.erase(path);
}

void MixerSoundPlayer::remember(const std::string& path, std::vector<std::string>& list) const {
    if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

// Files the asks made since the last call under their owners: preloads go to the new scene o,
// plays to the running one. Then o also claims what its kind uses elsewhere or used last time, so
// shared sounds survive the change.
void MixerSoundPlayer::ownerAsked(Owner o, const std::string& kind, Owner running,
                                  const std::vector<Owner>& stack) {
    if (!tied_ || !o) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const bool back = std::find(stack.begin(), stack.end(), o) != stack.end();
        // A new scene where one that left was (same address) does not inherit its effects.
        if (!back) retire([o](Owner other) { return other == o; });
        requested_.insert(o);
        kinds_[o] = kind;
        for (const std::string& p : askedPreloads_) claim(p, o);
        for (const std::string& p : askedPlays_) claim(p, running);
        askedPreloads_.clear();
        askedPlays_.clear();
        // A scene popped back to kept its effects all along.
        if (back) return;
        // What another scene of this kind holds now (a game's next level) stays; what the last
        // one that left used comes back.
        std::vector<std::string> same;
        // Collected first, because claim() writes to the claims_ walked here.
        for (auto& [path, c] : claims_)
            for (Owner other : c.owners)
                if (other != o && kinds_.count(other) && kinds_[other] == kind) {
                    remember(path, same);
                    break;
                }
        for (const std::string& p : same) claim(p, o);
        auto last = lastVisit_.find(kind);
        if (last != lastVisit_.end()) {
            for (const std::string& p : last->second) {
                claim(p, o);
                queuePreload(p);
            }
        }
    }
    wakeLoader_.notify_all();
}

// The caller holds mutex_. Nothing is freed here: chunks move to fading_ with their pitch key,
// where load() can reclaim them and settle() frees them once silent.
void MixerSoundPlayer::dropUnowned(const std::string& path) {
    if (!unqueue(path) && pending_.count(path)) {
        // Being decoded: stopped there; the main thread does not wait for it.
        if (loading_ == path) cancelLoad_ = true;
        dropWhenLoaded_.insert(path);
        return;
    }
    auto it = chunks_.find(path);
    if (it != chunks_.end()) {
        fading_.push_back({path, 100, it->second});
        chunks_.erase(it);
    }
    for (auto p = pitchedChunks_.begin(); p != pitchedChunks_.end();) {
        if (p->first.first == path) {
            fading_.push_back({path, p->first.second, p->second});
            p = pitchedChunks_.erase(p);
        } else {
            ++p;
        }
    }
}

// Both tests are needed: channelChunks_ keeps its entry after a sound ends, and a playing channel
// may carry another chunk. Paused channels count as playing.
bool MixerSoundPlayer::sounding(const Mix_Chunk* c) const {
    for (size_t ch = 0; ch < channelChunks_.size(); ++ch)
        if (channelChunks_[ch] == c && Mix_Playing(static_cast<int>(ch))) return true;
    return false;
}

// The caller holds mutex_. The visit is recorded before owners are erased, because it is read from
// them. A claim made for the game itself keeps a sound that has no owners.
void MixerSoundPlayer::retire(const std::function<bool(Owner)>& dead) {
    // Each kind of scene that left remembers what it used, for its next visit.
    for (auto k = kinds_.begin(); k != kinds_.end();) {
        if (!dead(k->first)) {
            ++k;
            continue;
        }
        std::vector<std::string>& used = lastVisit_[k->second];
        used.clear();
        for (auto& [path, c] : claims_)
            if (c.owners.count(k->first)) used.push_back(path);
        k = kinds_.erase(k);
    }
    for (auto c = claims_.begin(); c != claims_.end();) {
        for (auto o = c->second.owners.begin(); o != c->second.owners.end();)
            o = dead(*o) ? c->second.owners.erase(o) : std::next(o);
        if (c->second.owners.empty() && !c->second.game) {
            dropUnowned(c->first);
            c = claims_.erase(c);
        } else {
            ++c;
        }
    }
}

// Meant to be called over and over: each call frees what has fallen silent since. Asks still
// unassigned go to the running scene first, so a sound just asked for is not taken for unowned.
// Call it on the thread that plays effects, as playEffect() writes channelChunks_ without the
// lock.
void MixerSoundPlayer::settle(Owner running, const std::vector<Owner>& alive, bool changePending) {
    if (!tied_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& p : askedPreloads_) claim(p, running);
    for (const std::string& p : askedPlays_) claim(p, running);
    askedPreloads_.clear();
    askedPlays_.clear();
    if (!changePending) requested_.clear();
    std::vector<Owner> now(alive);
    now.insert(now.end(), requested_.begin(), requested_.end());
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    auto isAlive = [&](Owner o) { return std::binary_search(now.begin(), now.end(), o); };
    if (now != alive_) {
        alive_ = now;
        retire([&](Owner o) { return !isAlive(o); });
    }
    // Decoded since they lost their owners: unloaded now, unless asked for again.
    for (auto p = dropWhenLoaded_.begin(); p != dropWhenLoaded_.end();) {
        if (pending_.count(*p)) {
            ++p;
            continue;
        }
        // The path is not pending here, so dropUnowned() cannot insert into the set being walked.
        if (!claims_.count(*p)) dropUnowned(*p);
        p = dropWhenLoaded_.erase(p);
    }
    for (auto f = fading_.begin(); f != fading_.end();) {
        if (sounding(f->chunk)) {
            ++f;
            continue;
        }
        freeChunk(f->chunk);
        f = fading_.erase(f);
    }
}

size_t MixerSoundPlayer::fadingEffects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fading_.size();
}

bool MixerSoundPlayer::preloading() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_.empty();
}

bool MixerSoundPlayer::holdsEffect(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (chunks_.count(path)) return true;
    return std::any_of(fading_.begin(), fading_.end(),
                       [&](const Fading& f) { return f.path == path; });
}

void MixerSoundPlayer::freeChunk(Mix_Chunk* c) {
    Mix_FreeChunk(c);  // halts the channels still playing it; then its samples can go
    samples_.erase(c);
}

// Runs on the audio thread with the mixer's lock held. It must not take mutex_: other threads hold
// that while calling the mixer, and each would wait for the other. A stereo buffer of 2048 bytes
// is 2048 / 8 = 256 frames.
void MixerSoundPlayer::postMix(void* self, Uint8* stream, int len) {
    auto* m = static_cast<MixerSoundPlayer*>(self);
    if (m->format_ == AUDIO_F32SYS && m->channels_ > 0) {
        const int frames = len / static_cast<int>(sizeof(float) * size_t(m->channels_));
        m->passFrames_.store(frames, std::memory_order_relaxed);
        m->limiter_.process(reinterpret_cast<float*>(stream), frames, m->channels_);
    }
    std::lock_guard<std::mutex> lock(m->tapMutex_);
    // Comes after the limiter, so the tap gets the levels the device plays.
    if (m->tap_) m->tap_(m->tapUser_, stream, len);
}

// Once this returns the former tap is no longer running, so its user data can be released. A tap
// must not call this itself: tapMutex_ is held around it.
void MixerSoundPlayer::setPostMixTap(PostMixTap tap, void* user) {
    std::lock_guard<std::mutex> lock(tapMutex_);
    tap_ = tap;
    tapUser_ = user;
}

int MixerSoundPlayer::playingEffects() const {
    return open_ ? Mix_Playing(-1) : 0;
}

size_t MixerSoundPlayer::heldEffects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chunks_.size() + pitchedChunks_.size() + fading_.size();
}

size_t MixerSoundPlayer::heldEffectBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A compact sound counts at its stored size, not the alen of its silent pages: ten seconds of
    // stereo at 44100 Hz are 1764000 bytes, not 3528000.
    auto bytesOf = [this](const Mix_Chunk* c) -> size_t {
        auto s = samples_.find(c);
        if (s != samples_.end() && !s->second.compact.empty())
            return s->second.compact.size() * sizeof(int16_t);
        return c->alen;
    };
    size_t bytes = 0;
    for (auto& [p, c] : chunks_) bytes += bytesOf(c);
    for (auto& [k, c] : pitchedChunks_) bytes += bytesOf(c);
    for (const Fading& f : fading_) bytes += bytesOf(f.chunk);
    return bytes;
}

void MixerSoundPlayer::freeAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [p, c] : chunks_) freeChunk(c);
    for (auto& [k, c] : pitchedChunks_) freeChunk(c);
    for (Fading& f : fading_) freeChunk(f.chunk);
    for (auto& [p, m] : musics_) Mix_FreeMusic(m);
    chunks_.clear();
    pitchedChunks_.clear();
    fading_.clear();
    musics_.clear();
}

}  // namespace mt::desktop
