#pragma once
// The process-wide sound player: one music track and any number of effects. Paths are relative
// asset paths. Preload calls may come from any thread; everything else from the main thread.
// Owns: what the backend has loaded. Threads: as above; a backend locks what its preloads share.
#include <string>

namespace mt {

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Music.
    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    // Stops the music; the decoded data stays loaded unless `release` is set.
    virtual void stopMusic(bool release = false) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual float musicVolume() const = 0;
    // Effects.
    virtual void preloadEffect(const std::string& path) = 0;
    virtual unsigned playEffect(const std::string& path, bool loop = false, float pitch = 1.0f,
                                float pan = 0.0f, float gain = 1.0f) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void unloadEffect(const std::string& path) = 0;
};

// Plays nothing; for tests that do not care about sound.
class SilentSoundPlayer : public SoundPlayer {
public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override { playing_ = true; }
    void stopMusic(bool) override { playing_ = false; }
    void pauseMusic() override { playing_ = false; }
    void resumeMusic() override {}
    bool isMusicPlaying() const override { return playing_; }
    void setMusicVolume(float v) override { volume_ = v; }
    float musicVolume() const override { return volume_; }
    void preloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool, float, float, float) override { return ++id_; }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void unloadEffect(const std::string&) override {}

private:
    bool playing_ = false;
    float volume_ = 1.0f;
    unsigned id_ = 0;
};

}  // namespace mt
