#include "engine/time/GameTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mt {

double seconds(float f) {
    if (!std::isfinite(f)) return static_cast<double>(f);
    // The shortest text that reads back as the same float is the literal it came from.
    char buf[32];
#ifdef __EMSCRIPTEN__
    // Its library has no floating-point to_chars: the fewest digits that read back as `f`.
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(f));
        if (std::strtof(buf, nullptr) == f) break;
    }
    return std::strtod(buf, nullptr);
#else
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = static_cast<double>(f);
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return d;
#endif
}

}  // namespace mt
