// Store files from arbitrary bytes: either values or a fault, never a crash.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "engine/services/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, int> values;
    std::string fault;
    bool ok =
        mt::Store::parse(std::string(reinterpret_cast<const char*>(data), size), values, fault);
    if (ok != fault.empty()) __builtin_trap();
    return 0;
}
