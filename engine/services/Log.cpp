/*
 * Turns printf-style arguments into a string and hands it to the sink, or to stderr when no sink
 * is set. Formatting happens before the lock is taken, so only the output itself is serialised.
 */
#include "engine/services/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace mt {

namespace {
std::string vformat(const char* fmt, va_list ap) {
    // The measuring pass uses up its argument list, so it works on a copy and leaves ap for the
    // real pass.
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    // Covers both an encoding error (negative) and an empty result.
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::vsnprintf(buf.data(), buf.size(), fmt, ap);
    return std::string(buf.data(), static_cast<size_t>(n));
}
// The loader thread logs too; one lock keeps lines whole.
std::mutex& logMutex() {
    static std::mutex m;
    return m;
}
}  // namespace

std::string formatString(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    return s;
}

void Log::write(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string s = vformat(fmt, ap);
    va_end(ap);
    line(s);
}

void Log::line(const std::string& text) {
    std::lock_guard<std::mutex> lock(logMutex());
    if (sink_) {
        sink_(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

}  // namespace mt
