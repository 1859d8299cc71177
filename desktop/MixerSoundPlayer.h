#pragma once
// Sound on SDL2_mixer: one music track and effects on many channels, so fast play with several
// fingers never cuts a sound short. Preloads may come from any thread. Pitch is approximated by
// resampling the effect (speed and pitch change together, like a tape).
#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <deque>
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

    // Effects sounding now (for tests and statistics).
    int playingEffects() const;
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
    // The decoded effect; waits for a preload of it that is under way.
    Mix_Chunk* chunk(const std::string& path);
    Mix_Chunk* load(const std::string& path);
    void preloadLoop();
    void stopPreloads();
    Mix_Chunk* decoded(const std::string& file, std::string& why) const;
    Mix_Chunk* pitched(const std::string& path, Mix_Chunk* base, float pitch);
    Mix_Music* musicData(const std::string& path);
    void traceEvent(const char* ev, const char* op, const std::string& path, unsigned id);
    static void postMix(void* self, Uint8* stream, int len);
    void freeAll();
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
    // Effect preloads are decoded on their own thread, in the order asked: a scene's set-up
    // does not wait for its long sounds. `pending_` holds those queued or being decoded.
    std::deque<std::string> preloads_;
    std::set<std::string> pending_;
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
    int bufferFrames_ = 0;
    Limiter limiter_;  // audio thread only
    std::atomic<int> passFrames_{0};
    std::mutex tapMutex_;
    PostMixTap tap_ = nullptr;
    void* tapUser_ = nullptr;
};

}  // namespace mt::desktop
