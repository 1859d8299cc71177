/*
 * Runs the band scene frame by frame in a headless runtime and judges it from outside, by node
 * state and by the trace of effects, music, log lines, host calls and scene changes. The fixture
 * builds a fresh runtime before each test and keeps two time marks, the scene's entry and the
 * press on the record button, against which later waits and expected times are written. The trace
 * helpers read what has been recorded since the last clear, so a test that compares a whole list
 * of sounds clears the trace first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/services/HostBridge.h"
#include "game/band/RecordScene.h"
#include "game/platform/HostCalls.h"

namespace {

// until() converts seconds to frames at 60 per second, so this has to agree with it. The tests use
// it as their unit of tolerance: 2 * kFrame allows about 0.033 s.
constexpr double kFrame = 1.0 / 60.0;

class Band : public ::testing::Test {
  protected:
    // SetUp calls this with the defaults; a test may call it again to begin anew with a host that
    // does not answer or with another asset directory. t0 is read after the first frame, so a
    // sound played on entry can lie a frame before it and when() can then give a slightly negative
    // time.
    void start(bool hostAnswers = true, std::string assets = MT_ASSET_DIR) {
        platform::resetSettings();
        mt::HeadlessOptions o;
        o.assets = std::move(assets);
        o.hostAnswers = hostAnswers;
        rt.reset();  // one engine at a time
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        rt->engine().director().runWithScene(RecordScene::scene());
        rt->runFrames(1);
        t0 = rt->time();
    }
    void SetUp() override { start(); }

    // The layer is taken to be the running scene's first child. The result is null without a
    // scene, without children or when that child has another type. switchTo does not check for
    // null, so it must run while the band scene is on.
    RecordScene* layer() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<RecordScene*>(s->getChildren()[0].get());
    }
    // A missing node is recorded as a failure but does not end the test, because EXPECT_NE carries
    // on. The null pointer is still returned, so the path must exist wherever the result is used
    // at once.
    mt::Node* node(const std::string& path) {
        mt::Node* n = rt->find(path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    // Runs until `seconds` after the scene entered.
    void until(double seconds) {
        // Adding 0.5 rounds to the nearest frame instead of cutting one off. With t0 at 1/60 and
        // the clock at 1.0, until(3) gives 121.5, so 121 frames. A target already passed gives
        // zero or less and nothing runs.
        int frames = static_cast<int>((t0 + seconds - rt->time()) * 60.0 + 0.5);
        if (frames > 0) rt->runFrames(frames);
    }
    mt::Vec2 centre(const std::string& path) { return node(path)->getWorldBox().center(); }
    // A point given in a node's own coordinates, in the world.
    mt::Vec2 at(const std::string& path, float x, float y) {
        return node(path)->convertToWorldSpace({x, y});
    }
    // Keeps the entries that start a sound and skips other operations such as volume changes. A
    // missing path becomes an empty string, so such an entry still shows up in an exact
    // comparison.
    std::vector<std::string> played(const char* kind = "effect") {
        std::vector<std::string> out;
        for (auto& e : rt->events(kind))
            if (e.value("op", "") == "play") out.push_back(e.value("path", ""));
        return out;
    }
    std::vector<std::string> logs() {
        std::vector<std::string> out;
        for (auto& e : rt->events("log")) out.push_back(e.value("text", ""));
        return out;
    }
    // Time of the first trace event of kind `ev` whose `field` is `value`, from the scene's entry.
    double when(const std::string& ev, const std::string& field, const std::string& value) {
        // The first match wins, so a repeated action reports its earliest time unless the trace
        // was cleared in between. -1 stands for no match and lies outside the tolerance of the
        // times expected in these tests, so a missing event fails the comparison.
        for (auto& e : rt->events(ev))
            if (e.value(field, "") == value) return e.value("t", 0.0) - t0;
        return -1;
    }
    int bridgeCalls(const std::string& method) {
        int n = 0;
        for (auto& e : rt->events("bridge")) n += e.value("method", "") == method;
        return n;
    }
    // The press time comes from the trace, not from the clock, so it is the moment the scene
    // logged the press. A failed ASSERT leaves this helper but not the calling test, and press
    // then keeps its old value.
    void pressRecord() {
        until(5.5);  // the record button has popped in
        ASSERT_TRUE(rt->tapNode("#155"));
        press = when("log", "text", "ready record 1");
    }
    // Taps the instrument button until the wanted index comes round, so the index must be one the
    // button can reach, 0 to 2. Clearing the trace at the end removes the opening sounds and those
    // of the taps, which lets the caller compare the full list of played sounds.
    void switchTo(int instrument) {
        until(4.5);  // the show's start has sounded
        while (layer()->currentInstrument() != instrument) rt->tapNode("#156");
        rt->clearTrace();
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
    // t0 is on the runtime's own clock, while press counts from t0. That is why until(press + 3)
    // means three seconds after the press.
    double t0 = 0, press = 0;
};

// --- stage, music and buttons ------------------------------------------------------------------

TEST_F(Band, ShowStartsWithCurtainsVoiceBoyAndLoop) {
    until(6);
    EXPECT_NEAR(when("effect", "path", "Effect/cortina.ogg"), 0, 2 * kFrame);
    EXPECT_NEAR(when("effect", "path", "Sons/E_hora_do_show.ogg"), 1.5, 2 * kFrame);
    EXPECT_NEAR(when("music", "path", "Jogo02/loop_jogo_2.mp3"), 4.0, 2 * kFrame);
    EXPECT_TRUE(rt->events("music").back().value("loop", false));
    EXPECT_TRUE(layer()->isMusicPlaying());
    // Curtains open to the sides; the record button has popped in to full size.
    EXPECT_NEAR(node("#163")->getPositionX(), -20, 0.01);
    // The open curtains stand equally far from the middle: -20 and 1370 are both 695 points from
    // 675, where the closed left curtain is expected in the failing host test.
    EXPECT_NEAR(node("#166")->getPositionX(), 1350 + 20, 0.01);
    EXPECT_NEAR(node("#155")->getScale(), 1.0f, 0.01f);
}

TEST_F(Band, RecordButtonIsUntouchableUntilTheLoopStarts) {
    until(3);
    EXPECT_EQ(node("#155")->getScale(), 0);
    // The tap goes to the button's position as a plain touch, so it is delivered there even though
    // the button has scale 0.
    rt->tap(node("#155")->getPosition());
    until(3.5);
    for (const auto& l : logs()) EXPECT_NE(l, "ready record 1");
}

TEST_F(Band, MusicToggleBeforeAndAfterTheLoop) {
    // At 2 s the loop has not begun, since it starts at 4 s. A tap now has to leave the music
    // switched on, with volume 1, and the same button turns it off once the loop is running.
    until(2);
    rt->clearTrace();
    rt->tap({1340, 758});
    EXPECT_EQ(played(), std::vector<std::string>({"Effect/bt.ogg"}));
    ASSERT_FALSE(rt->events("music").empty());
    EXPECT_EQ(rt->events("music").back().value("op", ""), "volume");
    // The default of -1 keeps an event without a volume from passing. This matters most for the
    // later check against 0.0, which a default of 0 would satisfy.
    EXPECT_EQ(rt->events("music").back().value("volume", -1.0), 1.0);
    EXPECT_TRUE(node("#160")->isVisible());
    EXPECT_FALSE(node("#162")->isVisible());
    EXPECT_TRUE(layer()->isMusicPlaying());

    until(5);
    rt->tap({1300, 700});
    EXPECT_EQ(rt->events("music").back().value("op", ""), "volume");
    EXPECT_EQ(rt->events("music").back().value("volume", -1.0), 0.0);
    EXPECT_FALSE(node("#160")->isVisible());
    EXPECT_TRUE(node("#162")->isVisible());
    EXPECT_FALSE(layer()->isMusicPlaying());
}

TEST_F(Band, InstrumentButtonCyclesKeyboardDrumGuitar) {
    // The layer starts at 0, so the first tap gives 1, the second 2, the third wraps to 0 and the
    // fourth shows that the cycle goes on. After each tap one instrument and one button picture
    // may be visible, both with the index of the current instrument.
    const int expected[4] = {1, 2, 0, 1};
    EXPECT_EQ(layer()->currentInstrument(), 0);
    for (int want : expected) {
        ASSERT_TRUE(rt->tapNode("#156"));
        EXPECT_EQ(layer()->currentInstrument(), want);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(node("#" + std::to_string(1000 + i))->isVisible(), i == want);
            EXPECT_EQ(node("#" + std::to_string(157 + i))->isVisible(), i == want);
        }
    }
}

TEST_F(Band, BackButtonLeavesForTheMenuAtOnce) {
    until(1);
    ASSERT_TRUE(rt->tapNode("#154"));
    rt->runFrames(1);
    EXPECT_EQ(played().back(), "Effect/voltar.ogg");
    auto scenes = rt->events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back().value("op", ""), "replace");
    EXPECT_EQ(scenes.back().value("scene", ""), "MenuScene");
    EXPECT_EQ(scenes.back().value("transition", ""), "none");
}

// --- instruments ------------------------------------------------------------------------------

TEST_F(Band, KeyboardBlackKeysBeforeWhiteAndSlides) {
    switchTo(RecordScene::kKeyboard);
    // Lower half of do_s lies over "do" too.
    rt->down(1, at("#1000", 120, 150));
    rt->runFrames(1);
    EXPECT_EQ(played(), std::vector<std::string>({"do_s.ogg"}));
    EXPECT_TRUE(node("do_s")->isVisible());
    EXPECT_FALSE(node("do")->isVisible());

    // A second finger on "mi", then the first slides over "re" to "fa".
    rt->down(2, centre("mi"));
    rt->runFrames(1);
    rt->move(1, at("#1000", 185, 60));  // re
    rt->runFrames(1);
    // This move stays within the key already sounding, so the list below holds re.ogg once. A key
    // sounds when a finger enters it, not on each move.
    rt->move(1, at("#1000", 190, 70));  // still re
    rt->runFrames(1);
    rt->move(1, at("#1000", 405, 60));  // fa
    rt->runFrames(1);
    EXPECT_EQ(played(), std::vector<std::string>({"do_s.ogg", "mi.ogg", "re.ogg", "fa.ogg"}));
    EXPECT_FALSE(node("do_s")->isVisible());
    EXPECT_FALSE(node("re")->isVisible());
    EXPECT_TRUE(node("mi")->isVisible());  // still held by the other finger
    EXPECT_TRUE(node("fa")->isVisible());

    rt->up(1, at("#1000", 405, 60));
    rt->up(2, centre("mi"));
    rt->runFrames(1);
    EXPECT_FALSE(node("mi")->isVisible());
    EXPECT_FALSE(node("fa")->isVisible());
    // The set of active touches must be empty once both fingers are up. An entry left behind would
    // mean the layer still takes a lifted finger for a held one.
    EXPECT_TRUE(layer()->active().empty());

    // Outside every key: nothing.
    rt->clearTrace();
    rt->tap(at("#1000", 5, 290));
    EXPECT_TRUE(played().empty());
}

TEST_F(Band, DrumShortTapAndLongHold) {
    switchTo(RecordScene::kDrum);
    rt->down(1, centre("bumbo"));
    // Ten frames are about 0.17 s, short of the half second that makes a hold. The drum therefore
    // shows its pressed picture but stays silent until the finger lifts.
    rt->runFrames(10);
    EXPECT_TRUE(node("bumbo")->isVisible());
    EXPECT_TRUE(played().empty());
    rt->up(1, centre("bumbo"));
    // The wait carries the time since the press to 50 frames, about 0.83 s. The half-second mark
    // passes within it, so a hold timer surviving the lift would add the long sound to the list.
    rt->runFrames(40);
    EXPECT_EQ(played(), std::vector<std::string>({"dram/bumbo.ogg"}));
    EXPECT_FALSE(node("bumbo")->isVisible());

    rt->clearTrace();
    double down = rt->time();
    rt->down(1, centre("caixa"));
    rt->down(2, centre("prato"));
    rt->runFrames(60);
    rt->up(1, centre("caixa"));
    rt->up(2, centre("prato"));
    rt->runFrames(2);
    EXPECT_EQ(played(), std::vector<std::string>({"dram/caixa_.ogg", "dram/prato_.ogg"}));
    auto effects = rt->events("effect");
    // The expected delay is 0.5 s plus a frame, about 0.517 s, and 1.5 frames of tolerance accept
    // roughly 0.492 to 0.542 s. The sound thus comes during the hold, well before the fingers lift
    // after 60 frames.
    EXPECT_NEAR(effects[0].value("t", 0.0) - down, 0.5 + kFrame, 1.5 * kFrame);
    EXPECT_EQ(logs(), std::vector<std::string>({"play key sound! filename is dram/caixa_.ogg",
                                                "play key sound! filename is dram/prato_.ogg"}));
    EXPECT_FALSE(node("caixa")->isVisible());
}

TEST_F(Band, GuitarFretAreasPickTheFret) {
    switchTo(RecordScene::kGuitar);
    struct Case {
        float x;
        const char* sound;
    };
    // Along string 3 (y = 132 in the guitar): fret areas 1..6 on the neck, 0 over the body, none
    // at the nut's edge.
    const Case cases[] = {{170, "guitar/3_1.mp3"},  {410, "guitar/3_3.mp3"},
                          {650, "guitar/3_5.mp3"},  {770, "guitar/3_0.mp3"},
                          {1000, "guitar/3_0.mp3"}, {100, "guitar/3_0.mp3"}};
    // The file name is the string, then the fret: x = 410 on string 3 gives guitar/3_3.mp3. At x =
    // 100 the point is still on the string but in no fret area, so fret 0 sounds just as it does
    // over the body.
    for (const Case& c : cases) {
        rt->clearTrace();
        rt->tap(at("#1002", c.x, 132));
        EXPECT_EQ(played(), std::vector<std::string>({c.sound})) << c.x;
    }
    EXPECT_TRUE(node("#10023")->isVisible());
    EXPECT_FLOAT_EQ(node("#10023")->getScaleX(), 0.8f);
    // 130 frames are a little over two seconds, by which time the string's swing has died down to
    // a vertical scale of 0.
    rt->runFrames(130);
    EXPECT_FLOAT_EQ(node("#10023")->getScaleY(), 0.0f);

    rt->clearTrace();
    rt->tap(at("#1002", 50, 132));   // the head: no string
    rt->tap(at("#1002", 600, 280));  // above the strings
    EXPECT_TRUE(played().empty());
}

TEST_F(Band, GuitarStrumPlaysEachNewStringOnce) {
    // Six touch positions give four sounds. The move along string 1 and the step from y = 132 to
    // 120 stay on the string last played, so they are silent. With x at 950 or more the finger is
    // over the body, which makes each sound fret 0.
    switchTo(RecordScene::kGuitar);
    rt->down(1, at("#1002", 1000, 60));  // string 1
    rt->runFrames(1);
    EXPECT_NEAR(node("#10021")->getScaleY(), 1.0f, 0.01f);
    rt->move(1, at("#1002", 950, 62));  // along string 1
    rt->runFrames(1);
    for (float y : {96.0f, 132.0f, 120.0f, 168.0f})  // strings 2, 3, back on 3, 4
    {
        rt->move(1, at("#1002", 1000, y));
        rt->runFrames(1);
    }
    rt->up(1, at("#1002", 1000, 168));
    rt->runFrames(1);
    EXPECT_EQ(played(), std::vector<std::string>({"guitar/1_0.mp3", "guitar/2_0.mp3",
                                                  "guitar/3_0.mp3", "guitar/4_0.mp3"}));
    EXPECT_TRUE(layer()->active().empty());
}

// --- recording --------------------------------------------------------------------------------

TEST_F(Band, RecordingTimelineFromPressToShareOffer) {
    pressRecord();
    // Shifts a trace time so that it counts from the press, but passes -1 on unchanged, so that a
    // missing event stays recognisable in the failure message.
    auto sinceT = [&](const std::string& ev, const std::string& f, const std::string& v) {
        double t = when(ev, f, v);
        return t < 0 ? -1 : t - press;
    };
    // Countdown numbers: each is shown for its second, moving away from the clock.
    const float p = node("#192")->getPositionY();
    // The countdown starts 4 s after the press and gives each number one second. Looking at 4.3,
    // 5.3 and 6.3 falls inside those seconds, when one number may be opaque and the other two must
    // be fully faded.
    for (int i = 0; i < 3; ++i) {
        until(press + 4.3 + i);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(node("#" + std::to_string(201 + j))->getOpacity() > 0, i == j)
                << "number " << j << " at " << 4.3 + i;
        EXPECT_LT(node("#" + std::to_string(201 + i))->getPositionY(), p);
    }
    // That is 40.5 s after the press and 30.5 s into the recording. At one turn in 60 s the hand
    // stands near 183 degrees, within the 4 degrees allowed around 180 below.
    until(press + 10.1 + 30.4);
    EXPECT_TRUE(node("#192")->isVisible());
    EXPECT_FALSE(node("#155")->isVisible());
    EXPECT_FALSE(node("#40")->isVisible());
    EXPECT_TRUE(node("#215")->isVisible());
    // 30 s into the recording: half a turn, two marks in.
    EXPECT_NEAR(node("#200")->getRotation(), 180, 4);
    EXPECT_EQ(node("#196")->getOpacity(), 255);
    EXPECT_EQ(node("#197")->getOpacity(), 255);
    EXPECT_EQ(node("#198")->getOpacity(), 0);

    until(press + 73);
    // Each step is scheduled from the one before; game time is exact, so none drifts. The press
    // is logged as its touch is delivered, before its frame's time is added: the steps count
    // from that frame's end (trace times carry three decimals).
    const struct {
        const char* ev;
        const char* field;
        const char* value;
        double at;
    } steps[] = {{"log", "text", "ready record 2", 2},
                 {"log", "text", "ready record 3", 4},
                 {"effect", "path", "Effect/countdown.ogg", 4},
                 {"log", "text", "ready record 4", 7},
                 {"effect", "path", "Sons/Gravando.ogg", 7},
                 {"log", "text", "start record!", 10},
                 {"bridge", "method", "startRecording", 10},
                 {"log", "text", "record timeout!", 70},
                 {"log", "text", "stop record!", 70},
                 {"bridge", "method", "stopRecording", 70},
                 {"bridge", "method", "showEveryplaySharing", 72}};
    // Both times behind a difference are rounded to three decimals, each by up to 0.0005 s, so
    // together they can be off by 0.001 s. The tolerance is a hair wider to leave room for
    // floating-point error.
    for (const auto& s : steps)
        EXPECT_NEAR(sinceT(s.ev, s.field, s.value), s.at + kFrame, 1.001e-3) << s.value;
    EXPECT_EQ(bridgeCalls("stopRecording"), 1);

    // The stage is whole again and plays as before.
    until(press + 75);
    for (const char* shown : {"#154", "#155", "#40"})
        EXPECT_TRUE(node(shown)->isVisible()) << shown;
    for (const char* hidden : {"#127", "#218", "#192", "#215"})
        EXPECT_FALSE(node(hidden)->isVisible()) << hidden;
    EXPECT_EQ(node("#200")->getRotation(), 0);
    EXPECT_NEAR(node("#163")->getPositionX(), -20, 0.01);
    EXPECT_FALSE(layer()->isRecording());
    rt->clearTrace();
    rt->tap(centre("sol"));
    EXPECT_EQ(played(), std::vector<std::string>({"sol.ogg"}));
}

TEST_F(Band, TapOnTheClockStopsEarlyOnce) {
    pressRecord();
    until(press + 3);
    rt->tapNode("#192");  // during the countdown: nothing is recording yet
    // Thirty seconds after the press is 20 s into the recording, far from the timeout at 70 s, so
    // the stop that follows can come from the tap alone.
    until(press + 30);
    EXPECT_EQ(bridgeCalls("stopRecording"), 0);
    ASSERT_TRUE(rt->tapNode("#192"));
    EXPECT_EQ(bridgeCalls("stopRecording"), 1);
    EXPECT_NEAR(when("log", "text", "stop record!") - press, 30, 2 * kFrame);  // at once
    rt->tapNode("#192");  // the clock is still shown while the curtains close
    // The wait runs past 70 s, when the timeout would have fired. An early stop has to cancel it,
    // or a second stop or a timeout line would appear in the trace.
    until(press + 90);
    EXPECT_EQ(bridgeCalls("stopRecording"), 1);
    EXPECT_EQ(bridgeCalls("showEveryplaySharing"), 1);
    for (const auto& l : logs()) EXPECT_NE(l, "record timeout!");
    EXPECT_TRUE(node("#155")->isVisible());
}

TEST_F(Band, FailingHostCallEndsItsStep) {
    const char* methods[] = {"startRecording", "stopRecording", "showEveryplaySharing"};
    for (const char* failing : methods) {
        SCOPED_TRACE(failing);
        // The host answers nothing by default here. The loop below then registers the other two
        // methods, so the one under test is the single call that goes unanswered, and a restart
        // per method gives each its own trace and press time.
        start(false);
        for (const char* m : methods)
            if (std::string(m) != failing)
                rt->engine().bridge().registerMethod(
                    platform::kEveryplayClass, m,
                    std::string(m) == "showEveryplaySharing" ? platform::kBoolSignature
                                                             : platform::kVoidSignature,
                    [](const std::vector<std::string>&) { return mt::HostResult{true}; });
        pressRecord();
        until(press + 80);
        std::string f = failing;
        // The recording set stays in every case; the child leaves with the recording back button.
        EXPECT_TRUE(node("#192")->isVisible());
        EXPECT_TRUE(node("#218")->isVisible());
        EXPECT_FALSE(node("#155")->isVisible());
        // How far the stage got shows where the chain broke. A failed start never turns the hand
        // and asks for no stop, a failed stop leaves the curtains open and skips sharing, and a
        // failed sharing call comes after the curtains have closed.
        if (f == "startRecording") {
            EXPECT_EQ(node("#200")->getRotation(), 0);
            EXPECT_EQ(bridgeCalls("stopRecording"), 0);
            EXPECT_NEAR(node("#163")->getPositionX(), -20, 0.01);
        } else if (f == "stopRecording") {
            EXPECT_EQ(bridgeCalls("stopRecording"), 1);
            EXPECT_EQ(bridgeCalls("showEveryplaySharing"), 0);
            EXPECT_NEAR(node("#163")->getPositionX(), -20, 0.01);  // curtains stay open
        } else {
            EXPECT_EQ(bridgeCalls("showEveryplaySharing"), 1);
            EXPECT_NEAR(node("#163")->getPositionX(), 675, 0.01);  // closed by the stop
        }
        ASSERT_TRUE(rt->tapNode("#218"));
        rt->runFrames(1);
        EXPECT_EQ(rt->events("scene").back().value("scene", ""), "MenuScene");
    }
}

TEST_F(Band, RecordingBackButtonStopsARunningRecordingFirst) {
    pressRecord();
    until(press + 15);
    ASSERT_TRUE(layer()->isRecording());
    ASSERT_TRUE(rt->tapNode("#218"));
    rt->runFrames(1);
    EXPECT_EQ(bridgeCalls("stopRecording"), 1);
    EXPECT_EQ(played().back(), "Effect/voltar.ogg");
    EXPECT_EQ(rt->events("scene").back().value("scene", ""), "MenuScene");
    // In the timeline test sharing follows the stop by 2 s. These 120 frames cover about that
    // time, so a sharing step still pending after the scene was left would show up.
    rt->runFrames(120);
    EXPECT_EQ(bridgeCalls("showEveryplaySharing"), 0);
}

TEST_F(Band, MissingPackStillBuildsAStage) {
    std::filesystem::path empty = std::filesystem::temp_directory_path() / "mt-band-empty-pack";
    std::filesystem::create_directories(empty);
    start(true, empty.string());
    ASSERT_NE(layer(), nullptr);
    bool named = false;
    for (const auto& l : logs()) named = named || l.find("Jogo02/Jogo02.csb") != std::string::npos;
    EXPECT_TRUE(named);
    // These taps land where the timeline's other tests find an instrument and the music button.
    // Nothing is expected of them except that a stage without its layout survives them.
    rt->tap({675, 150});
    rt->tap({1340, 758});
    until(80);
    EXPECT_EQ(layer()->currentInstrument(), 0);
}

}  // namespace
