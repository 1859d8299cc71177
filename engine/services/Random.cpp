#include "engine/services/Random.h"

namespace mt {

int Random::next() {
    // splitmix64: good spread from any seed, cheap, reproducible across platforms.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<int>(z >> 33);
}

}  // namespace mt
