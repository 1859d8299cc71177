// Scripts from arbitrary bytes: parsed or rejected with a message naming the line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/headless/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mt::Script s;
    std::string error;
    bool ok = mt::parseScript(std::string(reinterpret_cast<const char*>(data), size), s, error);
    if (!ok && error.find("script line ") != 0) __builtin_trap();
    return 0;
}
