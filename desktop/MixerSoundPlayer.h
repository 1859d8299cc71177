#pragma once
// Sound on SDL2_mixer: one music track and effects on many channels, so fast play with several
// fingers never cuts a sound short. Preloads may come from any thread. Pitch is approximated by
// resampling the effect (speed and pitch change together, like a tape). Effects of 8 s or more are
// held at 16 bits, and their preloads start a second after they are asked for.
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "desktop/Limiter.h"
#include "engine/services/SoundPlayer.h"

namespace mt {
class Assets;
class Log;
class TraceSink;
}  // namespace mt

namespace mt::desktop {

constexpr int kEffectChannels = 64;
// Frames per mixing pass asked of the device (it may choose another size; see mixFrames()).
constexpr int kAudioBufferFrames = 256;

class MixerSoundPlayer : public SoundPlayer {
  public:
    MixerSoundPlayer(Assets& assets, Log& log, TraceSink* trace = nullptr);
    ~MixerSoundPlayer() override;
    // Frames per mixing pass to ask for first (0: the default for the driver); before open().
    void setBufferFrames(int frames) { bufferFrames_ = frames; }
    // Opens the audio device; false (with a log line) when there is none.
    bool open();
    bool isOpen() const { return open_; }

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    float musicVolume() const override { return volume_; }
    void preloadEffect(const std::string& path) override;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void unloadEffect(const std::string& path) override;

    // Every sound's volume, on top of the game's own levels: 0 silent, 1 as the game plays it.
    void setMasterVolume(float volume);
    float masterVolume() const { return master_; }

    // Effects tied to the scenes that asked for them, so that what a scene loaded leaves with it.
    // Off until turned on. Then an effect asked for (preloaded or played) on the main thread
    // belongs to a scene: a preload made just before a scene is asked for (its set-up) to that
    // scene, any other ask to the scene running at the end of the frame. An effect is unloaded
    // once none of its scenes is alive; one still sounding is freed once it has finished, and a
    // play after the unload loads it again. Preloads from other threads (the start-up loader)
    // belong to the whole game and stay until the game unloads them. Owners are opaque keys.
    using Owner = const void*;
    void tieEffectsToOwners() { tied_ = true; }
    // A scene was asked for, its set-up just run, while `running` runs (whose are the plays so
    // far) and `stack` is alive. Besides its own preloads it takes the effects of a scene of the
    // same kind that is alive, or else of the last one that left; the latter are preloaded
    // again, so its first touches sound in time.
    void ownerAsked(Owner o, const std::string& kind, Owner running,
                    const std::vector<Owner>& stack);
    // After each frame: what was asked for since belongs to `running`; effects none of whose
    // owners is in `alive` (nor asked for while `changePending`) are unloaded; unloaded effects
    // that have stopped sounding are freed.
    void settle(Owner running, const std::vector<Owner>& alive, bool changePending);
    // Effects out of the cache but still sounding, and whether one is held at all (for tests).
    size_t fadingEffects() const;
    bool holdsEffect(const std::string& path) const;
    // Preloads queued, held back or being decoded (for benchmarks).
    bool preloading() const;

    // Effects sounding now (for tests and statistics).
    int playingEffects() const;
    // Decoded effects held (pitched copies included) and their samples' size, for statistics.
    size_t heldEffects() const;
    size_t heldEffectBytes() const;
    // Length in sample frames of an effect as it plays (loaded if need be); -1 when it cannot.
    int effectFrames(const std::string& path);
    // Frames of the device's mixing pass as measured in the last pass; 0 before the first.
    int mixFrames() const { return passFrames_.load(std::memory_order_relaxed); }
    int sampleRate() const { return freq_; }
    // Called on the audio thread with each finished mix (float samples, after the limiter), e.g.
    // by the screen recorder. Null removes it; once this returns the old tap is not called again.
    using PostMixTap = void (*)(void* user, Uint8* stream, int len);
    void setPostMixTap(PostMixTap tap, void* user);
    // The limiter's state, for tests: how far it has turned the mix down since it was opened.
    float deepestLimiterGain() const { return limiter_.deepest(); }
    const std::string& currentMusic() const { return music_; }

  private:
    // A chunk out of the cache while it still sounds; `key` as in pitchedChunks_ (100: as is).
    struct Fading {
        std::string path;
        int key;
        Mix_Chunk* chunk;
    };
    // What an effect's asks left: the scenes it belongs to, or the whole game.
    struct Claim {
        std::set<Owner> owners;
        bool game = false;
    };
    // The samples of a chunk made here: the mixer reads them in place, they go with the chunk.
    struct Samples {
        std::vector<float> full;
        std::vector<int16_t> compact;  // long sounds: 16 bits, turned to float as they are mixed
        void* silence = nullptr;       // what the mixer reads for a compact chunk (zero pages)
        size_t silenceBytes = 0;
        Samples() = default;
        Samples(Samples&& o) noexcept;
        Samples& operator=(Samples&&) = delete;
        ~Samples();
    };
    // Where a compact chunk's channel is in its samples; audio thread once playing.
    struct Voice {
        const int16_t* data = nullptr;
        size_t count = 0, at = 0;
    };
    static void expandCompact(int chan, void* stream, int len, void* voice);

    // The decoded effect; waits for a preload of it that is under way.
    Mix_Chunk* chunk(const std::string& path);
    // Decodes the effect unless it is in the cache; `cancel`, when set, stops the decoding.
    Mix_Chunk* load(const std::string& path, const std::atomic<bool>* cancel = nullptr);
    void preloadLoop();
    void stopPreloads();
    Mix_Chunk* decoded(const std::string& file, std::string& why, Samples& keep,
                       const std::atomic<bool>* cancel) const;
    Mix_Chunk* pitched(const std::string& path, Mix_Chunk* base, float pitch);
    Mix_Music* musicData(const std::string& path);
    void traceEvent(const char* ev, const char* op, const std::string& path, unsigned id);
    static void postMix(void* self, Uint8* stream, int len);
    void freeAll();
    void freeChunk(Mix_Chunk* c);  // mutex_ held
    bool sounding(const Mix_Chunk* c) const;
    void queuePreload(const std::string& path);  // mutex_ held
    // Takes a preload not yet started out of the queues; false when there was none. mutex_ held.
    bool unqueue(const std::string& path);
    void claim(const std::string& path, Owner o);  // mutex_ held
    void dropUnowned(const std::string& path);     // mutex_ held
    // Forgets the owners `dead` names; what none of the others holds is unloaded. mutex_ held.
    void retire(const std::function<bool(Owner)>& dead);
    void remember(const std::string& path, std::vector<std::string>& list) const;
    void applyMusicVolume();
    void releaseThreadState() const;

    Assets& assets_;
    Log& log_;
    TraceSink* trace_;
    bool open_ = false;
    int freq_ = 44100, channels_ = 2;
    Uint16 format_ = AUDIO_F32SYS;
    mutable std::mutex mutex_;  // the maps below; preloads come from the loader thread
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::map<std::pair<std::string, int>, Mix_Chunk*> pitchedChunks_;
    std::unordered_map<std::string, Mix_Music*> musics_;
    std::set<std::string> failed_;
    std::unordered_map<const Mix_Chunk*, Samples> samples_;
    std::vector<Fading> fading_;
    // Effects tied to owners (main thread, but under mutex_ as the loader's preloads claim too).
    bool tied_ = false;
    std::unordered_map<std::string, Claim> claims_;
    std::vector<std::string> askedPreloads_, askedPlays_;  // since the last claim
    std::map<Owner, std::string> kinds_;
    std::set<Owner> requested_;  // asked for, maybe not on the stack yet
    std::unordered_map<std::string, std::vector<std::string>> lastVisit_;  // kind: its effects
    std::vector<Owner> alive_;
    std::set<std::string> dropWhenLoaded_;  // unowned while being decoded
    // Effect preloads are decoded on their own thread, in the order asked: a scene's set-up
    // does not wait for its long sounds. `pending_` holds those queued or being decoded.
    std::deque<std::string> preloads_;
    // Long sounds held back until first played (pending_ holds them too).
    std::vector<std::string> later_;
    std::set<std::string> pending_;
    std::string loading_;                  // the one being decoded now
    std::atomic<bool> cancelLoad_{false};  // its owners left while it was decoded
    std::condition_variable preloaded_, wakeLoader_;
    std::thread loader_;
    bool stopLoader_ = false;
    std::string music_;
    bool musicPaused_ = false;
    float volume_ = 1.0f, master_ = 1.0f;
    SDL_threadID mainThread_;
    unsigned nextId_ = 0;
    std::vector<unsigned> channelIds_;
    std::vector<const Mix_Chunk*> channelChunks_;
    std::vector<Voice> voices_;  // per channel
    int bufferFrames_ = 0;
    Limiter limiter_;  // audio thread only
    std::atomic<int> passFrames_{0};
    std::mutex tapMutex_;
    PostMixTap tap_ = nullptr;
    void* tapUser_ = nullptr;
};

}  // namespace mt::desktop
