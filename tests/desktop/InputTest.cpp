// Mouse and fingers from SDL events to touches in design points; minimise and restore.
#include <gtest/gtest.h>

#include "desktop/MidiInput.h"
#include "engine/Application.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;
using mt::Vec2;

namespace {

struct Seen {
    mt::TouchPhase phase;
    int id;
    Vec2 at;
};

// A layer that records every touch it is given.
std::shared_ptr<std::vector<Seen>> listen(Desk& d) {
    auto seen = std::make_shared<std::vector<Seen>>();
    d.show([&](mt::Node* layer) {
        mt::MultiTouchListener l;
        auto add = [seen](mt::TouchPhase p) {
            return [seen, p](const std::vector<mt::Touch>& ts) {
                for (const auto& t : ts) seen->push_back({p, t.id, t.location});
            };
        };
        l.onBegan = add(mt::TouchPhase::Began);
        l.onMoved = add(mt::TouchPhase::Moved);
        l.onEnded = add(mt::TouchPhase::Ended);
        l.onCancelled = add(mt::TouchPhase::Cancelled);
        d.engine().touches().add(layer, l);
    });
    return seen;
}

Uint32 windowId(Desk& d) {
    return SDL_GetWindowID(d.rt->window());
}

void mouse(Desk& d, Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = windowId(d);
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.windowID = windowId(d);
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void finger(Desk& d, Uint32 type, SDL_FingerID f, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = f;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.windowID = windowId(d);
    SDL_PushEvent(&e);
}

void expectAt(const Seen& s, mt::TouchPhase p, int id, Vec2 at, const std::string& what) {
    EXPECT_EQ(s.phase, p) << what;
    EXPECT_EQ(s.id, id) << what;
    EXPECT_NEAR(s.at.x, at.x, 0.01) << what;
    EXPECT_NEAR(s.at.y, at.y, 0.01) << what;
}

}  // namespace

TEST(DesktopInput, WindowPixelsMapToDesignPointsAtTwoWindowSizes) {
    for (auto [w, h] : {std::pair{1350, 768}, std::pair{1024, 768}}) {
        std::string what = std::to_string(w) + "x" + std::to_string(h);
        Desk d(w, h);
        auto seen = listen(d);
        // The mouse is touch 0: press at a quarter of the window, drag to the middle, release at
        // the bottom-right corner.
        mouse(d, SDL_MOUSEBUTTONDOWN, w / 4, h / 4);
        mouse(d, SDL_MOUSEMOTION, w / 2, h / 2);
        mouse(d, SDL_MOUSEBUTTONUP, w, h);
        // Motion without a pressed button is no touch.
        mouse(d, SDL_MOUSEMOTION, 10, 10);
        d.rt->runFrames(1);
        ASSERT_EQ(seen->size(), 3u) << what;
        expectAt((*seen)[0], mt::TouchPhase::Began, 0,
                 {static_cast<float>(w / 4) * 1350.0f / w, 768 - (h / 4) * 768.0f / h}, what);
        expectAt((*seen)[1], mt::TouchPhase::Moved, 0, {675, 384}, what);
        expectAt((*seen)[2], mt::TouchPhase::Ended, 0, {1350, 0}, what);

        // Two fingers are two touches of their own, numbered from 1; the pretend mouse events
        // SDL makes from touches are ignored.
        seen->clear();
        finger(d, SDL_FINGERDOWN, 501, 0.25f, 0.5f);
        finger(d, SDL_FINGERDOWN, 502, 0.75f, 0.25f);
        mouse(d, SDL_MOUSEBUTTONDOWN, 5, 5, SDL_TOUCH_MOUSEID);
        d.rt->runFrames(1);
        finger(d, SDL_FINGERMOTION, 502, 0.5f, 0.5f);
        finger(d, SDL_FINGERUP, 501, 0.25f, 0.5f);
        d.rt->runFrames(1);
        finger(d, SDL_FINGERDOWN, 503, 0.0f, 1.0f);  // takes the number that became free
        d.rt->runFrames(1);
        ASSERT_EQ(seen->size(), 5u) << what;
        expectAt((*seen)[0], mt::TouchPhase::Began, 1, {337.5f, 384}, what);
        expectAt((*seen)[1], mt::TouchPhase::Began, 2, {1012.5f, 576}, what);
        expectAt((*seen)[2], mt::TouchPhase::Moved, 2, {675, 384}, what);
        expectAt((*seen)[3], mt::TouchPhase::Ended, 1, {337.5f, 384}, what);
        expectAt((*seen)[4], mt::TouchPhase::Began, 1, {0, 0}, what);
    }
}

TEST(DesktopInput, WindowToDesignIsExactFit) {
    struct Case {
        Vec2 px;
        mt::Size window;
        Vec2 design;
    };
    const Case cases[] = {
        {{0, 0}, {1024, 768}, {0, 768}},       {{1024, 768}, {1024, 768}, {1350, 0}},
        {{512, 192}, {1024, 768}, {675, 576}}, {{960, 540}, {1920, 1080}, {675, 384}},
        {{100, 0}, {2700, 768}, {50, 768}},
    };
    for (const Case& c : cases) {
        Vec2 got = mt::desktop::windowToDesign(c.px, c.window, {1350, 768});
        EXPECT_NEAR(got.x, c.design.x, 1e-3);
        EXPECT_NEAR(got.y, c.design.y, 1e-3);
    }
}

namespace {
struct CountingApp : mt::Application {
    int back = 0, fore = 0;
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {
        ++back;
        mt::director().stopAnimation();
        mt::sound().pauseMusic();
    }
    void applicationWillEnterForeground() override {
        ++fore;
        mt::director().startAnimation();
        mt::sound().resumeMusic();
    }
};

void windowEvent(Desk& d, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId(d);
    e.window.event = what;
    SDL_PushEvent(&e);
}
}  // namespace

TEST(DesktopInput, MinimiseIsBackgroundAndRestoreIsForeground) {
    Desk d;
    CountingApp app;
    ASSERT_TRUE(d.rt->launch(app));
    auto seen = listen(d);
    mouse(d, SDL_MOUSEBUTTONDOWN, 100, 100);
    d.rt->runFrames(1);
    double before = d.director().time();

    windowEvent(d, SDL_WINDOWEVENT_MINIMIZED);
    d.rt->runFrames(30);
    EXPECT_EQ(app.back, 1);
    EXPECT_TRUE(d.rt->inBackground());
    EXPECT_DOUBLE_EQ(d.director().time(), before) << "no frames run in the background";

    windowEvent(d, SDL_WINDOWEVENT_RESTORED);
    d.rt->runFrames(2);
    EXPECT_EQ(app.fore, 1);
    EXPECT_FALSE(d.rt->inBackground());
    EXPECT_GT(d.director().time(), before);
    // The press that was down when the window went away ends as cancelled.
    ASSERT_EQ(seen->size(), 2u);
    EXPECT_EQ((*seen)[1].phase, mt::TouchPhase::Cancelled);
}

void key(Desk& d, SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = windowId(d);
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

TEST(DesktopInput, EscapeIsTheBackButtonAndCtrlQOrClosingQuits) {
    Desk d;
    int backs = 0;
    mt::Node* layer = d.show([](mt::Node*) {});
    static_cast<mt::Layer*>(layer)->setBackAction([&backs] { return ++backs, true; });
    key(d, SDLK_ESCAPE, true);
    key(d, SDLK_ESCAPE, false);
    EXPECT_TRUE(d.rt->step());
    key(d, SDLK_AC_BACK, true);
    EXPECT_TRUE(d.rt->step());
    EXPECT_EQ(backs, 2);
    EXPECT_FALSE(d.rt->quitRequested());

    key(d, SDLK_q, true);  // Q alone is no quit
    EXPECT_TRUE(d.rt->step());
    key(d, SDLK_q, true, KMOD_LCTRL);
    EXPECT_FALSE(d.rt->step());
    EXPECT_TRUE(d.rt->quitRequested());

    Desk closing;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(closing.rt->step());
}

TEST(DesktopInput, EscapeLeavesFullScreenBeforeItIsTheBackButton) {
    Desk d;
    int backs = 0;
    mt::Node* layer = d.show([](mt::Node*) {});
    static_cast<mt::Layer*>(layer)->setBackAction([&backs] { return ++backs, true; });
    key(d, SDLK_F11, true);
    d.rt->step();
    if (!d.rt->fullscreen()) GTEST_SKIP() << "this video driver has no full screen";
    key(d, SDLK_ESCAPE, true);
    d.rt->step();
    EXPECT_FALSE(d.rt->fullscreen());
    EXPECT_EQ(backs, 0);
    key(d, SDLK_ESCAPE, true);
    d.rt->step();
    EXPECT_EQ(backs, 1);
}

TEST(DesktopInput, KeysAreTouchesOfTheirOwnAtTheirNodesAndRepeatsAreIgnored) {
    Desk d;
    auto seen = listen(d);
    mt::Node* layer = d.engine().director().getRunningScene()->getChildren().front().get();
    for (auto [name, x] : {std::pair{"left", 100.0f}, std::pair{"right", 700.0f}}) {
        auto n = mt::Node::create();
        n->setContentSize({100, 100});
        n->setPosition(x, 100);
        n->setName(name);
        layer->addChild(n);
    }
    d.engine().keys().bindKey("a", {{"left"}});
    d.engine().keys().bindKey(";", {{"right"}});
    key(d, SDLK_a, true);
    key(d, SDLK_SEMICOLON, true);
    key(d, SDLK_a, true, KMOD_NONE, true);
    d.rt->step();
    key(d, SDLK_a, false);
    d.rt->step();
    ASSERT_EQ(seen->size(), 3u);
    EXPECT_EQ((*seen)[0].id, mt::KeyTouches::kFirstId);
    EXPECT_EQ((*seen)[1].id, mt::KeyTouches::kFirstId + 1);
    EXPECT_NEAR((*seen)[1].at.x, 750, 0.01);
    EXPECT_EQ((*seen)[2].phase, mt::TouchPhase::Ended);
    EXPECT_EQ((*seen)[2].id, mt::KeyTouches::kFirstId);
    // A key still down when the window loses the focus is let go.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId(d);
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    d.rt->step();
    ASSERT_EQ(seen->size(), 4u);
    EXPECT_EQ((*seen)[3].phase, mt::TouchPhase::Cancelled);
}

TEST(DesktopInput, MidiNotesFromTheSequencerAndOneLineWithoutIt) {
    struct Case {
        unsigned char type;
        int note, velocity;
        bool isNote;
        int wantVelocity;
    } cases[] = {
        {SND_SEQ_EVENT_NOTEON, 60, 100, true, 100},
        {SND_SEQ_EVENT_NOTEON, 64, 0, true, 0},  // note-on at velocity 0 is a note-off
        {SND_SEQ_EVENT_NOTEOFF, 76, 64, true, 0},
        {SND_SEQ_EVENT_CONTROLLER, 7, 90, false, 0},
        {SND_SEQ_EVENT_PITCHBEND, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        snd_seq_event_t ev{};
        ev.type = c.type;
        ev.data.note.note = static_cast<unsigned char>(c.note);
        ev.data.note.velocity = static_cast<unsigned char>(c.velocity);
        int note = -1, velocity = -1;
        EXPECT_EQ(mt::desktop::MidiInput::note(ev, note, velocity), c.isNote) << int(c.type);
        if (c.isNote) {
            EXPECT_EQ(note, c.note);
            EXPECT_EQ(velocity, c.wantVelocity);
        }
    }
    // Whether or not this machine has a sequencer, opening says so in exactly one line.
    mt::Log log;
    std::vector<std::string> lines;
    log.setSink([&](const std::string& l) { lines.push_back(l); });
    mt::desktop::MidiInput midi(log);
    bool opened = midi.open();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(opened ? "MIDI: listening" : "MIDI: no MIDI system"), std::string::npos)
        << lines[0];
    int calls = 0;
    midi.poll([&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}
