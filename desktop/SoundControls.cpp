/*
 * Holds the volume and mute choice, passing each change to the mixer first and then to the store.
 * load() must run first to bring back the stored choice.
 */
#include "desktop/SoundControls.h"

#include <algorithm>

#include "desktop/MixerSoundPlayer.h"
#include "engine/services/Log.h"
#include "engine/services/Store.h"

namespace mt::desktop {

SoundControls::SoundControls(Store& store, Log& log, MixerSoundPlayer* mixer)
    : store_(store), log_(log), mixer_(mixer) {}

void SoundControls::load() {
    // A stored value out of range is pulled in, so 250 becomes 100.
    volume_ = std::clamp(store_.getInt(kVolumeKey, 100), 0, 100);
    muted_ = store_.getInt(kMutedKey, 0) != 0;
    apply();
    if (muted_ || volume_ != 100)
        log_.write("sound: %s, volume %d%%", muted_ ? "muted" : "on", volume_);
}

void SoundControls::apply() {
    // Muting sends 0 but leaves volume_ alone, so unmuting at 35 sends 0.35 again.
    if (mixer_) mixer_->setMasterVolume(muted_ ? 0.0f : static_cast<float>(volume_) / 100.0f);
}

void SoundControls::save() {
    store_.setInt(kVolumeKey, volume_);
    store_.setInt(kMutedKey, muted_ ? 1 : 0);
    if (!store_.flush()) log_.write("sound: the choice could not be stored");
}

void SoundControls::toggleMute() {
    muted_ = !muted_;
    apply();
    save();
    log_.write("sound: %s, volume %d%%", muted_ ? "muted" : "on", volume_);
}

void SoundControls::changeVolume(int steps) {
    volume_ = std::clamp(volume_ + steps * kStep, 0, 100);
    // Any volume step unmutes, even one that the clamp leaves at 0 or 100.
    muted_ = false;
    apply();
    save();
    log_.write("sound: on, volume %d%%", volume_);
}

}  // namespace mt::desktop
