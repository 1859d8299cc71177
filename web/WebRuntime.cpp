/*
 * Connects the engine to the browser's callbacks and keeps game time in step with the page's
 * clock. The constructor gives the engine its trace, store, seed and sound; launch must follow, as
 * it sizes the canvas and starts the application, and start then registers the listeners and the
 * frame loop. From there each animation frame turns elapsed time into engine steps and one
 * drawing, while input callbacks queue touches for the engine. Trace events pass through event,
 * which also notes the scene that step and draw book their times to.
 */
#include "web/WebRuntime.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "web/WebJs.h"
#include "web/WebRenderer.h"
#include "web/WebSoundPlayer.h"

namespace mt::web {

namespace {
constexpr Size kDesign{1350, 768};
// A longer gap between two frames counts as this much, so a stall of 2 s moves the game by 0.1 s,
// or six fixed steps.
constexpr double kMaxFrameTime = 0.1;
constexpr const char* kCanvas = "#canvas";
WebRuntime* g_runtime = nullptr;

// Each rename of the file system (a save's last step, a broken file moved aside) is made in the
// page's storage first, so the results outlive the page with the same contents and the same steps;
// when the storage refuses, the rename is not made and the save reports the failure.
class WebStoreIo : public StoreIo {
  public:
    bool rename(const std::string& from, const std::string& to) override {
        return mt_js_store_mirror(from.c_str(), to.c_str()) && StoreIo::rename(from, to);
    }
    // An existing target is refused before the page's storage is touched. Otherwise the call goes
    // through rename above, so this kind of rename is mirrored too.
    bool renameNoReplace(const std::string& from, const std::string& to) override {
        if (::access(to.c_str(), F_OK) == 0) {
            errno = EEXIST;
            return false;
        }
        return rename(from, to);
    }
};

EM_BOOL onAnimationFrame(double time, void*) {
    if (g_runtime) g_runtime->animationFrame(time);
    // True keeps the loop running, even while the director is stopped and nothing is drawn.
    return EM_TRUE;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* rt = static_cast<WebRuntime*>(user);
    // These numbers index kPhases in WebRuntime::touch: began, moved, ended, cancelled.
    int phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? 0
                : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? 1
                : type == EMSCRIPTEN_EVENT_TOUCHEND  ? 2
                                                     : 3;
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The event lists the fingers that did not change as well; passing those on would repeat
        // this phase for them.
        if (t.isChanged) rt->touch(phase, t.identifier, t.targetX, t.targetY, w, h);
    }
    // No pretend mouse events after the touches, no scrolling or zooming of the page.
    return EM_TRUE;
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* rt = static_cast<WebRuntime*>(user);
    // Only the main button plays. A move is let through whatever its button field says, and touch
    // drops it unless the button is held.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    int phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? 0 : type == EMSCRIPTEN_EVENT_MOUSEMOVE ? 1 : 2;
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    // The canvas covers the page from its top-left corner.
    rt->touch(phase, -1, e->clientX, e->clientY, w, h);
    return phase == 1 ? EM_FALSE : EM_TRUE;
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* rt = static_cast<WebRuntime*>(user);
    if (e->hidden)
        rt->background();
    else
        rt->foreground();
    return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void* user) {
    auto* rt = static_cast<WebRuntime*>(user);
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    // The canvas gets real pixels, up to twice its CSS size: 800 CSS pixels at a ratio of 3 become
    // 1600. The floor of 16 below keeps a collapsed canvas from giving the director an empty
    // frame.
    double ratio = std::min(emscripten_get_device_pixel_ratio(), 2.0);
    int pw = std::max(16, static_cast<int>(std::lround(w * ratio)));
    int ph = std::max(16, static_cast<int>(std::lround(h * ratio)));
    emscripten_set_canvas_element_size(kCanvas, pw, ph);
    rt->resize(pw, ph);
    return EM_FALSE;
}
}  // namespace

WebRuntime* current() {
    return g_runtime;
}

WebRuntime::WebRuntime(const Options& o) : opts_(o) {
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    routeToTrace(e, *this);
    e.assets().setRoot(o.assets);
    e.setStore(std::make_unique<Store>(o.store, &e.log(), std::make_shared<WebStoreIo>()));
    e.store().setObserver([this](const char* op, const std::string& key, int value) {
        TraceFields f;
        f["op"] = op;
        // Ops starting with f are traced without key and value.
        if (*op != 'f') {
            f["key"] = key;
            f["value"] = value;
        }
        event("store", std::move(f));
    });
    uint32_t seed = o.seed;
    // Zero means no seed was chosen, so a run that must be repeatable needs another number.
    if (seed == 0) seed = static_cast<uint32_t>(emscripten_get_now() * 1000.0) ^ 0x5bd1e995u;
    e.random().seed(seed);
    e.setSound(std::make_unique<WebSoundPlayer>(e));
    renderer_ = std::make_unique<WebRenderer>();
    g_runtime = this;
}

WebRuntime::~WebRuntime() {
    // Cleared only if it is still this runtime, so a newer one stays reachable. The director ends
    // while the engine and the trace can still be used.
    if (g_runtime == this) g_runtime = nullptr;
    engine_->director().end();
}

void WebRuntime::event(const std::string& ev, TraceFields fields) {
    // The scene's name is taken from the trace itself, so the frame times depend on these events
    // arriving here.
    if (ev == "scene" && fields.contains("scene") && fields["scene"].is_string())
        scene_ = fields["scene"].get<std::string>();
    std::string line = engine_ ? traceLine(*engine_, ev, fields) : traceLine(0, 0, ev, fields);
    mt_js_trace(line.c_str());
}

bool WebRuntime::launch(Application& app) {
    app_ = &app;
    (void)app.surfaceAttributes();
    // The director must know its frame size before the application builds its first scene. The
    // application is not owned and has to outlive the runtime.
    onResize(0, nullptr, this);
    return app.applicationDidFinishLaunching();
}

void WebRuntime::start() {
    // The listeners keep a bare pointer to this runtime, so it has to stay alive as long as the
    // page can call them.
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, onMouse);
    // Moves and the release are followed off the canvas too, so a drag that leaves it ends.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onMouse);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, onVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, onResize);
    emscripten_request_animation_frame_loop(onAnimationFrame, nullptr);
}

void WebRuntime::resize(int pixelW, int pixelH) {
    engine_->director().setFrameSize({static_cast<float>(pixelW), static_cast<float>(pixelH)});
}

void WebRuntime::touch(int phase, long id, double cssX, double cssY, double cssW, double cssH) {
    // A canvas without size would mean dividing by zero below.
    if (background_ || cssW <= 0 || cssH <= 0) return;
    Size design = engine_->director().getWinSize();
    // CSS y runs down and design y runs up. With a design of 1350 by 768 on a canvas of 675 by
    // 384, a touch at (100, 84) lands on (200, 600).
    Vec2 at{static_cast<float>(cssX * design.width / cssW),
            static_cast<float>(design.height - cssY * design.height / cssH)};
    TouchDispatcher& t = engine_->touches();
    static constexpr TouchPhase kPhases[] = {TouchPhase::Began, TouchPhase::Moved,
                                             TouchPhase::Ended, TouchPhase::Cancelled};
    if (id < 0) {
        // The mouse is finger 0, and only while its button is down.
        if (phase == 0) {
            if (mouseDown_) return;
            mouseDown_ = true;
        } else if (!mouseDown_) {
            return;
        } else if (phase >= 2) {
            mouseDown_ = false;
        }
        t.queue(kPhases[phase], 0, at);
        return;
    }
    auto it = fingers_.find(id);
    if (phase == 0) {
        if (it != fingers_.end()) return;
        // Fingers take the lowest free number from 1.
        int n = 1;
        // Tries n against all held fingers and starts over after each raise, as the map is ordered
        // by browser identifier and not by number. With 1 and 3 held, the new finger becomes 2.
        for (bool taken = true; taken;) {
            taken = false;
            for (const auto& [f, k] : fingers_) taken = taken || k == n;
            if (taken) ++n;
        }
        fingers_[id] = n;
        t.queue(TouchPhase::Began, n, at);
        return;
    }
    // Moves and ends of a finger that background() has forgotten, or whose start was never taken,
    // end here.
    if (it == fingers_.end()) return;
    t.queue(kPhases[phase], it->second, at);
    if (phase >= 2) fingers_.erase(it);
}

void WebRuntime::background() {
    if (background_) return;
    // Set first, so touches are refused from here on; the application hears of it last, once the
    // held fingers are cancelled.
    background_ = true;
    TraceFields f;
    f["op"] = "background";
    event("app", std::move(f));
    // Fingers that were down when the page went away are not held forever.
    engine_->touches().cancelActive();
    fingers_.clear();
    mouseDown_ = false;
    if (app_) app_->applicationDidEnterBackground();
}

void WebRuntime::foreground() {
    if (!background_) return;
    background_ = false;
    TraceFields f;
    f["op"] = "foreground";
    event("app", std::move(f));
    lastFrame_ = 0;  // the time away is not game time
    if (app_) app_->applicationWillEnterForeground();
}

void WebRuntime::step(double dt) {
    Director& d = engine_->director();
    // The small margin lets a time summed from 1/60 s steps count as reached when rounding leaves
    // it a hair short. Drawing goes on after the stop.
    if (opts_.stopAt >= 0 && d.time() + 1e-9 >= opts_.stopAt) return;
    double t0 = emscripten_get_now();
    d.frame(static_cast<float>(dt));
    double spent = emscripten_get_now() - t0;
    if (scene_.empty()) return;
    // Read after the frame, so a frame that traces a new scene is counted for that scene.
    FrameStats& s = stats_[scene_];
    ++s.frames;
    s.frameTotal += spent;
    s.frameWorst = std::max(s.frameWorst, spent);
}

void WebRuntime::draw() {
    double t0 = emscripten_get_now();
    renderer_->drawFrame(engine_->director(), kDesign);
    double spent = emscripten_get_now() - t0;
    if (scene_.empty()) return;
    FrameStats& s = stats_[scene_];
    ++s.draws;
    s.drawTotal += spent;
    s.drawWorst = std::max(s.drawWorst, spent);
}

void WebRuntime::animationFrame(double nowMs) {
    Director& d = engine_->director();
    // The first frame, and the first after a pause, has no predecessor and counts as 1/60 s. The
    // clamp also turns a clock that runs backwards into no time at all.
    double elapsed =
        lastFrame_ > 0 ? std::clamp((nowMs - lastFrame_) / 1000.0, 0.0, kMaxFrameTime) : 1.0 / 60;
    lastFrame_ = nowMs;
    if (!d.isAnimating()) {
        // Forgets the clock, so the stopped time is not counted when the director runs again.
        lastFrame_ = 0;
        return;
    }
    if (opts_.manual) {
        // Time is the test's; the page only shows it.
    } else if (opts_.fixedStep) {
        // Whole 1/60 s steps for the time that has passed, so game time keeps up with the clock
        // on a slow machine and stays exact.
        owed_ += elapsed;
        // With 0.04 s owed, 2.4 frames become two steps and about 0.0067 s is carried over; on a
        // fast display some frames make no step and only draw. The 1e-6 keeps rounding from
        // delaying a step that is just due.
        int n = static_cast<int>(owed_ * 60.0 + 1e-6);
        owed_ -= n / 60.0;
        for (int i = 0; i < n && d.isAnimating(); ++i) step(1.0 / 60);
    } else {
        step(elapsed);
    }
    draw();
}

void WebRuntime::runFrames(int n) {
    Director& d = engine_->director();
    // Leaves owed_ and lastFrame_ alone, so frames asked for here do not disturb the page's own
    // timing.
    for (int i = 0; i < n && d.isAnimating(); ++i) step(1.0 / 60);
    draw();
}

}  // namespace mt::web
