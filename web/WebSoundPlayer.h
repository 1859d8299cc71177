#pragma once
// Sound in the browser: WebAudio through the page's library. Every call is also reported to the
// trace (as headless and desktop do) and checked against the pack before anything is fetched.
#include "engine/headless/RecordingSoundPlayer.h"

namespace mt::web {

class WebSoundPlayer : public RecordingSoundPlayer {
  public:
    explicit WebSoundPlayer(Engine& e) : RecordingSoundPlayer(e), engine_(e) {}
    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic(bool release) override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float v) override;
    void preloadEffect(const std::string& path) override;
    unsigned playEffect(const std::string& path, bool loop, float pitch, float pan,
                        float gain) override;
    void stopEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void unloadEffect(const std::string& path) override;

  private:
    bool present(const std::string& path) const;
    Engine& engine_;
};

}  // namespace mt::web
