#pragma once
// Headless sound: plays nothing, reports every call to the trace and checks paths against the pack.
// Owns: the state of the calls it has seen. Threads: preloads from any thread (locked), the rest on
// the main thread.
#include <mutex>
#include <set>
#include <string>

#include "engine/services/SoundPlayer.h"

namespace mt {

class Engine;

class RecordingSoundPlayer : public SoundPlayer {
  public:
    explicit RecordingSoundPlayer(Engine& e) : engine_(e) {}
    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override { return hasMusic_ && !paused_; }
    void setMusicVolume(float v) override;
    float musicVolume() const override { return volume_; }
    void preloadEffect(const std::string& path) override;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void unloadEffect(const std::string& path) override;
    const std::string& currentMusic() const { return music_; }

  private:
    void music(const char* op, const std::string& path, bool loop);
    void effect(const char* op, const std::string& path, unsigned id);
    Engine& engine_;
    std::mutex mutex_;  // preloads come from the loader thread
    std::string music_;
    bool hasMusic_ = false, paused_ = false;
    float volume_ = 1.0f;
    unsigned nextId_ = 0;
};

}  // namespace mt
