/*
 * Routes a host call to the handler stored under the exact triple of class, method and signature,
 * or to the fallback. callStatic folds "not found" and "found but failed" into one empty result,
 * so callers need a single check.
 */
#include "engine/services/HostBridge.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace mt {

void HostBridge::registerMethod(const std::string& cls, const std::string& method,
                                const std::string& sig, Handler handler) {
    handlers_[{cls, method, sig}] = std::move(handler);
}

std::optional<HostResult> HostBridge::callStatic(const std::string& cls, const std::string& method,
                                                 const std::string& sig,
                                                 const std::vector<std::string>& args) {
    auto it = handlers_.find({cls, method, sig});
    bool found = it != handlers_.end() || fallback_;
    // The observer runs before the handler and also for failed lookups; its found flag is true
    // when only the fallback answers.
    if (observer_) observer_(cls, method, sig, args, found);
    if (!found) {
        if (Engine* e = Engine::current())
            e->log().write("host method %s.%s%s not found", cls.c_str(), method.c_str(),
                           sig.c_str());
        return std::nullopt;
    }
    HostResult r = it != handlers_.end() ? it->second(args) : fallback_(args);
    // A handler's failure is logged apart from a missing method, though the caller sees no
    // difference.
    if (r.failed) {
        if (Engine* e = Engine::current())
            e->log().write("host method %s.%s%s failed", cls.c_str(), method.c_str(), sig.c_str());
        return std::nullopt;
    }
    return r;
}

}  // namespace mt
