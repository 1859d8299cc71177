#include "desktop/Limiter.h"

#include <algorithm>
#include <cmath>

namespace mt::desktop {

void Limiter::setRate(int rate) {
    // 80 ms to let go: short enough not to duck the next phrase, long enough not to pump on
    // each cycle of a low note.
    release_ = std::exp(-1.0f / (0.08f * static_cast<float>(std::max(rate, 1))));
}

float Limiter::gainFor(float peak) {
    if (peak <= kKnee) return 1.0f;
    // Above the knee the level is bent along tanh: it rises with the input at first and never
    // passes the ceiling.
    const float room = kCeiling - kKnee;
    const float out = kKnee + room * std::tanh((peak - kKnee) / room);
    return out / peak;
}

void Limiter::process(float* samples, int frames, int channels) {
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<long>(f) * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
        // The follower is never below the frame's own peak, so the frame cannot pass the ceiling
        // (the clamp only takes off float rounding right at it).
        envelope_ = std::max(peak, envelope_ * release_);
        if (envelope_ <= kKnee) continue;
        const float g = gainFor(envelope_);
        deepest_ = std::min(deepest_, g);
        for (int c = 0; c < channels; ++c) frame[c] = std::clamp(frame[c] * g, -kCeiling, kCeiling);
    }
}

}  // namespace mt::desktop
