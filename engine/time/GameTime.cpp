#include "engine/time/GameTime.h"

#include <charconv>
#include <cmath>

namespace mt {

double seconds(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    // The shortest text that reads back as the same float is the literal it came from.
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = static_cast<double>(f);
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return d;
}

}  // namespace mt
