#pragma once
// Runs the scene stack and the frame. See docs/architecture.md, "Time" and "Scenes".
//
// Owns: the scene stack, the pending scene change and, while a transition runs, the outgoing
//   scene. A change asked for during a frame (from any callback) applies at the start of the next
//   frame, or, when the runtime has set a scene gate, at the start of the first frame the gate lets
//   it; the caller's scene stays whole until then; a second change meanwhile is dropped.
// Callbacks: frame() is called by the runtime only, never from inside a callback. A null scene is
//   refused with one log line.
// Threads: main thread; time() and frameCount() may be read from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"

namespace mt {

class Engine;

struct Transition {
    enum class Kind { None, Fade, MoveInBottom };
    Kind kind = Kind::None;
    float duration = 0;
    static Transition none() { return {}; }
    static Transition fade(float seconds) { return {Kind::Fade, seconds}; }
    static Transition moveInBottom(float seconds) { return {Kind::MoveInBottom, seconds}; }
};
const char* transitionName(Transition::Kind k);

enum class ResolutionPolicy { ExactFit };

class Director {
  public:
    explicit Director(Engine& e);
    ~Director();

    // --- view -----------------------------------------------------------------------------
    void setDesignResolutionSize(float w, float h, ResolutionPolicy p);
    Size getWinSize() const { return design_; }
    // With exact fit the whole canvas is visible.
    Size getVisibleSize() const { return design_; }
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    // Device frame in pixels.
    Size getFrameSize() const { return frame_; }
    void setFrameSize(Size s) { frame_ = s; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void setDisplayStats(bool on) { stats_ = on; }
    bool isDisplayStats() const { return stats_; }
    // Background / foreground: no frames run while stopped.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // --- scenes ---------------------------------------------------------------------------
    // One change per frame: the first one asked wins and is applied at the start of the next
    // frame; a second one asked before then is dropped with a log line. From the moment a change
    // is asked until it is applied, touches go nowhere (TouchDispatcher::holdUntilSceneChange), so
    // a child's other fingers cannot start a second flow from the leaving scene.
    void runWithScene(const RefPtr<Scene>& s);
    void replaceScene(const RefPtr<Scene>& s, Transition t = {});
    void pushScene(const RefPtr<Scene>& s, Transition t = {});
    void popScene();
    // Releases the whole stack and runs `s` alone: one change, for tools that jump between scenes.
    void resetToScene(const RefPtr<Scene>& s);
    bool hasPendingChange() const { return !pending_.empty(); }
    // The scene the pending change will show (for a pop, the one below the top); null when none.
    Scene* pendingScene() const;
    // Scene changes applied since the engine started (each push, pop, replace, run, reset).
    uint64_t appliedChanges() const { return applied_; }
    Scene* getRunningScene() const;
    // The device's back key: the running scene's back action runs in the next frame, after the
    // touches, unless a transition runs or a scene change is already asked for.
    void requestBack() { backRequested_ = true; }
    size_t sceneStackSize() const { return stack_.size(); }
    // Scene i of the stack, 0 at the bottom; null past the top.
    Scene* sceneAt(size_t i) const { return i < stack_.size() ? stack_[i].get() : nullptr; }
    // Called with the scene each accepted change will show (pendingScene()), at once (its set-up
    // has run, it has not entered yet): a runtime starts loading what the scene will draw.
    void setSceneRequestObserver(std::function<void(Scene*)> fn) { onRequest_ = std::move(fn); }
    // Opt-in: asked at the start of each frame while a change waits, with pendingScene(); false
    // keeps the change waiting and the frame runs on with the leaving scene (its actions, timers
    // and drawing), touches still going nowhere and a second change still dropped. A runtime
    // holds a change until the scene's pictures are in, so it does not open with a stall. Unset
    // (headless, tests), a change applies at the start of the next frame.
    void setSceneGate(std::function<bool(Scene*)> fn) { gate_ = std::move(fn); }
    // Frames a change waited at the gate before it applied (the last change; 0 without a gate).
    uint64_t lastChangeWaitFrames() const { return lastWait_; }

    // Transition state for drawing: while one runs, `outgoing` is drawn under `incoming`.
    struct TransitionState {
        bool active = false;
        Transition::Kind kind = Transition::Kind::None;
        float progress = 0;  // 0..1
        Scene* outgoing = nullptr;
        Scene* incoming = nullptr;
    };
    TransitionState transitionState() const;
    bool inTransition() const { return trans_.active; }

    // --- the frame ------------------------------------------------------------------------
    // One frame: pending scene change, touches, actions and timelines, updates, timers. Game time
    // is the double sum of the frames' dt (the headless runtime passes exactly 1/60).
    void frame(double dt);
    // Readable from any thread (the loader thread's log lines carry them).
    double time() const { return time_.load(std::memory_order_relaxed); }
    uint64_t frameCount() const { return frames_.load(std::memory_order_relaxed); }
    // Releases every scene (engine shutdown).
    void end();

  private:
    enum class Op { Run, Replace, Push, Pop, Reset };
    struct Pending {
        Op op;
        RefPtr<Scene> scene;
        Transition t;
    };
    void ask(Pending p);
    void apply(Pending& p);
    void trace(const char* op, Scene* s, Transition t);
    void finishTransition();
    void runBack();

    Engine& engine_;
    Size design_{1350, 768};
    Size frame_{1920, 1080};
    double interval_ = 1.0 / 60;
    bool stats_ = false;
    bool animating_ = true;
    bool backRequested_ = false;
    std::vector<RefPtr<Scene>> stack_;
    std::vector<Pending> pending_;
    struct Active {
        bool active = false;
        Transition t;
        double elapsed = 0;
        RefPtr<Scene> outgoing;  // kept until the transition ends
        bool releaseOutgoing = false;
    } trans_;
    uint64_t applied_ = 0;
    std::function<void(Scene*)> onRequest_;
    std::function<bool(Scene*)> gate_;
    uint64_t waited_ = 0, lastWait_ = 0;
    std::atomic<double> time_{0};
    std::atomic<uint64_t> frames_{0};
};

}  // namespace mt
