#pragma once
// Where the engine reports what the game asked of the platform (headless runs write it as JSON
// Lines). Fields keep their insertion order so traces compare byte for byte.
// Only the declarations: most code that reaches the engine never builds trace fields.
// Owns: nothing; a sink belongs to the runtime. Threads: main thread only (a worker's lines are
// queued and land at its join, see Worker.h).
#include <cstdint>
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
// One trace line: {"t":SECONDS,"frame":N,"ev":EV, ...fields}, with the time to 3 decimals.
std::string traceLine(double t, uint64_t frame, const std::string& ev, const TraceFields& fields);
// The same, stamped with the engine's game time and frame.
std::string traceLine(Engine& e, const std::string& ev, const TraceFields& fields);
// Sends the engine's log lines, missing assets and host calls to `sink` as trace events.
void routeToTrace(Engine& e, TraceSink& sink);

}  // namespace mt
