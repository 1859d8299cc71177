#pragma once
// Where the engine reports what the game asked of the platform (headless runs write it as JSON
// Lines). Fields keep their insertion order so traces compare byte for byte.
// Only the declarations: most code that reaches the engine never builds trace fields.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace mt {

using TraceFields = nlohmann::ordered_json;

class TraceSink {
  public:
    virtual ~TraceSink() = default;
    virtual void event(const std::string& ev, TraceFields fields) = 0;
};

class Engine;
// Sends the engine's log lines, missing assets and host calls to `sink` as trace events.
void routeToTrace(Engine& e, TraceSink& sink);

}  // namespace mt
