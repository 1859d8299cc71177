#include "engine/core/Check.h"

#include <cstdio>
#include <string_view>

#include "engine/Engine.h"

namespace mt::detail {

void failedCondition(const char* file, int line, const char* condition) {
    // From the source root on, so the line reads the same on every machine (and traces repeat).
    std::string_view path(file);
    if (auto at = path.rfind("/engine/"); at != std::string_view::npos) path.remove_prefix(at + 1);
    const int len = static_cast<int>(path.size());
    if (Engine* e = Engine::current()) {
        e->log().write("%.*s:%d: misuse: %s", len, path.data(), line, condition);
    } else {
        std::fprintf(stderr, "%.*s:%d: misuse: %s\n", len, path.data(), line, condition);
    }
}

}  // namespace mt::detail
