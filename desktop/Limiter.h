#pragma once
// A soft limiter for the finished mix: below the knee the sound passes untouched; above it a peak
// follower (instant attack, slow release) drives a gain that bends the peaks smoothly towards a
// ceiling under full scale, so many voices at once never clip. No look-ahead: it adds no latency.
namespace mt::desktop {

class Limiter {
  public:
    static constexpr float kKnee = 0.8f;      // -1.9 dBFS: a single note of the pack stays below
    static constexpr float kCeiling = 0.98f;  // -0.2 dBFS: the most that comes out
    explicit Limiter(int rate = 44100) { setRate(rate); }
    void setRate(int rate);
    // In place, interleaved.
    void process(float* samples, int frames, int channels);
    // The lowest gain applied so far (1: never limited).
    float deepest() const { return deepest_; }
    // The gain for a peak level: 1 up to the knee, then ceiling-bound.
    static float gainFor(float peak);

  private:
    float release_ = 0.9997f;  // per sample
    float envelope_ = 0;
    float deepest_ = 1;
};

}  // namespace mt::desktop
