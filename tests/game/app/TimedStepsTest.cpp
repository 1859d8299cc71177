// From launch: every timed step of the game lands on the frame its time names (60 frames a second).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/app/AppState.h"
#include "game/app/GameApplication.h"
#include "game/chooser/ChooserState.h"
#include "game/memory/MemoryState.h"
#include "game/platform/HostCalls.h"

namespace {

struct Seen {
    long frame = -1;
    double t = -1;
};

class TimedSteps : public ::testing::Test {
  protected:
    void SetUp() override {
        app::resetAppState();
        platform::resetSettings();
        memory::resetMemoryState();
        chooser::resetChooserState();
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        ASSERT_TRUE(rt->launch(app));
    }
    void TearDown() override {
        rt.reset();
        app::resetAppState();
    }
    // The first trace line from `from` on of event `ev` whose `field` is `value`.
    Seen first(const std::string& ev, const std::string& field, const std::string& value,
               size_t from = 0) {
        const auto& lines = rt->lines();
        for (size_t i = from; i < lines.size(); ++i) {
            auto j = mt::TraceFields::parse(lines[i]);
            if (j.value("ev", "") == ev && j.value(field, "") == value)
                return {j.value("frame", -1L), j.value("t", -1.0)};
        }
        return {};
    }
    long frame() { return static_cast<long>(rt->engine().director().frameCount()); }
    std::string running() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        return s ? s->className() : "";
    }
    void runUntilScene(const std::string& scene) {
        for (int i = 0; i < 600 && running() != scene; ++i) rt->runFrames(1);
        ASSERT_EQ(running(), scene);
    }
    void tap(const std::string& path) { ASSERT_TRUE(rt->tapNode(path)) << path; }

    // One timed step: where it was measured, where it counts from and the time it names.
    struct Step {
        std::string what;
        long at;
        long from;
        double seconds;
    };
    void expectOnTheirFrames(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            ASSERT_GE(s.at, 0) << s.what << " did not happen";
            EXPECT_EQ(s.at - s.from, std::lround(s.seconds * 60)) << s.what;
        }
    }

    GameApplication app;
    std::unique_ptr<mt::HeadlessRuntime> rt;
};

TEST_F(TimedSteps, SplashCloudsAndTheRecordingShow) {
    // The splash enters in frame 1, its timer counts from there and asks for the menu in frame
    // 240 (4.000 s); the change is applied at the start of the next frame.
    rt->runFrames(241);
    const Seen menu = first("scene", "op", "replace");
    ASSERT_EQ(running(), "MenuScene");
    EXPECT_EQ(menu.frame, 241);
    EXPECT_DOUBLE_EQ(menu.t, 4.0);

    // A new cloud starts at the right edge in the frame it is made; the menu was built in frame
    // 240 and its timers count from the frame it entered.
    mt::Node* layer = rt->engine().director().getRunningScene()->getChildren().front().get();
    const float startX = 1350 + 242;
    std::vector<long> clouds;
    for (int i = 0; i < 1810; ++i) {
        rt->runFrames(1);
        for (const auto& c : layer->getChildren())
            if (c->shownPicture() == "Menu/Ceu.png" && c->getPositionX() == startX)
                clouds.push_back(frame());
    }
    ASSERT_EQ(clouds.size(), 2u);

    // The band: the second wagon, then the record button once it has popped in.
    tap("#107");
    runUntilScene("RecordScene");
    rt->advance(5.5);
    const size_t pressFrom = rt->lines().size();
    tap("#155");
    const Seen press = first("log", "text", "ready record 1", pressFrom);
    ASSERT_GE(press.frame, 0);
    rt->advance(73);
    auto log = [&](const char* text) { return first("log", "text", text, pressFrom).frame; };
    auto effect = [&](const char* path) { return first("effect", "path", path, pressFrom).frame; };
    auto host = [&](const char* m) { return first("bridge", "method", m, pressFrom).frame; };
    const long p = press.frame;
    expectOnTheirFrames({
        {"first cloud", clouds[0], 240, 15},
        {"second cloud", clouds[1], 240, 30},
        {"recording set", log("ready record 2"), p, 2},
        {"countdown", log("ready record 3"), p, 4},
        {"countdown sound", effect("Effect/countdown.ogg"), p, 4},
        {"recording voice", log("ready record 4"), p, 7},
        {"recording voice sound", effect("Sons/Gravando.ogg"), p, 7},
        {"recording starts", log("start record!"), p, 10},
        {"host starts recording", host("startRecording"), p, 10},
        {"recording times out", log("record timeout!"), p, 70},
        {"host stops recording", host("stopRecording"), p, 70},
        {"sharing offered", host("showEveryplaySharing"), p, 72},
    });
}

TEST_F(TimedSteps, MemoryGameFirstNoteTwoSecondsAfterSetUp) {
    runUntilScene("MenuScene");
    rt->advance(2.5);
    tap("wagon3Item");
    runUntilScene("SequenceMemory");
    rt->advance(1.0);
    tap("musicONE");
    rt->advance(2.0);
    tap("stringsButton");
    runUntilScene("SimonGame");
    // Set up in the frame the button fired; the change to its scene is applied a frame later.
    const long setUp = first("scene", "scene", "SimonGame").frame - 1;
    rt->advance(2.5);
    long note = -1;
    for (const std::string& l : rt->lines()) {
        auto j = mt::TraceFields::parse(l);
        if (j.value("ev", "") == "effect" && j.value("op", "") == "play" &&
            j.value("path", "").rfind("SimonGame/Musicas/", 0) == 0) {
            note = j.value("frame", -1L);
            break;
        }
    }
    expectOnTheirFrames({{"first note", note, setUp, 2}});
}

}  // namespace
