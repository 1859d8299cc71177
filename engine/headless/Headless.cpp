/*
 * Runs the engine without a screen, advancing the director in fixed steps and turning what happens
 * into trace lines. The constructor wires sound, store and trace to one engine; launch() then
 * records the application that background() and foreground() forward to. The touch helpers only
 * queue, so frames have to run before the game sees a touch. Trace lines pass through event(),
 * which writes at once on the constructing thread and parks those of other threads for
 * flushOffThread().
 */
#include "engine/headless/Headless.h"

#include <cstdio>

#include "engine/headless/RecordingSoundPlayer.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"

namespace mt {

HeadlessRuntime::HeadlessRuntime(HeadlessOptions o)
    : opts_(std::move(o)), mainThread_(std::this_thread::get_id()) {
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    e.setWorkerJoinedHook([this] { flushOffThread(); });
    routeToTrace(e, *this);
    e.assets().setRoot(opts_.assets);
    // MIDI velocities reach the effects their notes start, as on the desktop.
    e.setSound(
        std::make_unique<KeyGainSoundPlayer>(std::make_unique<RecordingSoundPlayer>(e), e.keys()));
    e.setStore(std::make_unique<Store>(opts_.store, &e.log()));
    e.store().setObserver([this](const char* op, const std::string& key, int value) {
        TraceFields f;
        f["op"] = op;
        // An op whose name starts with 'f' is traced by name alone, without key and value.
        if (*op != 'f') {
            f["key"] = key;
            f["value"] = value;
        }
        event("store", std::move(f));
    });
    e.random().seed(opts_.seed);
    e.director().setFrameSize(opts_.frameSize);
    if (opts_.hostAnswers)
        e.bridge().setFallback([](const std::vector<std::string>&) { return HostResult{true}; });
}

HeadlessRuntime::~HeadlessRuntime() {
    // Scenes are released while the trace still listens, then the engine goes.
    engine_->director().end();
    flushOffThread();
    // Reset by hand because members die in reverse order: the mutex and lines_ would be gone
    // before engine_, while the engine's destruction may still trace. event() then finds engine_
    // null and passes zeros instead.
    engine_.reset();
}

double HeadlessRuntime::time() const {
    return engine_->director().time();
}

void HeadlessRuntime::flushOffThread() {
    std::vector<std::pair<std::string, TraceFields>> lines;
    {
        std::lock_guard<std::mutex> lock(traceMutex_);
        // Swapping under the lock and writing after it is released matters, since event() takes
        // the same non-recursive mutex.
        lines.swap(offThread_);
    }
    for (auto& [ev, f] : lines) event(ev, std::move(f));
}

void HeadlessRuntime::event(const std::string& ev, TraceFields fields) {
    if (std::this_thread::get_id() != mainThread_) {
        std::lock_guard<std::mutex> lock(traceMutex_);
        offThread_.emplace_back(ev, std::move(fields));
        return;
    }
    // The engine is read when the line is written, so a parked line carries the engine's state at
    // the flush, not at the worker's call.
    std::string line = engine_ ? traceLine(*engine_, ev, fields) : traceLine(0, 0, ev, fields);
    std::lock_guard<std::mutex> lock(traceMutex_);
    if (opts_.trace) *opts_.trace << line << '\n';
    if (opts_.keepLines) lines_.push_back(std::move(line));
}

std::vector<TraceFields> HeadlessRuntime::events(const std::string& ev) const {
    std::vector<TraceFields> out;
    for (const std::string& l : lines_) {
        TraceFields j = TraceFields::parse(l, nullptr, false);
        if (!j.is_discarded() && j.value("ev", "") == ev) out.push_back(std::move(j));
    }
    return out;
}

bool HeadlessRuntime::launch(Application& app) {
    app_ = &app;
    (void)app.surfaceAttributes();
    return app.applicationDidFinishLaunching();
}

void HeadlessRuntime::runFrames(int n) {
    Director& d = engine_->director();
    for (int i = 0; i < n; ++i) {
        // Tested before each frame, so a frame that stops the loop also ends this run, and touches
        // still queued stay queued.
        if (!d.isAnimating()) return;
        d.frame(1.0 / 60.0);
        if (afterFrame_) afterFrame_();
    }
}

void HeadlessRuntime::background() {
    TraceFields f;
    f["op"] = "background";
    event("app", std::move(f));
    if (app_) app_->applicationDidEnterBackground();
}

void HeadlessRuntime::foreground() {
    TraceFields f;
    f["op"] = "foreground";
    event("app", std::move(f));
    if (app_) app_->applicationWillEnterForeground();
}

void HeadlessRuntime::down(int id, Vec2 p) {
    engine_->touches().queue(TouchPhase::Began, id, p);
}
void HeadlessRuntime::move(int id, Vec2 p) {
    engine_->touches().queue(TouchPhase::Moved, id, p);
}
void HeadlessRuntime::up(int id, Vec2 p) {
    engine_->touches().queue(TouchPhase::Ended, id, p);
}

void HeadlessRuntime::tap(Vec2 p) {
    down(0, p);
    runFrames(1);
    up(0, p);
    runFrames(1);
}

Node* HeadlessRuntime::find(const std::string& path) {
    Scene* s = engine_->director().getRunningScene();
    return s ? findNodePath(s, path) : nullptr;
}

bool HeadlessRuntime::tapNode(const std::string& path) {
    Node* n = find(path);
    if (!n) return false;
    tap(n->getWorldBox().center());
    return true;
}

// Returns 2 when the text does not parse, with no command run and nothing traced; 1 when a command
// fails midway, which also traces an "error" event; 0 otherwise.
int HeadlessRuntime::run(const std::string& scriptText, std::string& error) {
    Script s;
    if (!parseScript(scriptText, s, error)) return 2;
    if (!runScript(s, *this, error)) {
        TraceFields f;
        f["text"] = error;
        event("error", std::move(f));
        return 1;
    }
    return 0;
}

}  // namespace mt
