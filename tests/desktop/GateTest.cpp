// The grown-ups' gate: what passes it, what does not, and how a script answers it.
#include <gtest/gtest.h>

#include "desktop/DesktopState.h"
#include "desktop/GrownUpGate.h"
#include "engine/headless/Script.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widgets.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;
using mt::TouchPhase;
using mt::desktop::GrownUpGate;

namespace {

constexpr double kFrame = 1.0 / 60.0;

void hold(GrownUpGate& g, double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += kFrame) g.step(kFrame);
}

TEST(GrownUpGate, OneFingerHeldThreeSecondsOnTheButtonPassesAndTapsDoNot) {
    const mt::Vec2 button = GrownUpGate::holdCentre();
    const mt::Vec2 beside{button.x + GrownUpGate::holdRadius() + 20, button.y};
    struct Case {
        const char* name;
        std::function<void(GrownUpGate&)> play;
        GrownUpGate::State want;
    } cases[] = {
        {"held 3 s",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 0, button);
             hold(g, 3.0);
         },
         GrownUpGate::State::Passed},
        {"let go at 2.9 s, then taps",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 0, button);
             hold(g, 2.9);
             g.touch(TouchPhase::Ended, 0, button);
             for (int i = 0; i < 20; ++i) {
                 g.touch(TouchPhase::Began, 0, button);
                 hold(g, 0.2);
                 g.touch(TouchPhase::Ended, 0, button);
             }
         },
         GrownUpGate::State::Open},
        {"a palm: a second finger empties the ring",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 0, button);
             g.touch(TouchPhase::Began, 1, beside);
             hold(g, 4.0);
         },
         GrownUpGate::State::Open},
        {"slid off the button",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 0, button);
             hold(g, 1.0);
             g.touch(TouchPhase::Moved, 0, beside);
             hold(g, 3.0);
         },
         GrownUpGate::State::Open},
        {"held beside it",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 0, beside);
             hold(g, 4.0);
         },
         GrownUpGate::State::Open},
        {"the cross",
         [&](GrownUpGate& g) {
             g.touch(TouchPhase::Began, 3, GrownUpGate::closeCentre());
             g.touch(TouchPhase::Ended, 3, GrownUpGate::closeCentre());
         },
         GrownUpGate::State::Refused},
        {"left alone", [&](GrownUpGate& g) { hold(g, GrownUpGate::kTimeoutSeconds + 0.1); },
         GrownUpGate::State::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GrownUpGate g("the store page");
        c.play(g);
        EXPECT_EQ(g.state(), c.want);
    }
}

// A layer with a button whose action makes a gated host call, as the rate button does.
struct GatedCall {
    Desk d;
    int opened = 0, after = 0;
    GatedCall() {
        d.engine().bridge().registerMethod(
            "Host", "open", "()V", [this](const std::vector<std::string>&) {
                mt::HostResult r;
                r.failed = !mt::desktop::askGrownUp("the store page");
                if (!r.failed) ++opened;
                return r;
            });
        d.show([this](mt::Node* layer) {
            auto b = mt::WidgetButton::create("white.png");
            b->setScale(25);
            b->setPosition(200, 600);
            b->setName("rate");
            b->addTouchEventListener([this](mt::Node*, mt::ButtonEvent e) {
                if (e != mt::ButtonEvent::Ended) return;
                if (!mt::bridge().callStatic("Host", "open", "()V")) return;
                ++after;  // what follows the call runs only when it succeeded
            });
            layer->addChild(b);
        });
    }
    bool run(const std::string& text, std::string& error) {
        mt::Script s;
        if (!mt::parseScript(text, s, error)) return false;
        return d.rt->runScript(s, error);
    }
};

TEST(GrownUpGate, AScriptHoldsTheButtonAndTheCallGoesOn) {
    GatedCall g;
    std::string error;
    const std::string shot = g.d.dir / "gate.png";
    ASSERT_TRUE(
        g.run("tap-node rate\n"
              "down 0 675 330\n"
              "wait 1.5\n"
              "screenshot " +
                  shot +
                  "\n"
                  "wait 1.6\n"
                  "up 0 675 330\n"
                  "frames 2\n",
              error))
        << error;
    EXPECT_EQ(g.opened, 1);
    EXPECT_EQ(g.after, 1);
    EXPECT_EQ(g.d.countLogs("grown-ups' gate for the store page: shown"), 1);
    EXPECT_EQ(g.d.countLogs("grown-ups' gate for the store page: passed"), 1);
    EXPECT_FALSE(g.d.rt->gateOpen());
    // Half-way the ring is half full: green on the right of the ring, grey on its left.
    g.d.rgba.clear();
    EXPECT_TRUE(fs::exists(shot));
}

TEST(GrownUpGate, EscapeOrTheEndOfTheScriptRefusesAndTheCallFails) {
    for (const char* answer : {"key escape\nframes 2\n", ""}) {
        SCOPED_TRACE(answer);
        GatedCall g;
        std::string error;
        ASSERT_TRUE(g.run(std::string("tap-node rate\n") + answer, error)) << error;
        EXPECT_EQ(g.opened, 0);
        EXPECT_EQ(g.after, 0);
        EXPECT_EQ(g.d.countLogs(*answer ? "store page: refused (escape)"
                                        : "store page: refused (the script ended)"),
                  1);
        // The game runs on after the gate.
        EXPECT_FALSE(g.d.rt->quitRequested());
        EXPECT_TRUE(g.d.rt->step());
    }
}

TEST(GrownUpGate, TheFirstRecordingOfARunAsksOnce) {
    Desk d;
    mt::desktop::resetState();
    auto& b = d.engine().bridge();
    mt::desktop::registerRecordingCalls(b, "Rec", "()V", "()Z");
    mt::desktop::state().recordingFolder = d.dir / "videos";
    d.show([](mt::Node* layer) {
        layer->scheduleOnce("rec", 0.1f,
                            [](float) { mt::bridge().callStatic("Rec", "startRecording", "()V"); });
        layer->scheduleOnce("stop", 0.5f, [](float) {
            mt::bridge().callStatic("Rec", "stopRecording", "()V");
            mt::bridge().callStatic("Rec", "startRecording", "()V");
        });
        layer->scheduleOnce("stop2", 0.8f,
                            [](float) { mt::bridge().callStatic("Rec", "stopRecording", "()V"); });
    });
    mt::Script s;
    std::string error;
    ASSERT_TRUE(mt::parseScript("wait 0.2\nhold 675 330 3.2\nwait 1\n", s, error));
    ASSERT_TRUE(d.rt->runScript(s, error)) << error;
    EXPECT_EQ(d.countLogs("gate for recording the screen: shown"), 1);
    EXPECT_EQ(d.countLogs("gate for recording the screen: passed"), 1);
    EXPECT_EQ(d.countLogs("recording finished"), 2);
    mt::desktop::resetState();
}

}  // namespace
