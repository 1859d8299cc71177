#pragma once
// The SDL2 desktop runtime: a window that draws the engine's scenes, takes the mouse and touches,
// plays sound through SDL2_mixer and video through libav, runs scripts and writes screenshots and
// screen recordings. It also runs with SDL's offscreen video, software renderer and dummy audio.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/headless/Script.h"
#include "engine/services/HostBridge.h"

namespace mt::desktop {

struct Options {
    std::string assets, store;     // store: empty = Store::defaultPath()
    uint32_t seed = 0;             // 0: seed from the clock
    int windowW = 0, windowH = 0;  // device frame in pixels; 0: fit the screen
    bool fixedStep = false, fullscreen = false;
    std::string scriptFile;                                     // run this script, then quit
    std::vector<std::pair<double, std::string>> screenshotsAt;  // game time, PNG file
    double quitAfter = -1;                                      // game seconds, <0: never
    int audioBufferFrames = 0;  // frames per mixing pass asked of the device; 0: the default
    std::string trace;          // trace lines go to this file; empty: standard error
};

// Creates the window and an Engine wired with SDL services, calls setup(engine) (the caller
// registers host calls and may replace the first scene), then the app's surface and launch calls,
// and runs until quit. Returns the process exit code (0, 1 failure, 2 bad script).
int run(const Options& o, Application& app, const std::function<void(Engine&)>& setup);
// Opens a URL or folder with the desktop's opener (xdg-open), argument vector, never a shell.
bool openWithDesktop(const std::string& target);
// Screen recording of drawn frames (30/s) and the mixed game sound into an MP4 under the XDG
// videos folder (xdg-user-dir VIDEOS or ~/Videos, subfolder melodytrain/); path of the last file.
bool startRecording();
void stopRecording();
// The recording just finished; empty once a new one starts, or when the last one failed.
std::string lastRecordingPath();
// Shows the grown-ups' gate over the game and waits for its outcome (each logged); true when a
// grown-up passed it. False without a runtime.
bool askGrownUp(const std::string& what);
// The recording host calls under one class: "startRecording" and "stopRecording" (`voidSig`), and
// "showEveryplaySharing" (`boolSig`), which shows where the recording just made is saved. A
// recording that cannot start is a failed call.
void registerRecordingCalls(HostBridge& b, const std::string& cls, const std::string& voidSig,
                            const std::string& boolSig);

// Window pixels (origin top-left, y down) to design points (origin bottom-left, y up), exact fit.
Vec2 windowToDesign(Vec2 pixel, Size window, Size design);

class MixerSoundPlayer;
class Recorder;
class Renderer;
class SoundControls;
class GrownUpGate;
class MidiInput;

class DesktopRuntime : public ScriptHost, public TraceSink {
  public:
    explicit DesktopRuntime(const Options& o, SurfaceAttributes surface = {});
    ~DesktopRuntime() override;
    DesktopRuntime(const DesktopRuntime&) = delete;
    DesktopRuntime& operator=(const DesktopRuntime&) = delete;

    // False when the window or renderer could not be made (see error()).
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    Engine& engine() { return *engine_; }
    Engine& scriptEngine() override { return *engine_; }
    Renderer& renderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }
    // Null when there is no audio device (the game then plays silently).
    MixerSoundPlayer* mixer() const { return mixer_; }

    // Calls the application's launch (the app must outlive the runtime's use).
    bool launch(Application& app);
    // Handles the window and input events that arrived; false once quitting was asked for.
    bool pumpEvents();
    // One frame: events, the engine's frame, drawing, due screenshots and recording, present.
    // Returns false once quitting was asked for.
    bool step();
    // Frames for scripts; none while the frame loop is stopped, none after quitting.
    void runFrames(int n) override;
    // Runs frames until quit.
    void loop();
    // What follows each engine frame in step(), for callers that run frames themselves: the
    // effects the frame asked for are tied to their scenes, those of scenes that left released.
    void afterFrame();
    void background() override;
    void foreground() override;
    bool inBackground() const { return background_; }
    // Draws the current state and writes it as a PNG.
    bool screenshot(const std::string& file) override;
    // Script keys go through SDL's event queue as a keyboard's would ("a", "escape", "ctrl+q").
    bool key(const std::string& name, bool down) override;
    bool fullscreen() const;
    void setFullscreen(bool on);
    SoundControls& soundControls() { return *soundControls_; }
    // Draws the current state and reads it back as RGBA rows.
    bool capture(std::vector<uint8_t>& rgba, int& w, int& h);
    void requestQuit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    // Waits for each frame's interval (on by default; tests turn it off).
    void setPaced(bool on) { paced_ = on; }
    // A scene change waits, the leaving scene running on, until the new scene's pictures are in
    // (Renderer::sceneReady), or `capSeconds` of wall time, so that it does not open with a
    // stall. On by default; off with a fixed step, whose frames stay exact (a scripted run's
    // first frame of a scene then waits for its pictures, as without the wait).
    void setSceneWait(bool on, double capSeconds = kSceneWaitCap);
    bool sceneWait() const { return sceneWait_; }
    static constexpr double kSceneWaitCap = 0.25;
    Vec2 toDesign(float windowX, float windowY) const;

    bool startRecording();
    void stopRecording();
    bool recording() const;

    // The grown-ups' gate (GrownUpGate.h): runs frames of the gate over the frozen game until it
    // is passed or refused. In a script, the script's next commands drive it; a gate still open
    // when the script ends is refused.
    bool askGrownUp(const std::string& what);
    bool gateOpen() const { return gate_ != nullptr; }
    // A script run so that a gate opened from inside it takes the commands that follow.
    bool runScript(const Script& s, std::string& error);

    // Trace lines on standard error, or in Options::trace.
    void event(const std::string& ev, TraceFields fields) override;

  private:
    void handle(const SDL_Event& e);
    void pollMidi();
    // Paced frames: waits for the frame's deadline, or less when a touch goes down.
    void waitForFrame(Uint64 deadline);
    void handleKey(const SDL_KeyboardEvent& k);
    void drawScene();
    void gateFrame();
    void updateFrameSize();
    void drawAndPresent();
    bool readPixels(std::vector<uint8_t>& rgba, int& w, int& h, int& pitch);
    static void postMix(void* self, Uint8* stream, int len);

    Options opts_;
    bool ok_ = false, sdlStarted_ = false;
    std::string error_;
    std::unique_ptr<Engine> engine_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<SoundControls> soundControls_;
    std::unique_ptr<GrownUpGate> gate_;
    std::unique_ptr<MidiInput> midi_;
    SDL_Texture* gateText_ = nullptr;
    Uint64 gateLast_ = 0;
    const Script* script_ = nullptr;
    size_t scriptNext_ = 0;
    std::string scriptError_;
    MixerSoundPlayer* mixer_ = nullptr;
    Application* app_ = nullptr;
    bool quit_ = false, background_ = false, paced_ = true, mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    std::vector<std::pair<double, std::string>> shots_;
    Uint64 lastFrame_ = 0, recordStart_ = 0;
    bool sceneWait_ = false;
    double sceneWaitCap_ = kSceneWaitCap;
    Uint64 sceneAsked_ = 0;
    std::mutex traceMutex_;
    std::FILE* traceFile_ = nullptr;
    std::vector<uint8_t> pixels_;
    // The director's stack, as the sound player's owners.
    const std::vector<const void*>& sceneKeys();
    std::vector<const void*> sceneKeys_;
};

}  // namespace mt::desktop
