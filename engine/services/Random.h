#pragma once
// The platform `rand` contract: integers from 0 to 2^31 - 1, seedable, deterministic per seed.
// Owns: its state only. Threads: main thread only (not locked; a worker draws no numbers).
#include <cstdint>

namespace mt {

class Random {
public:
    static constexpr int kMax = 2147483647;
    explicit Random(uint32_t seed = 1) { seed_(seed); }
    void seed(uint32_t s) { seed_(s); }
    int next();
    // next() * 4.656613e-10, the fraction the game uses.
    float fraction() { return static_cast<float>(next()) * 4.656613e-10f; }

private:
    void seed_(uint32_t s) { state_ = s ? s : 0x9E3779B9u; }
    uint64_t state_ = 1;
};

}  // namespace mt
