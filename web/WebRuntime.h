#pragma once
// The browser runtime: frames from the page's animation frames, touches with their ids and the
// mouse as finger 0, WebGL drawing, WebAudio sound, the results in the page's storage, background
// and foreground from the page's visibility, and the trace handed to the page.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/services/Trace.h"

namespace mt::web {

class WebRenderer;

struct Options {
    std::string assets = "/pack";             // the pack's index, laid out by the page
    std::string store = "/store/store.json";  // mirrored into the page's storage
    uint32_t seed = 0;                        // 0: from the clock
    // Frames of exactly 1/60 s, as many as the page's clock allows (at most 0.1 s a frame).
    bool fixedStep = false;
    // Frames only when asked for (runFrames; tests), of exactly 1/60 s; the page still draws.
    bool manual = false;
    double stopAt = -1;  // game time at which frames stop (tests)
};

// Time per scene, in milliseconds of the page's clock: the engine's frame and the drawing.
struct FrameStats {
    long frames = 0, draws = 0;
    double frameTotal = 0, frameWorst = 0, drawTotal = 0, drawWorst = 0;
};

class WebRuntime : public TraceSink {
  public:
    explicit WebRuntime(const Options& o);
    ~WebRuntime() override;
    WebRuntime(const WebRuntime&) = delete;
    WebRuntime& operator=(const WebRuntime&) = delete;

    Engine& engine() { return *engine_; }
    bool launch(Application& app);
    // Starts the animation-frame loop and the input and visibility listeners.
    void start();
    // One animation frame at the page's time `nowMs`.
    void animationFrame(double nowMs);
    // n frames of exactly 1/60 s (none while the frame loop is stopped), then a drawing.
    void runFrames(int n);
    void background();
    void foreground();
    void resize(int pixelW, int pixelH);
    // Touch input in CSS pixels of the canvas; `id` is the browser's identifier (-1: the mouse).
    void touch(int phase, long id, double cssX, double cssY, double cssW, double cssH);

    void event(const std::string& ev, TraceFields fields) override;
    const std::map<std::string, FrameStats>& frameStats() const { return stats_; }

  private:
    void step(double dt);
    void draw();

    Options opts_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<WebRenderer> renderer_;
    Application* app_ = nullptr;
    bool background_ = false;
    double lastFrame_ = 0, owed_ = 0;
    std::map<long, int> fingers_;  // browser identifier -> touch id (1 up; 0 is the mouse)
    bool mouseDown_ = false;
    std::string scene_;
    std::map<std::string, FrameStats> stats_;
};

// The runtime of the page, for the exported entry points.
WebRuntime* current();

}  // namespace mt::web
