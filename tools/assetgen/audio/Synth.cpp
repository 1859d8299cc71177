/*
 * Synthesises instruments, drums and effects as buffers of float samples at kRate. Tonal sounds
 * are built from decaying partials, wave tables or a plucked-string delay line; percussive ones
 * mix swept sines or square waves with seeded noise. Most then pass through biquad filters, are
 * normalised to a fixed peak and get short ramps at the ends, in that order, so that filtering
 * cannot upset the level and the edges stay silent. Randomness comes from a seeded generator, so
 * equal arguments give equal samples. The buffer helpers modify their target in place.
 */
#include "tools/assetgen/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace assetgen::audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// tau is the time in seconds to fall to 1/e, about 37 percent.
double expDecay(double t, double tau) {
    return std::exp(-t / tau);
}

// One decaying sinusoid, stepped by complex rotation (cheap and exact enough for a few seconds).
struct Partial {
    // z is the current value on the complex plane and w the turn and shrink applied per sample,
    // which saves a sine and an exponential at each step. A tau of 0 or less means no decay.
    std::complex<double> z, w;
    Partial(double hz, double amp, double tau, double phase = 0.0)
        : z(std::polar(amp, phase)),
          w(std::polar(tau > 0 ? std::exp(-1.0 / (tau * kRate)) : 1.0, kTwoPi * hz / kRate)) {}
    // Reads the imaginary part before turning, so phase 0 starts at zero, like a sine.
    float step() {
        float v = float(z.imag());
        z *= w;
        return v;
    }
};

// Adds to what the buffer already holds. Stepping changes the partials, so a used list continues
// where it stopped instead of starting again.
void addPartials(Samples& out, std::vector<Partial>& ps) {
    for (auto& p : ps)
        for (auto& s : out) s += p.step();
}

// A single-cycle wave table built from harmonic amplitudes, read with linear interpolation.
class WaveTable {
  public:
    static constexpr int kSize = 4096;
    // One entry more than the cycle: the last repeats the first, so at() can read the next entry
    // without wrapping. Phase 0.9999 lands at 4095.59 and blends entries 4095 and 4096.
    explicit WaveTable(const std::vector<double>& amps) : t_(kSize + 1) {
        for (int i = 0; i < kSize; ++i) {
            double x = 0;
            for (size_t k = 0; k < amps.size(); ++k)
                x += amps[k] * std::sin(kTwoPi * double(k + 1) * i / kSize);
            t_[size_t(i)] = float(x);
        }
        t_[kSize] = t_[0];
    }
    // A phase of 1 or more would read past the table, so callers subtract the whole part after
    // each step.
    float at(double phase) const {  // phase in cycles, [0, 1)
        double p = phase * kSize;
        int i = int(p);
        float f = float(p - i);
        return t_[size_t(i)] + (t_[size_t(i) + 1] - t_[size_t(i)]) * f;
    }

  private:
    std::vector<float> t_;
};

// Raised-cosine gain from 0 to 1 over n samples.
float rampUp(size_t i, size_t n) {
    // Also covers n = 0, where the division below would fail: a ramp of no length has full gain at
    // once.
    if (i >= n) return 1.0f;
    return float(0.5 - 0.5 * std::cos(kPi * double(i) / double(n)));
}

// Attack and release shaping for sustained tones, cut to exactly n samples.
void envelopeAR(Samples& s, double attack, double release) {
    size_t n = s.size();
    // Each ramp takes at most half the sound, so attack and release do not overlap on short notes.
    size_t a = std::min(n / 2, toSamples(attack));
    size_t r = std::min(n / 2, toSamples(release));
    for (size_t i = 0; i < n; ++i) {
        float g = rampUp(i, a);
        // Written as a sum because n - r - i could go below zero in unsigned arithmetic. The last
        // sample gets gain 0.
        if (i + r >= n) g *= rampUp(n - 1 - i, r);
        s[i] *= g;
    }
}

// Eight square waves at inharmonic ratios: the metallic body of hi-hats and cymbals.
Samples metallic(double seconds, double base) {
    static const std::array<double, 6> ratios = {1.0, 1.4827, 1.8003, 2.5459, 2.6303, 3.8968};
    Samples out(toSamples(seconds), 0.0f);
    for (double r : ratios) {
        double f = base * r, ph = 0;
        for (auto& s : out) {
            // The shares of the waves add up to at most 1 in size, whatever their phases.
            s += (ph < 0.5 ? 1.0f : -1.0f) / 6.0f;
            ph += f / kRate;
            if (ph >= 1) ph -= 1;
        }
    }
    return out;
}

}  // namespace

// Rounds to the nearest sample. Negative times give 0, as converting them to an unsigned size
// would produce a huge count.
size_t toSamples(double secs) {
    return secs <= 0 ? 0 : size_t(std::llround(secs * kRate));
}
double seconds(const Samples& s) {
    return double(s.size()) / kRate;
}
// Equal temperament from A4: 69 gives 440 Hz, 60 about 261.63 Hz. Fractional notes work as well.
double midiHz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// SplitMix64. The state moves by a fixed odd step and the output is scrambled from it, so a seed
// of 0 works as well as any other.
uint64_t Rng::next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Keeps the top 53 bits, as many as a double holds exactly, and scales by 2 to the power -53. The
// result can be 0 but not 1.
double Rng::uniform() {
    return double(next() >> 11) * (1.0 / 9007199254740992.0);
}

// --- buffers ----------------------------------------------------------------------------------

Samples silence(double secs) {
    return Samples(toSamples(secs), 0.0f);
}

// Lengthens the target when needed and never shortens it: 100 samples mixed at 50 into a buffer of
// 120 leave 150.
void mixIntoSample(Samples& dst, const Samples& src, size_t at, float gain) {
    if (at + src.size() > dst.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += src[i] * gain;
}

void mixInto(Samples& dst, const Samples& src, double atSeconds, float gain) {
    mixIntoSample(dst, src, toSamples(atSeconds), gain);
}

// The target keeps its length and the index wraps: four samples placed at 8 in a buffer of 10 land
// on 8, 9, 0 and 1. An empty target would mean a remainder by zero.
void mixLooped(Samples& dst, const Samples& src, size_t at, float gain) {
    if (dst.empty()) return;
    for (size_t i = 0; i < src.size(); ++i) dst[(at + i) % dst.size()] += src[i] * gain;
}

// Raises quiet sounds as well as lowering loud ones. Pure silence is left alone, which avoids
// dividing by zero.
void normalize(Samples& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0) scale(s, peak / m);
}

void scale(Samples& s, float gain) {
    for (auto& v : s) v *= gain;
}

void fadeIn(Samples& s, double secs) {
    size_t n = std::min(s.size(), toSamples(secs));
    for (size_t i = 0; i < n; ++i) s[i] *= rampUp(i, n);
}

// Runs the ramp backwards from the end, so the final sample becomes 0. A fade longer than the
// sound covers the whole of it.
void fadeOut(Samples& s, double secs) {
    size_t n = std::min(s.size(), toSamples(secs));
    for (size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= rampUp(i, n);
}

void trimOrPad(Samples& s, size_t length) {
    s.resize(length, 0.0f);
}

Samples repeat(const Samples& s, int n) {
    Samples out;
    // The max keeps a negative count from turning into an enormous reservation; the result is then
    // empty.
    out.reserve(s.size() * size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// --- filters ----------------------------------------------------------------------------------

Biquad Biquad::lowpass(double hz, double q) {
    // The frequency is held to 0.45 of the sample rate, below the half where the design breaks
    // down. As in the filters below, coefficients are divided by a0 here so that process need not
    // divide.
    double w = kTwoPi * std::min(hz, kRate * 0.45) / kRate, c = std::cos(w),
           al = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + al;
    f.b0_ = (1 - c) / 2 / a0;
    f.b1_ = (1 - c) / a0;
    f.b2_ = (1 - c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - al) / a0;
    return f;
}

Biquad Biquad::highpass(double hz, double q) {
    double w = kTwoPi * std::min(hz, kRate * 0.45) / kRate, c = std::cos(w),
           al = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + al;
    // These three add up to zero, so a constant offset is removed completely.
    f.b0_ = (1 + c) / 2 / a0;
    f.b1_ = -(1 + c) / a0;
    f.b2_ = (1 + c) / 2 / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - al) / a0;
    return f;
}

Biquad Biquad::bandpass(double hz, double q) {
    double w = kTwoPi * std::min(hz, kRate * 0.45) / kRate, c = std::cos(w),
           al = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + al;
    // Scaled so that the centre frequency passes at gain 1, whatever the q.
    f.b0_ = al / a0;
    f.b1_ = 0;
    f.b2_ = -al / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - al) / a0;
    return f;
}

Biquad Biquad::peak(double hz, double q, double gainDb) {
    // A enters both numerator and denominator, so the gain at the centre is A squared. That is why
    // the decibels are divided by 40: 6 dB gives about 2 at the centre, and far from it the gain
    // nears 1.
    double A = std::pow(10.0, gainDb / 40.0);
    double w = kTwoPi * std::min(hz, kRate * 0.45) / kRate, c = std::cos(w),
           al = std::sin(w) / (2 * q);
    Biquad f;
    double a0 = 1 + al / A;
    f.b0_ = (1 + al * A) / a0;
    f.b1_ = -2 * c / a0;
    f.b2_ = (1 - al * A) / a0;
    f.a1_ = -2 * c / a0;
    f.a2_ = (1 - al / A) / a0;
    return f;
}

float Biquad::process(float x) {
    // Transposed direct form II.
    double y = b0_ * x + z1_;
    // z1_ needs the old z2_, so it must be updated first.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return float(y);
}

// The filter keeps its state after the last sample, so an unrelated sound should get a fresh
// filter.
void Biquad::apply(Samples& s) {
    for (auto& v : s) v = process(v);
}

Samples noise(double secs, uint64_t seed) {
    Rng r(seed);
    Samples out(toSamples(secs));
    for (auto& v : out) v = float(r.signedUniform());
    return out;
}

// --- instruments ------------------------------------------------------------------------------

Samples piano(double hz, double secs, float velocity) {
    Samples out(toSamples(secs), 0.0f);
    const double B = 0.0004;  // string stiffness: upper partials run slightly sharp
    // Higher notes die sooner: 2.4 s at middle C, about 1.58 s an octave above, within 0.5 to 6 s.
    const double t1 = std::clamp(2.4 * std::pow(261.63 / hz, 0.6), 0.5, 6.0);
    std::vector<Partial> ps;
    double total = 0;
    for (int k = 1; k <= 24; ++k) {
        // The stretch grows with k: partial 10 sits at about 10.2 times the fundamental instead of
        // 10. The frequencies rise steadily, so the first one above the limit ends the loop.
        double fk = k * hz * std::sqrt(1 + B * k * k);
        if (fk > 14000) break;
        // Soft strokes lose their upper partials faster, which makes them duller and not just
        // quieter. The sine factor dips to 0.35 near multiples of 7.5.
        double amp = std::pow(k, -1.1) * (0.35 + 0.65 * std::fabs(std::sin(kPi * k / 7.5))) *
                     std::exp(-(k - 1) * 0.14 / std::max(0.2f, velocity));
        double slow = t1 / (1 + 0.4 * (k - 1)), fast = slow * 0.22;
        // Two strings per note, a hair apart: the beating and the two-stage decay of a piano.
        ps.emplace_back(fk * 1.0004, amp * 0.55, slow);
        ps.emplace_back(fk * 0.9996, amp * 0.45, fast);
        total += amp;
    }
    addPartials(out, ps);
    // Dividing by the summed amplitudes makes the level independent of how many partials fitted.
    // The piano is not normalised to a peak, as that would cancel the velocity.
    scale(out, float(0.6 * velocity / total));
    // Hammer thump.
    Samples thump = noise(0.02, uint64_t(hz * 1000));
    Biquad lp = Biquad::lowpass(std::min(4000.0, hz * 6));
    lp.apply(thump);
    for (size_t i = 0; i < thump.size(); ++i) thump[i] *= float(expDecay(double(i) / kRate, 0.004));
    mixIntoSample(out, thump, 0, 0.08f * velocity);
    // On tones shorter than the thump, the mix above lengthens the buffer; this restores the
    // requested length.
    trimOrPad(out, toSamples(secs));
    fadeIn(out, 0.002);
    fadeOut(out, std::min(0.05, secs * 0.2));
    return out;
}

Samples strings(double hz, double secs) {
    size_t n = toSamples(secs);
    Samples out(n, 0.0f);
    std::vector<double> amps;
    // Harmonics stop below 11 kHz, which keeps the table from folding high content back into the
    // audible range.
    for (int k = 1; k <= 40 && k * hz < 11000; ++k)
        amps.push_back((1.0 / k) * std::exp(-0.045 * k) * (k == 2 ? 1.2 : 1.0));
    WaveTable wt(amps);
    // About 4 cents up and down, so the two voices beat slowly like a section. Different starting
    // phases and vibrato rates keep them from moving together.
    const double detune[2] = {1.0023, 0.9977};
    for (int v = 0; v < 2; ++v) {
        double ph = v * 0.37;
        for (size_t i = 0; i < n; ++i) {
            double t = double(i) / kRate;
            // Vibrato enters after 0.15 s and is full at 0.45 s; at 0.3 s it has half its depth.
            double vibDepth = 0.0035 * std::clamp((t - 0.15) / 0.3, 0.0, 1.0);
            double f = hz * detune[v] * (1 + vibDepth * std::sin(kTwoPi * (5.4 + 0.3 * v) * t));
            out[i] += wt.at(ph) * 0.5f;
            ph += f / kRate;
            ph -= std::floor(ph);
        }
    }
    // Bow pressure: a soft swell after the attack, a little rosin noise at the start.
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        out[i] *= float(0.8 + 0.2 * (1 - expDecay(t, 0.25)));
    }
    Samples rosin = noise(secs, uint64_t(hz * 7919));
    Biquad hp = Biquad::bandpass(hz * 6, 0.8);
    hp.apply(rosin);
    for (size_t i = 0; i < n; ++i)
        out[i] += rosin[i] * 0.25f * float(expDecay(double(i) / kRate, 0.08));
    Biquad warm = Biquad::lowpass(6500, 0.6);
    warm.apply(out);
    normalize(out, 0.6f);
    envelopeAR(out, 0.07, std::min(0.12, secs * 0.2));
    return out;
}

Samples wind(double hz, double secs, uint64_t seed) {
    size_t n = toSamples(secs);
    Samples out(n, 0.0f);
    WaveTable wt({1.0, 0.42, 0.2, 0.1, 0.05, 0.025});
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        double vib = 0.0028 * std::clamp((t - 0.2) / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.0 * t);
        // The note starts 1 percent sharp and falls into tune with a time constant of 30 ms.
        double chiff = 0.01 * expDecay(t, 0.03);  // the pitch settles as the note speaks
        double f = hz * (1 + vib + chiff);
        double trem = 1 + 0.04 * std::sin(kTwoPi * 5.0 * t + 1.0);
        out[i] = float(wt.at(ph) * trem);
        ph += f / kRate;
        ph -= std::floor(ph);
    }
    Samples breath = noise(secs, seed);
    Biquad bp = Biquad::bandpass(hz * 2, 1.5);
    bp.apply(breath);
    for (size_t i = 0; i < n; ++i) {
        // Breath noise starts at 0.62 and settles at 0.12, so the onset is airy while the held
        // note stays mostly tone.
        double t = double(i) / kRate;
        out[i] += breath[i] * float(0.12 + 0.5 * expDecay(t, 0.04));
    }
    normalize(out, 0.6f);
    envelopeAR(out, 0.05, std::min(0.1, secs * 0.2));
    return out;
}

Samples pluck(double hz, double secs, uint64_t seed) {
    size_t n = toSamples(secs);
    // A Karplus-Strong string: a burst of noise circulates in a delay line one period long. The
    // averaging in the loop adds half a sample of delay, so that is taken off, and the rest is
    // split into whole and fractional parts. A period of 100.8 samples gives D = 100, frac = 0.3
    // and C = 0.7 / 1.3, about 0.54.
    double period = double(kRate) / hz;
    int D = std::max(2, int(std::floor(period - 0.5)));
    double frac = period - 0.5 - D;
    double C = (1 - frac) / (1 + frac);  // all-pass for the fractional part of the delay
    double t60 = std::clamp(4.0 * std::pow(110.0 / hz, 0.5), 1.2, 6.0);
    // Loss per trip round the loop, chosen so that after t60 seconds, or t60 * hz trips, the level
    // is down to a thousandth, which is -60 dB. At 110 Hz t60 is 4 s, at 440 Hz 2 s.
    double rho = std::pow(10.0, -3.0 / (t60 * hz));

    Rng r(seed);
    std::vector<double> line(static_cast<size_t>(D));
    double lpState = 0;
    for (auto& v : line) {
        lpState += 0.6 * (r.signedUniform() - lpState);  // a soft pick, not a harsh one
        v = lpState;
    }
    // The mean is taken out because the loop's averaging does not damp a constant offset, which
    // would linger under the note.
    double mean = 0;
    for (double v : line) mean += v;
    mean /= D;
    for (auto& v : line) v -= mean;
    // Pluck position: a comb that removes harmonics with a node there.
    int pick = std::max(1, int(D * 0.13));
    // Written to a second buffer because the comb needs the unshaped values from `pick` places
    // earlier.
    std::vector<double> shaped(line.size());
    for (size_t i = 0; i < line.size(); ++i)
        shaped[i] = line[i] - (i >= size_t(pick) ? line[i - size_t(pick)] : 0.0);
    line = shaped;

    Samples out(n);
    size_t pos = 0;
    double prev = 0, apX = 0, apY = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = line[pos];
        out[i] = float(x);
        // Averaging neighbouring samples damps high harmonics more at each trip, so the tone
        // mellows as it rings.
        double lp = rho * 0.5 * (x + prev);
        prev = x;
        double ap = C * lp + apX - C * apY;
        apX = lp;
        apY = ap;
        // The slot just heard is overwritten with its filtered value and comes round again one
        // trip later.
        line[pos] = ap;
        pos = (pos + 1) % line.size();
    }
    Biquad body1 = Biquad::peak(110, 2.0, 5), body2 = Biquad::peak(230, 2.5, 4);
    Biquad hp = Biquad::highpass(60);
    body1.apply(out);
    body2.apply(out);
    hp.apply(out);
    // A touch of saturation lifts the ring against the pick's first peak.
    normalize(out, 1.0f);
    // Needs the peak at 1 to have a known effect: quiet parts grow by about 1.8 while the peak
    // drops to 0.95. The level is then set again.
    for (auto& v : out) v = std::tanh(1.8f * v);
    normalize(out, 0.75f);
    fadeIn(out, 0.001);
    fadeOut(out, std::min(0.3, secs * 0.2));
    return out;
}

Samples bell(double hz, double secs, float brightness) {
    Samples out(toSamples(secs), 0.0f);
    static const double ratio[] = {1.0, 2.76, 5.40, 8.93, 2.0};
    static const double amp[] = {1.0, 0.45, 0.25, 0.12, 0.2};
    static const double decay[] = {1.0, 0.45, 0.25, 0.15, 0.6};
    // Ring time in seconds for the lowest partial: 1.6 at 523.25 Hz, half that two octaves higher.
    // The others take a fraction of it from the decay table.
    double t = std::clamp(1.6 * std::pow(523.25 / hz, 0.5), 0.3, 3.0);
    std::vector<Partial> ps;
    for (int k = 0; k < 5; ++k) {
        // Skips instead of stopping, since the ratios are not in rising order and the last one,
        // 2.0, may still fit.
        if (hz * ratio[k] > 18000) continue;
        double a = amp[k] * (k == 0 ? 1.0 : brightness);
        ps.emplace_back(hz * ratio[k], a, t * decay[k]);
    }
    addPartials(out, ps);
    normalize(out, 0.7f);
    fadeIn(out, 0.001);
    fadeOut(out, std::min(0.05, secs * 0.2));
    return out;
}

Samples sungVowel(double hz, double secs, double vibrato) {
    // Glottal harmonics shaped by the formants of an open "a".
    static const double F[3] = {800, 1200, 2800}, BW[3] = {110, 130, 200}, G[3] = {1.0, 0.55, 0.2};
    std::vector<double> amps;
    for (int k = 1; k * hz < 9000 && k <= 60; ++k) {
        double f = k * hz, shape = 0.05;
        // Each formant is a bell-shaped boost around F with height G and width BW. The base of
        // 0.05 keeps harmonics between them from vanishing.
        for (int i = 0; i < 3; ++i) shape += G[i] / (1 + std::pow((f - F[i]) / BW[i], 2));
        amps.push_back(shape / std::sqrt(double(k)));
    }
    WaveTable wt(amps);
    size_t n = toSamples(secs);
    Samples out(n);
    double ph = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        // Vibrato deepens over the first 0.3 s, so the note starts steady.
        double f = hz * (1 + vibrato * std::clamp(t / 0.3, 0.0, 1.0) * std::sin(kTwoPi * 5.5 * t));
        out[i] = wt.at(ph);
        ph += f / kRate;
        ph -= std::floor(ph);
    }
    normalize(out, 0.7f);
    envelopeAR(out, 0.04, std::min(0.1, secs * 0.25));
    return out;
}

// --- drums ------------------------------------------------------------------------------------

Samples kick(double decay) {
    // After 3.5 time constants about 3 percent is left, which the closing fade hides.
    Samples out = silence(decay * 3.5 + 0.05);
    double ph = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // Falls from 168 Hz to 48 Hz. With a moving frequency the phase must be summed step by
        // step; multiplying by t would bend the pitch wrongly.
        double f = 48 + 120 * expDecay(t, 0.035);
        out[i] = float(std::sin(kTwoPi * ph) * expDecay(t, decay));
        ph += f / kRate;
    }
    Samples clk = noise(0.004, 77);
    Biquad lp = Biquad::lowpass(3000);
    lp.apply(clk);
    mixIntoSample(out, clk, 0, 0.3f);
    normalize(out, 0.9f);
    fadeOut(out, 0.03);
    return out;
}

Samples snare(uint64_t seed, float brightness) {
    Samples out = silence(0.4);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        out[i] = float(0.5 * std::sin(kTwoPi * 185 * t) * expDecay(t, 0.05) +
                       0.3 * std::sin(kTwoPi * 330 * t) * expDecay(t, 0.03));
    }
    // Must be as long as the buffer above, because the loop below indexes both by the length of
    // the noise.
    Samples sn = noise(0.4, seed);
    Biquad hp = Biquad::highpass(1200), lp = Biquad::lowpass(9000);
    hp.apply(sn);
    lp.apply(sn);
    for (size_t i = 0; i < sn.size(); ++i)
        out[i] += sn[i] * 0.8f * brightness * float(expDecay(double(i) / kRate, 0.11));
    normalize(out, 0.85f);
    fadeOut(out, 0.03);
    return out;
}

Samples hihat(uint64_t seed, double decay) {
    double len = std::max(0.12, decay * 6);
    // The metallic part is the same for each seed; the seed varies the noise mixed into it.
    Samples out = metallic(len, 410);
    Samples n = noise(len, seed);
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] * 0.6f + n[i] * 0.4f;
    Biquad bp = Biquad::bandpass(10000, 0.8), hp = Biquad::highpass(7000);
    bp.apply(out);
    hp.apply(out);
    for (size_t i = 0; i < out.size(); ++i) out[i] *= float(expDecay(double(i) / kRate, decay));
    normalize(out, 0.6f);
    fadeOut(out, std::min(0.05, len * 0.2));
    return out;
}

Samples tom(double hz, uint64_t seed, double decay) {
    Samples out = silence(decay * 4 + 0.05);
    double ph = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // Starts at 1.45 times the final pitch: a 140 Hz tom opens at 203 Hz and drops.
        double f = hz * (1 + 0.45 * expDecay(t, 0.04));
        out[i] = float(std::sin(kTwoPi * ph) * expDecay(t, decay) +
                       0.3 * std::sin(kTwoPi * ph * 1.5) * expDecay(t, decay * 0.4));
        ph += f / kRate;
    }
    Samples n = noise(0.05, seed);
    Biquad lp = Biquad::lowpass(2500);
    lp.apply(n);
    for (size_t i = 0; i < n.size(); ++i) n[i] *= float(expDecay(double(i) / kRate, 0.01));
    mixIntoSample(out, n, 0, 0.4f);
    normalize(out, 0.85f);
    fadeOut(out, 0.03);
    return out;
}

Samples cymbal(uint64_t seed, double decay) {
    double len = decay * 4;
    Samples out = metallic(len, 330);
    Samples n = noise(len, seed);
    for (size_t i = 0; i < out.size(); ++i) out[i] = out[i] * 0.5f + n[i] * 0.5f;
    Biquad hp = Biquad::highpass(3500), pk = Biquad::peak(6000, 1.0, 6);
    hp.apply(out);
    pk.apply(out);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // The first factor rises from 0 within a few milliseconds, so no fade-in is needed; the
        // second is the long ring.
        out[i] *= float((1 - expDecay(t, 0.002)) * expDecay(t, decay));
    }
    normalize(out, 0.7f);
    fadeOut(out, std::min(0.3, len * 0.2));
    return out;
}

// --- effects ----------------------------------------------------------------------------------

Samples click(double hz, double secs) {
    Samples out = silence(secs);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        // The squared term in the phase makes the pitch fall steadily to 0.4 times its start: a
        // 1300 Hz click ends near 520 Hz.
        out[i] = float(std::sin(kTwoPi * hz * t * (1 - 0.3 * t / secs)) * expDecay(t, secs / 5));
    }
    normalize(out, 0.8f);
    fadeIn(out, 0.0005);
    fadeOut(out, secs * 0.2);
    return out;
}

Samples woodKnock(double hz, uint64_t seed) {
    Samples out = silence(0.25);
    std::vector<Partial> ps;
    // The ratios are not whole numbers and higher partials die sooner, which suggests struck wood
    // and not a pitched note.
    ps.emplace_back(hz, 1.0, 0.05);
    ps.emplace_back(hz * 2.57, 0.5, 0.03);
    ps.emplace_back(hz * 4.1, 0.3, 0.015);
    addPartials(out, ps);
    Samples n = noise(0.01, seed);
    Biquad bp = Biquad::bandpass(hz * 2, 1.0);
    bp.apply(n);
    for (size_t i = 0; i < n.size(); ++i) n[i] *= float(expDecay(double(i) / kRate, 0.002));
    mixIntoSample(out, n, 0, 1.5f);
    normalize(out, 0.8f);
    fadeOut(out, 0.03);
    return out;
}

Samples swish(double secs, uint64_t seed) {
    Samples in = noise(secs, seed), out(in.size());
    Biquad f;
    for (size_t i = 0; i < in.size(); ++i) {
        double u = double(i) / double(in.size());
        // New coefficients need trigonometry, so they are worked out every 64 samples. The centre
        // runs from 350 Hz to 2950 Hz halfway and back.
        if (i % 64 == 0) {
            // Re-tune the band as the cloth sweeps across: low, bright in the middle, low again.
            f.retune(Biquad::bandpass(350 + 2600 * std::sin(kPi * u), 1.2));
        }
        // The squared sine is 0 at the start and nearly 0 at the end, so the sweep needs no
        // separate fades.
        double env = std::pow(std::sin(kPi * u), 2.0);
        out[i] = f.process(in[i]) * float(env);
    }
    normalize(out, 0.7f);
    return out;
}

Samples beep(double hz, double secs) {
    Samples out = silence(secs);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / kRate;
        out[i] = float(std::sin(kTwoPi * hz * t) + 0.2 * std::sin(kTwoPi * 2 * hz * t));
    }
    normalize(out, 0.7f);
    envelopeAR(out, 0.005, 0.03);
    return out;
}

Samples buzzer(double secs) {
    Samples out = silence(secs);
    double p1 = 0, p2 = 0;
    for (auto& s : out) {
        s = float((p1 < 0.5 ? 0.5 : -0.5) + (p2 < 0.5 ? 0.5 : -0.5));
        // The two square waves lie about a semitone apart, and their 6.5 Hz difference gives the
        // rough beating.
        p1 += 110.0 / kRate;
        p2 += 116.5 / kRate;
        p1 -= std::floor(p1);
        p2 -= std::floor(p2);
    }
    Biquad lp = Biquad::lowpass(2200);
    lp.apply(out);
    normalize(out, 0.6f);
    envelopeAR(out, 0.01, 0.05);
    return out;
}

Samples applause(double secs, uint64_t seed) {
    Samples out = silence(secs);
    Rng r(seed);
    int claps = int(secs * 70);
    for (int c = 0; c < claps; ++c) {
        // Denser in the middle: claps start with a few people and fade out.
        double u;
        // Draws positions until one is accepted. The chance is 0.1 at the edges and 1 in the
        // middle, so the loop ends quickly and claps gather there.
        do {
            u = r.uniform();
        } while (r.uniform() > std::sin(kPi * u) * 0.9 + 0.1);
        double at = u * (secs - 0.05);
        // Position, noise seed, band and level are drawn from one generator, so changing the order
        // or number of draws changes the whole result.
        Samples clap = noise(0.03, r.next());
        Biquad bp = Biquad::bandpass(900 + 1600 * r.uniform(), 1.2);
        bp.apply(clap);
        for (size_t i = 0; i < clap.size(); ++i)
            clap[i] *= float(expDecay(double(i) / kRate, 0.006));
        mixInto(out, clap, at, float(0.4 + 0.6 * r.uniform()));
    }
    trimOrPad(out, toSamples(secs));
    normalize(out, 0.7f);
    fadeIn(out, 0.2);
    fadeOut(out, 0.6);
    return out;
}

Samples whistle(double secs, uint64_t seed) {
    // A steam whistle: three pipes in a chord, breathy, in two blasts.
    Samples out = silence(secs);
    const double pipes[3] = {370.0, 440.0, 554.4};
    // For 1.4 s the first blast lasts 0.35 s and the second runs from 0.45 s to the end. The cap
    // of 0.3 keeps the first blast short in brief whistles.
    const double blast1 = std::min(0.35, secs * 0.3), gap = 0.1;
    for (int p = 0; p < 3; ++p) {
        double ph = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = double(i) / kRate;
            // Time since the current blast began, so that both blasts slide up from 0.97 of their
            // pitch. During the gap the value does not matter, as the envelope is 0.
            double local = t < blast1 + gap ? t : t - blast1 - gap;
            double f = pipes[p] * (0.97 + 0.03 * (1 - expDecay(local, 0.06))) *
                       (1 + 0.003 * std::sin(kTwoPi * 6 * t + p));
            out[i] += float(std::sin(kTwoPi * ph) / 3.0);
            ph += f / kRate;
            ph -= std::floor(ph);
        }
    }
    Samples air = noise(secs, seed);
    Biquad bp = Biquad::bandpass(1400, 0.7);
    bp.apply(air);
    for (size_t i = 0; i < out.size(); ++i) out[i] += air[i] * 0.25f;
    size_t b1 = toSamples(blast1), g = toSamples(gap);
    for (size_t i = 0; i < out.size(); ++i) {
        float env;
        // Testing the first blast before the others keeps the unsigned subtractions below from
        // going under zero.
        if (i < b1)
            env = rampUp(i, toSamples(0.03)) * rampUp(b1 - 1 - i, toSamples(0.04));
        else if (i < b1 + g)
            env = 0;
        else
            env = rampUp(i - b1 - g, toSamples(0.04)) * rampUp(out.size() - 1 - i, toSamples(0.15));
        out[i] *= env;
    }
    normalize(out, 0.75f);
    return out;
}

Samples resample(const std::vector<float>& in, int fromRate) {
    if (in.empty() || fromRate <= 0) return {};
    if (fromRate == kRate) return in;
    size_t n = size_t(double(in.size()) * kRate / fromRate);
    Samples out(n);
    double step = double(fromRate) / kRate;
    for (size_t i = 0; i < n; ++i) {
        // Position in the source. At half of kRate the step is 0.5, so output 3 reads 1.5, the
        // mean of inputs 1 and 2.
        double p = double(i) * step;
        size_t k = size_t(p);
        float f = float(p - double(k));
        // Both indexes are held to the last sample, so the end repeats it instead of reading past
        // the input.
        float a = in[std::min(k, in.size() - 1)], b = in[std::min(k + 1, in.size() - 1)];
        out[i] = a + (b - a) * f;
    }
    // Two passes of the same low-pass give a steeper slope than one.
    if (fromRate < kRate) {
        // Linear interpolation leaves images above the source's band; take them out.
        Biquad lp1 = Biquad::lowpass(fromRate * 0.45), lp2 = Biquad::lowpass(fromRate * 0.45);
        lp1.apply(out);
        lp2.apply(out);
    }
    return out;
}

}  // namespace assetgen::audio
