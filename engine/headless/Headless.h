#pragma once
// The headless runtime: fixed 1/60 s frames, scripted input and a JSON Lines trace of everything
// the game asks of the platform. Same script and seed give the same trace, byte for byte.
//
// Owns: the engine it runs, the recording sound player and the trace lines.
// Threads: main thread; trace lines from a worker wait until it is joined.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/headless/Script.h"

namespace mt {

struct HeadlessOptions {
    std::string assets;  // asset folder
    std::string store;   // store file; empty keeps results in memory
    uint32_t seed = 1;
    Size frameSize{1920, 1080};     // device pixels
    bool hostAnswers = true;        // every host lookup succeeds (or none does)
    std::ostream* trace = nullptr;  // where trace lines go, besides lines()
    bool keepLines = true;          // keep trace lines in memory for tests
};

class HeadlessRuntime : public ScriptHost, public TraceSink {
  public:
    explicit HeadlessRuntime(HeadlessOptions o = {});
    ~HeadlessRuntime() override;

    Engine& engine() { return *engine_; }
    Engine& scriptEngine() override { return *engine_; }
    // Calls the application's surface and launch calls (the app must outlive the runtime's use).
    bool launch(Application& app);
    // Frames of exactly 1/60 s; none while the frame loop is stopped.
    void runFrames(int n) override;
    // Called after every frame (random play checks its invariants there); empty to remove.
    void setAfterFrame(std::function<void()> f) { afterFrame_ = std::move(f); }
    void advance(double seconds) { runFrames(static_cast<int>(seconds * 60.0 + 0.5)); }
    void background() override;
    void foreground() override;
    bool screenshot(const std::string&) override { return false; }

    // Input helpers for tests: events are delivered at the next frame.
    void down(int id, Vec2 p);
    void move(int id, Vec2 p);
    void up(int id, Vec2 p);
    void tap(Vec2 p);
    // Taps the centre of a node found by path; false when there is none.
    bool tapNode(const std::string& path);
    Node* find(const std::string& path);

    // Parses and runs a script; returns the exit code of docs/scripting.md.
    int run(const std::string& scriptText, std::string& error);

    // The trace so far.
    const std::vector<std::string>& lines() const { return lines_; }
    // Trace events of one kind, parsed.
    std::vector<TraceFields> events(const std::string& ev) const;
    void clearTrace() { lines_.clear(); }
    void event(const std::string& ev, TraceFields fields) override;
    double time() const;
    Application* app() { return app_; }

  private:
    HeadlessOptions opts_;
    std::unique_ptr<Engine> engine_;
    Application* app_ = nullptr;
    std::vector<std::string> lines_;
    std::function<void()> afterFrame_;
    std::mutex traceMutex_;  // the loader thread's preloads and logs reach the trace too
    // Lines from other threads wait here until their worker is joined, so the trace does not depend
    // on how the threads were scheduled.
    void flushOffThread();
    std::thread::id mainThread_;
    std::vector<std::pair<std::string, TraceFields>> offThread_;
};

}  // namespace mt
