#pragma once
// Decodes a whole sound file to interleaved float PCM at the device's rate and channel count with
// libav. The decoder drops the encoder delay and padding that MP3 files declare (their LAME tag),
// so the first sample of a note is its onset and a note carries no silence at its end.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace mt::desktop {

struct Pcm {
    std::vector<float> samples;    // interleaved, full scale at 1
    std::vector<int16_t> compact;  // instead, for long sounds: full scale at 32768
    int rate = 0, channels = 0;
    size_t frames() const {
        return channels > 0 ? (samples.size() + compact.size()) / size_t(channels) : 0;
    }
};

// The length a sound file states in its header, in seconds; 0 when it does not say or cannot be
// read.
double statedSoundSeconds(const std::string& file);

// False with `error` set when the file cannot be read or decoded, or once `cancel` is set. A
// sound whose file says it lasts at least `compactSeconds` (0: none) is held in `compact`, at
// half the size; louder than full scale it is clipped there.
bool decodeSound(const std::string& file, int rate, int channels, Pcm& out, std::string& error,
                 double compactSeconds = 0, const std::atomic<bool>* cancel = nullptr);

}  // namespace mt::desktop
