#include "engine/services/Trace.h"

#include <nlohmann/json.hpp>

#include "engine/Engine.h"

namespace mt {

void routeToTrace(Engine& e, TraceSink& sink) {
    e.setTrace(&sink);
    e.log().setSink([&sink](const std::string& line) {
        TraceFields f;
        f["text"] = line;
        sink.event("log", std::move(f));
    });
    e.assets().setMissingObserver([&sink](const std::string& path, const std::string& kind) {
        TraceFields f;
        f["path"] = path;
        f["kind"] = kind;
        sink.event("missing", std::move(f));
    });
    e.bridge().setObserver([&sink](const std::string& cls, const std::string& method,
                                   const std::string& sig, const std::vector<std::string>& args,
                                   bool found) {
        TraceFields f;
        f["class"] = cls;
        f["method"] = method;
        f["signature"] = sig;
        f["args"] = args;
        f["found"] = found;
        sink.event("bridge", std::move(f));
    });
}

}  // namespace mt
