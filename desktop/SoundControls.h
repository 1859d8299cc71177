#pragma once
// The desktop's sound keys: mute and the master volume, remembered in the results store.
#include <string>

namespace mt {
class Store;
class Log;
}  // namespace mt

namespace mt::desktop {

class MixerSoundPlayer;

class SoundControls {
  public:
    // Store keys; files without them play at full volume, not muted.
    static constexpr const char* kVolumeKey = "SOUNDVOLUME";  // percent, 0-100
    static constexpr const char* kMutedKey = "SOUNDMUTED";    // 0 or 1
    static constexpr int kStep = 10;

    // mixer may be null (no audio device): the choice is still remembered.
    SoundControls(Store& store, Log& log, MixerSoundPlayer* mixer);
    // Reads the stored choice and applies it.
    void load();
    void toggleMute();
    // By steps of kStep percent; a change unmutes.
    void changeVolume(int steps);
    bool muted() const { return muted_; }
    int volume() const { return volume_; }

  private:
    void apply();
    void save();
    Store& store_;
    Log& log_;
    MixerSoundPlayer* mixer_;
    int volume_ = 100;
    bool muted_ = false;
};

}  // namespace mt::desktop
