#pragma once
// Platform log. Formats are fixed in code; text from files or assets is only ever an argument.
// Owns: its sink. Threads: any; each line reaches the sink whole, under one lock, so a sink must
// not write to the log itself.
#include <functional>
#include <string>

namespace mt {

class Log {
public:
    using Sink = std::function<void(const std::string& line)>;
    explicit Log(Sink sink = {}) : sink_(std::move(sink)) {}
    void setSink(Sink sink) { sink_ = std::move(sink); }
    void write(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    // The already formatted line; used by code that built its line with the formatter above.
    void line(const std::string& text);

private:
    Sink sink_;
};

// Formats like printf into a std::string of any length.
std::string formatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mt
