#include "desktop/DesktopRuntime.h"

#include <SDL_image.h>

#include <nlohmann/json.hpp>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "desktop/DesktopState.h"
#include "desktop/GrownUpGate.h"
#include "desktop/MidiInput.h"
#include "desktop/MixerSoundPlayer.h"
#include "desktop/Process.h"
#include "desktop/Recorder.h"
#include "desktop/Renderer.h"
#include "desktop/SoundControls.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"

namespace mt::desktop {

namespace {
constexpr Size kDesign{1350, 768};
constexpr double kMaxFrameTime = 0.1;

double seconds(Uint64 from, Uint64 to) {
    return static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// The largest window with the canvas's proportions that fits the usable screen.
void fitScreen(int& w, int& h) {
    w = static_cast<int>(kDesign.width);
    h = static_cast<int>(kDesign.height);
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return;
    // Room for the window's frame.
    float availW = static_cast<float>(r.w) * 0.95f, availH = static_cast<float>(r.h) * 0.9f;
    float s = std::min({1.0f, availW / kDesign.width, availH / kDesign.height});
    w = std::max(16, static_cast<int>(kDesign.width * s));
    h = std::max(16, static_cast<int>(kDesign.height * s));
}
}  // namespace

Vec2 windowToDesign(Vec2 pixel, Size window, Size design) {
    if (window.width <= 0 || window.height <= 0) return {};
    return {pixel.x * design.width / window.width,
            design.height - pixel.y * design.height / window.height};
}

DesktopRuntime::DesktopRuntime(const Options& o, SurfaceAttributes surface) : opts_(o) {
    if (!o.trace.empty()) {
        traceFile_ = std::fopen(o.trace.c_str(), "wb");
        if (!traceFile_) {
            error_ = "cannot write the trace file " + o.trace;
            return;
        }
    }
    engine_ = std::make_unique<Engine>();
    Engine& e = *engine_;
    routeToTrace(e, *this);
    e.assets().setRoot(o.assets);
    e.setStore(std::make_unique<Store>(o.store.empty() ? Store::defaultPath() : o.store, &e.log()));
    uint32_t seed = o.seed;
    if (seed == 0)
        seed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                     std::chrono::system_clock::now().time_since_epoch().count());
    e.random().seed(seed);
    // Encoder chatter is not for the game's log; errors still show.
    av_log_set_level(AV_LOG_ERROR);
    shots_ = o.screenshotsAt;
    std::sort(shots_.begin(), shots_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

#ifdef __GLIBC__
    // Pictures are large blocks freed when their scene leaves: mapped and unmapped each time,
    // so that what is released goes back to the system instead of staying in the heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // Touches come as fingers, not also as a pretend mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The software renderer's window is shown without a GL renderer in between (which the
    // offscreen driver would otherwise use for it, on a software GL, at a high cost per frame).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error_ = std::string("cannot start SDL video: ") + SDL_GetError();
        e.log().write("%s", error_.c_str());
        return;
    }
    sdlStarted_ = true;
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, surface.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, surface.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, surface.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, surface.alpha);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, surface.depth);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, surface.stencil);

    int w = o.windowW, h = o.windowH;
    if (w <= 0 || h <= 0) fitScreen(w, h);
    Uint32 flags = SDL_WINDOW_RESIZABLE | (o.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow("Melody Train", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               flags);
    if (!window_) {
        error_ = std::string("cannot open a window: ") + SDL_GetError();
        e.log().write("%s", error_.c_str());
        return;
    }
    // Vsync is asked for; where the driver has none, frames are paced by the frame clock (step()).
    sdlRenderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!sdlRenderer_) {
        error_ = std::string("cannot draw in the window: ") + SDL_GetError();
        e.log().write("%s", error_.c_str());
        return;
    }
    SDL_SetRenderDrawBlendMode(sdlRenderer_, SDL_BLENDMODE_BLEND);
    renderer_ = std::make_unique<Renderer>(sdlRenderer_, e.assets(), e.log());
    renderer_->setDesignSize(kDesign);
    // A scene's pictures are decoded on workers from the moment it is asked for, so its first
    // frame does not wait for them.
    e.director().setSceneRequestObserver([this](Scene* s) {
        sceneAsked_ = SDL_GetPerformanceCounter();
        renderer_->expectScene(s);
        if (mixer_)
            mixer_->ownerAsked(s, s->className(), engine_->director().getRunningScene(),
                               sceneKeys());
    });
    setSceneWait(!o.fixedStep);
    updateFrameSize();

    auto mixer = std::make_unique<MixerSoundPlayer>(e.assets(), e.log(), this);
    mixer->setBufferFrames(o.audioBufferFrames);
    if (mixer->open()) {
        mixer_ = mixer.get();
        // What a scene loaded leaves with it (afterFrame).
        mixer_->tieEffectsToOwners();
        // MIDI velocities reach the effects their notes start.
        e.setSound(std::make_unique<KeyGainSoundPlayer>(std::move(mixer), e.keys()));
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    const char* audio = mixer_ ? SDL_GetCurrentAudioDriver() : nullptr;
    e.log().write(
        "desktop: pack %s, video driver %s, renderer %s, vsync %s, audio driver %s",
        e.assets().root().c_str(), SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?",
        info.name ? info.name : "?",
        (info.flags & SDL_RENDERER_PRESENTVSYNC) ? "on" : "off (frames paced by the clock)",
        audio ? audio : "none (silent)");
    // The window's icon, from the pack (desktops take it from the installed icons too).
    if (e.assets().exists("Desktop/icon-64.png")) {
        if (SDL_Surface* icon = IMG_Load(e.assets().fullPath("Desktop/icon-64.png").c_str())) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    soundControls_ = std::make_unique<SoundControls>(e.store(), e.log(), mixer_);
    soundControls_->load();
    midi_ = std::make_unique<MidiInput>(e.log());
    midi_->open();
    recorder_ = std::make_unique<Recorder>(e.log());
    state().runtime = this;
    ok_ = true;
}

DesktopRuntime::~DesktopRuntime() {
    if (recording()) stopRecording();
    recorder_.reset();
    if (state().runtime == this) state().runtime = nullptr;
    if (engine_) engine_->director().setSceneRequestObserver(nullptr);
    if (engine_) engine_->director().setSceneGate(nullptr);
    if (engine_) engine_->director().end();
    renderer_.reset();
    engine_.reset();  // closes the audio device with the sound player
    if (gateText_) SDL_DestroyTexture(gateText_);
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    // Counted per subsystem, so a second runtime (tests) keeps SDL up for the first.
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (!SDL_WasInit(SDL_INIT_VIDEO)) IMG_Quit();
    if (traceFile_) std::fclose(traceFile_);
}

void DesktopRuntime::event(const std::string& ev, TraceFields fields) {
    std::string line = engine_ ? traceLine(*engine_, ev, fields) : traceLine(0, 0, ev, fields);
    std::lock_guard<std::mutex> lock(traceMutex_);
    std::fprintf(traceFile_ ? traceFile_ : stderr, "%s\n", line.c_str());
}

void DesktopRuntime::updateFrameSize() {
    int w = 0, h = 0;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    if (w > 0 && h > 0)
        engine_->director().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
}

Vec2 DesktopRuntime::toDesign(float windowX, float windowY) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return windowToDesign({windowX, windowY}, {static_cast<float>(w), static_cast<float>(h)},
                          engine_->director().getWinSize());
}

bool DesktopRuntime::launch(Application& app) {
    app_ = &app;
    if (!ok_) return false;
    engine_->director().setAnimationInterval(1.0 / 60);
    return app.applicationDidFinishLaunching();
}

void DesktopRuntime::background() {
    if (background_) return;
    background_ = true;
    TraceFields f;
    f["op"] = "background";
    event("app", std::move(f));
    // Fingers and keys that were down when the window went away are not held forever.
    engine_->keys().cancelAll();
    engine_->touches().cancelActive(KeyTouches::kFirstId);
    fingers_.clear();
    mouseDown_ = false;
    if (app_) app_->applicationDidEnterBackground();
}

void DesktopRuntime::foreground() {
    if (!background_) return;
    background_ = false;
    TraceFields f;
    f["op"] = "foreground";
    event("app", std::move(f));
    lastFrame_ = 0;  // the time away is not game time
    // A change still waiting for its scene counts its wait from now: no frame made its textures
    // while away.
    sceneAsked_ = SDL_GetPerformanceCounter();
    if (app_) app_->applicationWillEnterForeground();
}

void DesktopRuntime::handle(const SDL_Event& e) {
    TouchDispatcher& t = engine_->touches();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            if (gate_) gate_->refuse("quit");
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handleKey(e.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            t.queue(TouchPhase::Began, 0,
                    toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            t.queue(TouchPhase::Moved, 0,
                    toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            t.queue(TouchPhase::Ended, 0,
                    toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            Vec2 at = toDesign(e.tfinger.x * static_cast<float>(ww),
                               e.tfinger.y * static_cast<float>(wh));
            auto it = fingers_.find(e.tfinger.fingerId);
            if (e.type == SDL_FINGERDOWN) {
                if (it != fingers_.end()) break;
                // Touch 0 is the mouse; fingers take the lowest free number from 1.
                int id = 1;
                for (bool taken = true; taken; ++id) {
                    taken = false;
                    for (const auto& [f, n] : fingers_) taken = taken || n == id;
                    if (!taken) break;
                }
                fingers_[e.tfinger.fingerId] = id;
                t.queue(TouchPhase::Began, id, at);
            } else if (it != fingers_.end()) {
                t.queue(e.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved, it->second,
                        at);
                if (e.type == SDL_FINGERUP) fingers_.erase(it);
            }
            break;
        }
        case SDL_APP_WILLENTERBACKGROUND:
            background();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            foreground();
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                // Minimising is the desktop's background; shown and hidden also come when the
                // window opens, so they are not taken for it.
                case SDL_WINDOWEVENT_MINIMIZED:
                    background();
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    foreground();
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    updateFrameSize();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Key-up events go to the window that has the focus now.
                    engine_->keys().cancelAll();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

namespace {
// SDL's key names in lower case: "a", ";", "1", "escape".
std::string keyName(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}
}  // namespace

bool DesktopRuntime::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopRuntime::setFullscreen(bool on) {
    if (!window_ || on == fullscreen()) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        engine_->log().write("cannot %s full screen: %s", on ? "go" : "leave", SDL_GetError());
    else
        engine_->log().write("%s", on ? "full screen (F11 or Escape leaves it)" : "windowed");
    updateFrameSize();
}

void DesktopRuntime::handleKey(const SDL_KeyboardEvent& k) {
    const SDL_Keycode sym = k.keysym.sym;
    const bool down = k.type == SDL_KEYDOWN;
    const bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    if (!down) {
        engine_->keys().keyUp(keyName(sym));
        return;
    }
    if (ctrl && sym == SDLK_q) {
        engine_->log().write("quit (Ctrl+Q)");
        quit_ = true;
        return;
    }
    if (k.repeat) return;
    if (gate_) {
        // The gate takes no game keys; Escape and the back key answer no.
        if (sym == SDLK_ESCAPE || sym == SDLK_AC_BACK) gate_->refuse("escape");
        if (sym == SDLK_F11) setFullscreen(!fullscreen());
        return;
    }
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            // Leaving full screen comes first; then it is the scene's back button.
            if (fullscreen())
                setFullscreen(false);
            else
                engine_->director().requestBack();
            return;
        case SDLK_F11:
            setFullscreen(!fullscreen());
            return;
        case SDLK_m:
        case SDLK_AUDIOMUTE:
            if (!ctrl) soundControls_->toggleMute();
            return;
        case SDLK_VOLUMEUP:
        case SDLK_PLUS:
        case SDLK_EQUALS:
        case SDLK_KP_PLUS:
            soundControls_->changeVolume(1);
            return;
        case SDLK_VOLUMEDOWN:
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            soundControls_->changeVolume(-1);
            return;
        default:
            if (!ctrl) engine_->keys().keyDown(keyName(sym));
            return;
    }
}

bool DesktopRuntime::key(const std::string& name, bool down) {
    std::string n = name;
    Uint16 mod = KMOD_NONE;
    if (n.rfind("ctrl+", 0) == 0) {
        mod = KMOD_LCTRL;
        n = n.substr(5);
    }
    SDL_Keycode sym = SDL_GetKeyFromName(n.c_str());
    if (sym == SDLK_UNKNOWN) return false;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    e.key.windowID = SDL_GetWindowID(window_);
    return SDL_PushEvent(&e) == 1;
}

bool DesktopRuntime::pumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    pollMidi();
    return !quit_;
}

void DesktopRuntime::pollMidi() {
    // Notes played while the gate shows are not the game's.
    if (midi_)
        midi_->poll([this](int note, int velocity) {
            if (!gate_) engine_->keys().noteOn(note, velocity);
        });
}

void DesktopRuntime::waitForFrame(Uint64 deadline) {
    // Events are taken as they come until the frame is due, and a finger, key or note going down
    // starts the frame at once: its sound does not wait for the frame grid. It is still delivered
    // at the start of a frame, in arrival order.
    const double perMs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1000.0;
    while (!quit_ && !engine_->touches().hasQueuedDown()) {
        const Uint64 now = SDL_GetPerformanceCounter();
        if (now >= deadline) return;
        const double left = static_cast<double>(deadline - now) / perMs;
        if (left < 1.0) return;  // the frame measures its own time: a little early is fine
        // MIDI has no SDL event to wake on: it is looked at every millisecond.
        int wait = midi_ ? 1 : static_cast<int>(left);
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, wait)) {
            handle(e);
            while (SDL_PollEvent(&e)) handle(e);
        }
        pollMidi();
    }
}

bool DesktopRuntime::readPixels(std::vector<uint8_t>& rgba, int& w, int& h, int& pitch) {
    w = h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    pitch = w * 4;
    rgba.resize(static_cast<size_t>(pitch) * static_cast<size_t>(h));
    if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), pitch) !=
        0)
        return false;
    // The window has no transparency; what was read is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

namespace {
bool savePng(const std::string& file, std::vector<uint8_t>& rgba, int w, int h, int pitch,
             std::string& why) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, pitch, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        why = SDL_GetError();
        return false;
    }
    bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    if (!ok) why = IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}
}  // namespace

void DesktopRuntime::drawAndPresent() {
    drawScene();
    double t = engine_->director().time();
    while (!shots_.empty() && t + 1e-9 >= shots_.front().first) {
        std::string file = shots_.front().second;
        shots_.erase(shots_.begin());
        int w = 0, h = 0, pitch = 0;
        std::string why = "cannot read the frame";
        if (readPixels(pixels_, w, h, pitch) && savePng(file, pixels_, w, h, pitch, why))
            engine_->log().write("screenshot %s", file.c_str());
        else
            engine_->log().write("screenshot %s failed: %s", file.c_str(), why.c_str());
    }
    if (recorder_ && recorder_->active()) {
        double since = seconds(recordStart_, SDL_GetPerformanceCounter());
        int w = 0, h = 0, pitch = 0;
        if (recorder_->wantsFrame(since) && readPixels(pixels_, w, h, pitch))
            recorder_->addFrame(pixels_.data(), w, h, pitch, since);
    }
    SDL_RenderPresent(sdlRenderer_);
}

void DesktopRuntime::drawScene() {
    renderer_->drawFrame(engine_->director());
    if (!gate_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    gate_->draw(sdlRenderer_, w, h, gateText_);
}

bool DesktopRuntime::step() {
    if (gate_) {
        gateFrame();
        return !quit_;
    }
    if (!ok_ || !pumpEvents()) return false;
    Director& d = engine_->director();
    if (!d.isAnimating()) {
        // In the background: nothing runs until the window comes back.
        if (paced_) SDL_WaitEventTimeout(nullptr, 50);
        lastFrame_ = 0;
        return !quit_;
    }
    Uint64 now = SDL_GetPerformanceCounter();
    double interval = d.getAnimationInterval() > 0 ? d.getAnimationInterval() : 1.0 / 60;
    double dt = interval;
    if (!opts_.fixedStep && lastFrame_ != 0)
        dt = std::clamp(seconds(lastFrame_, now), 0.0, kMaxFrameTime);
    if (opts_.fixedStep) dt = 1.0 / 60.0;
    d.frame(dt);
    afterFrame();
    drawAndPresent();
    if (opts_.quitAfter >= 0 && d.time() + 1e-9 >= opts_.quitAfter) quit_ = true;
    if (paced_ && lastFrame_ != 0) {
        const auto frameTicks =
            static_cast<Uint64>(interval * static_cast<double>(SDL_GetPerformanceFrequency()));
        // With a fixed step game time runs by frames, so frames keep to the grid.
        if (opts_.fixedStep) {
            double left = interval - seconds(now, SDL_GetPerformanceCounter());
            if (left > 0.0005) SDL_Delay(static_cast<Uint32>(left * 1000.0));
        } else {
            waitForFrame(now + frameTicks);
        }
    }
    lastFrame_ = now;
    return !quit_;
}

void DesktopRuntime::setSceneWait(bool on, double capSeconds) {
    sceneWait_ = on && engine_ && renderer_;
    sceneWaitCap_ = capSeconds;
    if (!engine_) return;
    if (!sceneWait_) {
        engine_->director().setSceneGate(nullptr);
        return;
    }
    engine_->director().setSceneGate([this](Scene* s) {
        if (!s || renderer_->sceneReady(s)) return true;
        const double waited = seconds(sceneAsked_, SDL_GetPerformanceCounter());
        if (waited < sceneWaitCap_) return false;
        // A slow disk: the scene shows, and what is missing loads as it is drawn.
        engine_->log().write("desktop: %s shown before its pictures were in (after %.0f ms)",
                             s->className().c_str(), waited * 1000.0);
        return true;
    });
}

void DesktopRuntime::afterFrame() {
    if (!mixer_) return;
    const Director& d = engine_->director();
    mixer_->settle(d.getRunningScene(), sceneKeys(), d.hasPendingChange());
}

const std::vector<const void*>& DesktopRuntime::sceneKeys() {
    const Director& d = engine_->director();
    sceneKeys_.clear();
    for (size_t i = 0; i < d.sceneStackSize(); ++i) sceneKeys_.push_back(d.sceneAt(i));
    return sceneKeys_;
}

void DesktopRuntime::runFrames(int n) {
    if (gate_) {
        // Frames of the gate only: the game's own frame is the one waiting for the gate's
        // answer, so what is left of n once the gate has closed is dropped.
        for (int i = 0; i < n && gate_->open() && !quit_; ++i) gateFrame();
        return;
    }
    Director& d = engine_->director();
    for (int i = 0; i < n && !quit_; ++i) {
        uint64_t before = d.frameCount();
        step();
        // In the background a script's frames do not run, as in the headless runtime.
        if (d.frameCount() == before) return;
    }
}

void DesktopRuntime::loop() {
    while (step()) {
    }
}

bool DesktopRuntime::capture(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!ok_) return false;
    drawScene();
    int pitch = 0;
    bool got = readPixels(rgba, w, h, pitch);
    SDL_RenderPresent(sdlRenderer_);
    return got;
}

bool DesktopRuntime::screenshot(const std::string& file) {
    if (!ok_) return false;
    drawScene();
    int w = 0, h = 0, pitch = 0;
    std::string why = "cannot read the frame";
    bool done = readPixels(pixels_, w, h, pitch) && savePng(file, pixels_, w, h, pitch, why);
    SDL_RenderPresent(sdlRenderer_);
    if (done)
        engine_->log().write("screenshot %s", file.c_str());
    else
        engine_->log().write("screenshot %s failed: %s", file.c_str(), why.c_str());
    // Reported here; the script goes on either way.
    return true;
}

void DesktopRuntime::postMix(void* self, Uint8* stream, int len) {
    auto* rt = static_cast<DesktopRuntime*>(self);
    rt->recorder_->addAudio(stream, len);
}

bool DesktopRuntime::recording() const {
    return recorder_ && recorder_->active();
}

bool DesktopRuntime::startRecording() {
    if (!ok_ || !recorder_) return false;
    if (recorder_->active()) {
        engine_->log().write("recording: already recording to %s", recorder_->file().c_str());
        return true;
    }
    // From here on the share step names this recording or none, never an earlier one.
    state().lastRecording.clear();
    std::string folder = state().recordingFolder;
    if (folder.empty()) folder = videosFolder() + "/melodytrain";
    std::string file = newRecordingFile(folder);
    if (file.empty()) {
        engine_->log().write("recording: cannot make the folder %s", folder.c_str());
        return false;
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    AudioFormat audio;
    if (mixer_) {
        int freq = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&freq, &format, &channels)) audio = {freq, channels, format};
    }
    if (!recorder_->start(file, w, h, audio)) return false;
    recordStart_ = SDL_GetPerformanceCounter();
    if (audio.freq > 0) mixer_->setPostMixTap(&DesktopRuntime::postMix, this);
    engine_->log().write("recording to %s", file.c_str());
    return true;
}

void DesktopRuntime::stopRecording() {
    if (!recording()) return;
    // After this returns the audio thread no longer hands sound to the recorder.
    if (mixer_) mixer_->setPostMixTap(nullptr, nullptr);
    std::string file = recorder_->file();
    if (recorder_->stop()) {
        state().lastRecording = file;
        engine_->log().write("recording finished: %s, %d frames", file.c_str(),
                             recorder_->framesWritten());
    }
}

// --- the process's entry points
// -------------------------------------------------------------------

void DesktopRuntime::gateFrame() {
    pumpEvents();
    if (quit_) gate_->refuse("quit");
    TouchDispatcher& t = engine_->touches();
    for (const auto& q : t.takeQueued()) gate_->touch(q.phase, q.id, q.location);
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = 1.0 / 60.0;
    if (!opts_.fixedStep && gateLast_ != 0)
        dt = std::clamp(seconds(gateLast_, now), 0.0, kMaxFrameTime);
    gate_->step(dt);
    drawScene();
    SDL_RenderPresent(sdlRenderer_);
    if (paced_ && gateLast_ != 0) {
        double left = 1.0 / 60.0 - seconds(now, SDL_GetPerformanceCounter());
        if (left > 0.0005) SDL_Delay(static_cast<Uint32>(left * 1000.0));
    }
    gateLast_ = now;
}

bool DesktopRuntime::askGrownUp(const std::string& what) {
    Log& log = engine_->log();
    if (!ok_ || gate_) {
        log.write("grown-ups' gate for %s: refused (another gate is open)", what.c_str());
        return false;
    }
    gate_ = std::make_unique<GrownUpGate>(what);
    gateLast_ = 0;
    // Fingers and keys down now belong to the game; they end for it here.
    TouchDispatcher& t = engine_->touches();
    engine_->keys().cancelAll();
    std::vector<std::pair<int, Vec2>> down;
    for (const auto& [id, touch] : t.activeTouches())
        if (id < KeyTouches::kFirstId) down.emplace_back(id, touch.location);
    fingers_.clear();
    mouseDown_ = false;
    const std::string textPicture = "Desktop/gate.png";
    if (!gateText_ && engine_->assets().exists(textPicture))
        gateText_ = IMG_LoadTexture(sdlRenderer_, engine_->assets().fullPath(textPicture).c_str());
    log.write("grown-ups' gate for %s: shown", what.c_str());
    while (gate_->open()) {
        if (quit_) {
            gate_->refuse("quit");
        } else if (script_) {
            if (scriptNext_ < script_->commands.size()) {
                const ScriptCommand& c = script_->commands[scriptNext_++];
                std::string error;
                if (!runScriptCommand(c, *this, error)) {
                    scriptError_ = error;
                    gate_->refuse("the script failed");
                }
            } else {
                gate_->refuse("the script ended");
            }
        } else {
            gateFrame();
        }
    }
    bool passed = gate_->state() == GrownUpGate::State::Passed;
    if (passed)
        log.write("grown-ups' gate for %s: passed", what.c_str());
    else
        log.write("grown-ups' gate for %s: refused (%s)", what.c_str(), gate_->reason().c_str());
    gate_.reset();
    // What the gate took is not the game's; the touches the game held end as cancelled.
    t.takeQueued();
    for (const auto& [id, at] : down) t.queue(TouchPhase::Cancelled, id, at);
    return passed;
}

bool DesktopRuntime::runScript(const Script& s, std::string& error) {
    script_ = &s;
    scriptNext_ = 0;
    scriptError_.clear();
    bool ok = true;
    while (ok && scriptNext_ < s.commands.size()) {
        const ScriptCommand& c = s.commands[scriptNext_++];
        ok = runScriptCommand(c, *this, error);
        if (ok && !scriptError_.empty()) {
            error = scriptError_;
            ok = false;
        }
    }
    // Events queued by the last lines still reach the game.
    if (ok && engine_->touches().hasQueued()) runFrames(1);
    script_ = nullptr;
    return ok;
}

int run(const Options& o, Application& app, const std::function<void(Engine&)>& setup) {
    Script script;
    bool haveScript = !o.scriptFile.empty();
    if (haveScript) {
        std::ifstream in(o.scriptFile, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "melodytrain: cannot read the script %s\n", o.scriptFile.c_str());
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        std::string error;
        if (!parseScript(ss.str(), script, error)) {
            std::fprintf(stderr, "melodytrain: %s: %s\n", o.scriptFile.c_str(), error.c_str());
            return 2;
        }
    }
    if (!o.trace.empty()) {
        std::FILE* f = std::fopen(o.trace.c_str(), "ab");
        if (!f) {
            std::fprintf(stderr, "melodytrain: cannot write the trace file %s\n", o.trace.c_str());
            return 2;
        }
        std::fclose(f);
    }
    DesktopRuntime rt(o, app.surfaceAttributes());
    if (!rt.ok()) {
        std::fprintf(stderr, "melodytrain: %s\n", rt.error().c_str());
        return 1;
    }
    if (setup) setup(rt.engine());
    if (!rt.launch(app)) {
        std::fprintf(stderr, "melodytrain: the game did not start\n");
        return 1;
    }
    int code = 0;
    if (haveScript) {
        std::string error;
        if (!rt.runScript(script, error)) {
            TraceFields f;
            f["text"] = error;
            rt.event("error", std::move(f));
            std::fprintf(stderr, "melodytrain: %s\n", error.c_str());
            code = 1;
        }
        // Screenshots asked for later than the script's end still come, unless quitting was asked.
    } else {
        rt.loop();
    }
    rt.stopRecording();
    return code;
}

bool openWithDesktop(const std::string& target) {
    if (target.empty()) return false;
    // A leading '-' would be read as an option by the opener.
    std::string arg = target[0] == '-' ? "./" + target : target;
    bool ok = spawnDetached({"xdg-open", arg});
    if (Engine* e = Engine::current()) {
        if (ok)
            e->log().write("opening %s", target.c_str());
        else
            e->log().write("cannot open %s: xdg-open could not be started", target.c_str());
    }
    return ok;
}

bool startRecording() {
    DesktopRuntime* rt = state().runtime;
    if (!rt) return false;
    return rt->startRecording();
}

void stopRecording() {
    if (DesktopRuntime* rt = state().runtime) rt->stopRecording();
}

bool askGrownUp(const std::string& what) {
    DesktopRuntime* rt = state().runtime;
    return rt && rt->askGrownUp(what);
}

std::string lastRecordingPath() {
    return state().lastRecording;
}

void registerRecordingCalls(HostBridge& b, const std::string& cls, const std::string& voidSig,
                            const std::string& boolSig) {
    b.registerMethod(cls, "startRecording", voidSig, [](const std::vector<std::string>&) {
        HostResult r;
        // Writing into the videos folder is asked of a grown-up once a run.
        if (!state().recordingAllowed) {
            state().recordingAllowed = askGrownUp("recording the screen");
            if (!state().recordingAllowed) {
                r.failed = true;
                return r;
            }
        }
        r.failed = !startRecording();
        return r;
    });
    b.registerMethod(cls, "stopRecording", voidSig, [](const std::vector<std::string>&) {
        stopRecording();
        return HostResult{};
    });
    b.registerMethod(cls, "showEveryplaySharing", boolSig, [](const std::vector<std::string>&) {
        std::string path = lastRecordingPath();
        Engine* e = Engine::current();
        if (path.empty()) {
            if (e) e->log().write("no recording to share");
            return HostResult{false};
        }
        if (e) e->log().write("recording saved at %s", path.c_str());
        if (!askGrownUp("opening the recordings folder")) {
            HostResult refused;
            refused.failed = true;
            return refused;
        }
        openWithDesktop(std::filesystem::path(path).parent_path().string());
        return HostResult{true};
    });
}

}  // namespace mt::desktop
