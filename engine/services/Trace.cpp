/*
 * Formats trace events as JSON lines and installs the engine callbacks that produce them. Each
 * callback packs its arguments into fields and hands them to the sink; formatting is a separate
 * step.
 */
#include "engine/services/Trace.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/scene/Director.h"

namespace mt {

std::string traceLine(double t, uint64_t frame, const std::string& ev, const TraceFields& fields) {
    char head[96];
    // Formatted by hand to keep three decimals: 1.5 gives 1.500.
    std::snprintf(head, sizeof head, "{\"t\":%.3f,\"frame\":%llu,\"ev\":", t,
                  static_cast<unsigned long long>(frame));
    std::string line = head;
    line += nlohmann::json(ev).dump();
    // Invalid UTF-8 in a field is replaced; dump's default would throw.
    std::string rest = fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The fields' own closing brace ends the line: {"a":1} adds ,"a":1} while an empty {} needs
    // just the brace.
    if (rest.size() > 2) {
        line += ",";
        line.append(rest, 1, std::string::npos);
    } else {
        line += "}";
    }
    return line;
}

std::string traceLine(Engine& e, const std::string& ev, const TraceFields& fields) {
    return traceLine(e.director().time(), e.director().frameCount(), ev, fields);
}

// The callbacks hold `sink` by reference, so it must outlive their use.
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
