// Store files from arbitrary bytes: either values or a fault, never a crash; a file that reads
// writes back to one that reads the same values.
#include <cstddef>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/services/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::map<std::string, int> values;
    std::string fault;
    nlohmann::json doc;
    bool ok = mt::Store::parse(std::string(reinterpret_cast<const char*>(data), size), values,
                               fault, nullptr, &doc);
    if (ok != fault.empty()) __builtin_trap();
    if (ok) {
        std::map<std::string, int> again;
        std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!mt::Store::parse(text, again, fault) || again != values) __builtin_trap();
    }
    return 0;
}
