#pragma once
// Sound synthesis for the placeholder pack: mono float samples at 44.1 kHz, roughly -1..1.
// Everything random takes an explicit seed, so the same call gives the same samples.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen::audio {

constexpr int kRate = 44100;
using Samples = std::vector<float>;

size_t toSamples(double seconds);  // rounded to the nearest sample
double seconds(const Samples& s);

// Equal temperament from A4 = 440 Hz; MIDI numbering, C4 = 60.
double midiHz(double midi);

// A small deterministic generator (SplitMix64).
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double signedUniform() { return uniform() * 2.0 - 1.0; }

  private:
    uint64_t s_;
};

// --- buffers ----------------------------------------------------------------------------------

Samples silence(double seconds);
void mixInto(Samples& dst, const Samples& src, double atSeconds, float gain = 1.0f);
void mixIntoSample(Samples& dst, const Samples& src, size_t at, float gain = 1.0f);
// Mixes src so that whatever runs past the end of dst wraps round to its start (seamless loops).
void mixLooped(Samples& dst, const Samples& src, size_t at, float gain = 1.0f);
void normalize(Samples& s, float peak = 0.85f);
void scale(Samples& s, float gain);
void fadeIn(Samples& s, double seconds);
void fadeOut(Samples& s, double seconds);
void trimOrPad(Samples& s, size_t length);
// Repeats the buffer n times end to end.
Samples repeat(const Samples& s, int n);

// --- filters ----------------------------------------------------------------------------------

class Biquad {
  public:
    static Biquad lowpass(double hz, double q = 0.707);
    static Biquad highpass(double hz, double q = 0.707);
    static Biquad bandpass(double hz, double q);
    static Biquad peak(double hz, double q, double gainDb);
    float process(float x);
    void apply(Samples& s);
    void reset() { z1_ = z2_ = 0; }
    // Takes another filter's coefficients and keeps this one's state (for sweeps without clicks).
    void retune(const Biquad& other) {
        b0_ = other.b0_;
        b1_ = other.b1_;
        b2_ = other.b2_;
        a1_ = other.a1_;
        a2_ = other.a2_;
    }

  private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double z1_ = 0, z2_ = 0;
};

Samples noise(double seconds, uint64_t seed);

// --- instruments ------------------------------------------------------------------------------

// A struck-string tone: inharmonic partials with a two-stage natural decay and a hammer thump.
Samples piano(double hz, double seconds, float velocity = 1.0f);
// Bowed strings: band-limited sawtooth voices with bow attack, delayed vibrato and release, cut to
// exactly `seconds`.
Samples strings(double hz, double seconds);
// A flute-like wind tone with breath noise, cut to exactly `seconds`.
Samples wind(double hz, double seconds, uint64_t seed);
// A plucked string (Karplus-Strong) with a small body resonance.
Samples pluck(double hz, double seconds, uint64_t seed);
// A bell or chime: inharmonic partials decaying at their own rates.
Samples bell(double hz, double seconds, float brightness = 1.0f);
// A sung vowel ("a") at a pitch, the stand-in for speech when no synthesiser is present.
Samples sungVowel(double hz, double seconds, double vibrato = 0.01);

// Drums.
Samples kick(double decaySeconds = 0.35);
Samples snare(uint64_t seed, float brightness = 1.0f);
Samples hihat(uint64_t seed, double decaySeconds);
Samples tom(double hz, uint64_t seed, double decaySeconds = 0.45);
Samples cymbal(uint64_t seed, double decaySeconds);
// A roll: `strokes` hits `spacing` apart rising in loudness, each from `hit(i)`.
template <class Hit>
Samples roll(int strokes, double spacing, Hit hit, double tail) {
    Samples out = silence(spacing * strokes + tail);
    for (int i = 0; i < strokes; ++i) {
        float g = 0.45f + 0.55f * float(i) / float(strokes > 1 ? strokes - 1 : 1);
        mixInto(out, hit(i), spacing * i, g);
    }
    normalize(out, 0.85f);
    return out;
}

// Effects.
Samples click(double hz, double seconds);
Samples woodKnock(double hz, uint64_t seed);
Samples swish(double seconds, uint64_t seed);
Samples beep(double hz, double seconds);
Samples buzzer(double seconds);
Samples applause(double seconds, uint64_t seed);
Samples whistle(double seconds, uint64_t seed);

// Resamples linearly-interpolated audio from another rate to kRate (speech comes at 22.05 kHz).
Samples resample(const std::vector<float>& in, int fromRate);

}  // namespace assetgen::audio
