// The band stage under a child's hands: chords lifted one finger at a time, trembling fingers,
// instruments switched under held keys, impatient presses and the music toggle. One row per case:
// the instrument and the moment, a short script of touches, and what the trace and the tree show.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/app/GameApplication.h"
#include "game/band/RecordScene.h"
#include "game/platform/HostCalls.h"
#include "tests/game/TouchScript.h"

namespace {

// Launches the game straight into the band stage and plays one table row per test: an instrument,
// a starting moment, a touch script and a check of the trace and the node tree. The test switches
// to the instrument, runs frames up to the moment, clears the trace, turns the script's node paths
// into coordinates and runs it, then hands the fixture to the row's check. The type is declared
// ahead because a row stores a function that takes the fixture, while the fixture needs the
// complete row type as its parameter.
class Hands;

// The music toggle is the window's top-right corner: "1340 758". Points in scripts: "$PATH" is a
// node's centre, "$PATH:X,Y" a point in that node's own coordinates.
struct Row {
    // The test's name is built from the letters and digits of this sentence. GoogleTest needs
    // unique names, so two rows must differ in more than punctuation.
    const char* name;
    int instrument;  // switched to before the script; -1 leaves the stage as it enters
    double at;       // seconds after the stage entered when the script starts
    const char* script;
    std::function<void(Hands&)> expect;
};

class Hands : public ::testing::TestWithParam<Row> {
  public:
    Hands() : rt(options()) {}
    static mt::HeadlessOptions options() {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        return o;
    }
    // Launched as the game is, so that the script's background and foreground reach the app.
    void SetUp() override {
        platform::resetSettings();
        app.firstScene = [] { return RecordScene::scene(); };
        ASSERT_TRUE(rt.launch(app));
        rt.runFrames(1);
        // Taken after the first frame, in which the stage is up; the rows' moments count from
        // here.
        t0 = rt.time();
    }

    // Looked up at each call because the running scene can change. It is null once the stage has
    // been left, so checks that use the result need the stage to be running still.
    RecordScene* layer() {
        mt::Scene* s = rt.engine().director().getRunningScene();
        if (!s) return nullptr;
        for (const auto& c : s->getChildren())
            if (auto* l = dynamic_cast<RecordScene*>(c.get())) return l;
        return nullptr;
    }
    mt::Node* node(const std::string& path) {
        mt::Node* n = rt.find(path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    void until(double seconds) {
        // Rounds to the nearest frame: 4.5 s ahead gives 270. A moment already reached runs
        // nothing, as can happen when switching instruments has used up the time.
        int frames = static_cast<int>((t0 + seconds - rt.time()) * 60.0 + 0.5);
        if (frames > 0) rt.runFrames(frames);
    }
    void runScript(const std::string& script) {
        // Every point is worked out here, before the first touch, so a node that moves during the
        // script is still touched at its old place.
        std::string text = testing_support::expandPoints(script, [&](const std::string& token) {
            size_t colon = token.find(':');
            mt::Node* n = node(token.substr(0, colon));
            // node() has already reported the missing path; a default point lets the expansion
            // finish.
            if (!n) return mt::Vec2{};
            if (colon == std::string::npos) return n->getWorldBox().center();
            float x = 0, y = 0;
            // "#1002:1000,60" means the point (1000, 60) inside node #1002, which is then
            // converted to world coordinates for the script.
            std::sscanf(token.c_str() + colon + 1, "%f,%f", &x, &y);
            return n->convertToWorldSpace({x, y});
        });
        std::string error;
        ASSERT_EQ(rt.run(text, error), 0) << error;
    }
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (auto& e : rt.events("effect"))
            if (e.value("op", "") == "play") out.push_back(e.value("path", ""));
        return out;
    }
    int logCount(const std::string& text) {
        int n = 0;
        for (auto& e : rt.events("log")) n += e.value("text", "") == text;
        return n;
    }
    int playedCount(const std::string& path) {
        int n = 0;
        for (const std::string& p : played()) n += p == path;
        return n;
    }
    std::vector<std::string> musicOps() {
        std::vector<std::string> out;
        for (auto& e : rt.events("music")) out.push_back(e.value("op", ""));
        return out;
    }
    // The node with a key's name is visible only while the key is lit, yet scripts can aim at its
    // box while it is hidden.
    bool lit(const char* name) { return node(name)->isVisible(); }
    void expectLoopOff() {
        EXPECT_TRUE(layer()->isMusicOff());
        EXPECT_FALSE(layer()->isMusicPlaying());
        EXPECT_TRUE(node("#162")->isVisible());
        EXPECT_FALSE(node("#160")->isVisible());
        // The loop is silenced through its volume, so the flags and the two buttons alone would
        // not show that it cannot be heard.
        EXPECT_EQ(rt.engine().sound().musicVolume(), 0.0f);
    }

    mt::HeadlessRuntime rt;
    GameApplication app;
    double t0 = 0;
};

using Strings = std::vector<std::string>;

const Row kRows[] = {
    {"a key held while the instrument is switched goes dark and is not played as a pad",
     RecordScene::kKeyboard, 4.5,
     "down 1 $do\nframes 1\ntap $#156\nframes 2\nup 1 $do\nframes 40\n",
     [](Hands& h) {
         // One press of #156 goes from the keyboard to the drum, and a second, as in the next row,
         // to the guitar.
         EXPECT_EQ(h.layer()->currentInstrument(), RecordScene::kDrum);
         EXPECT_EQ(h.played(), Strings{"do.ogg"});
         EXPECT_FALSE(h.lit("do"));
         EXPECT_TRUE(h.rt.events("missing").empty());
         EXPECT_TRUE(h.layer()->active().empty());
     }},
    {"a key held while the instrument is switched twice does not stay lit on the guitar",
     RecordScene::kKeyboard, 4.5,
     "down 1 $do\nframes 1\ntap $#156\ntap $#156\nup 1 $do\nframes 2\n",
     [](Hands& h) {
         EXPECT_EQ(h.layer()->currentInstrument(), RecordScene::kGuitar);
         EXPECT_EQ(h.played(), Strings{"do.ogg"});
         EXPECT_FALSE(h.lit("do"));
     }},
    {"a pad held while the instrument is switched gives no long stroke", RecordScene::kDrum, 4.5,
     "down 1 $bumbo\nframes 10\ntap $#156\nwait 1\nup 1 $bumbo\nframes 5\n",
     [](Hands& h) {
         // A pad sounds on an early lift or after a long hold. The switch comes after 10 frames,
         // before either, and must cancel both.
         EXPECT_TRUE(h.played().empty());
         EXPECT_FALSE(h.lit("bumbo"));
         EXPECT_EQ(h.logCount("play key sound! filename is dram/bumbo_.ogg"), 0);
     }},
    {"lifting one finger of a chord darkens only its key and trembling fingers play nothing more",
     RecordScene::kKeyboard, 4.5,
     "down 1 $do\ndown 2 $mi\ndown 3 $sol\nframes 1\nup 2 $mi\nframes 1\n"
     "move 1 $do+1,0\nmove 3 $sol+0,2\nframes 1\nmove 1 $do+2,1\nframes 1\n",
     [](Hands& h) {
         EXPECT_EQ(h.played(), (Strings{"do.ogg", "mi.ogg", "sol.ogg"}));
         EXPECT_TRUE(h.lit("do"));
         EXPECT_FALSE(h.lit("mi"));
         EXPECT_TRUE(h.lit("sol"));
         // Fingers 1 and 3 are still down; the small moves stay inside their keys and add no play.
         EXPECT_EQ(h.layer()->active().size(), 2u);
     }},
    {"a finger sliding off its key darkens it and leaves the other finger's key lit",
     RecordScene::kKeyboard, 4.5,
     "down 1 $do\ndown 2 $sol\nframes 1\nmove 2 $la\nframes 1\nmove 1 $do+1,1\nframes 1\n",
     [](Hands& h) {
         EXPECT_EQ(h.played(), (Strings{"do.ogg", "sol.ogg", "la.ogg"}));
         EXPECT_TRUE(h.lit("do"));
         EXPECT_FALSE(h.lit("sol"));
         EXPECT_TRUE(h.lit("la"));
     }},
    {"a guitar string under a finger does not sound again when another finger lifts",
     RecordScene::kGuitar, 4.5,
     "down 1 $#1002:1000,60\ndown 2 $#1002:1000,132\nframes 1\nup 1 $#1002:1000,60\nframes 1\n"
     "move 2 $#1002:1001,133\nframes 1\nmove 2 $#1002:1002,131\nframes 1\n",
     [](Hands& h) {
         // The two heights, 60 and 132, fall on different strings. After finger 1 lifts, the
         // one-unit moves of finger 2 must not pluck its string again.
         EXPECT_EQ(h.played(), (Strings{"guitar/1_0.mp3", "guitar/3_0.mp3"}));
     }},
    {"lifting one finger on the drum strikes only its pad; the other is held into its long stroke",
     RecordScene::kDrum, 4.5,
     "down 1 $bumbo\ndown 2 $caixa\nframes 6\nup 1 $bumbo\nwait 1\nup 2 $caixa\nframes 2\n",
     [](Hands& h) {
         // The first pad is lifted after 6 frames, 0.1 s, and gives the short stroke. The second
         // is held for over a second and gives the long one, with nothing added when it lifts.
         EXPECT_EQ(h.played(), (Strings{"dram/bumbo.ogg", "dram/caixa_.ogg"}));
         EXPECT_FALSE(h.lit("bumbo"));
         EXPECT_FALSE(h.lit("caixa"));
     }},
    {"a second press of the record button does not restart the show", -1, 5.5,
     "tap $#155\nframes 3\ntap $#155\nwait 2.5\n",
     [](Hands& h) {
         EXPECT_EQ(h.logCount("ready record 1"), 1);
         // The second step comes 2 s after a press. The script runs about 2.5 s past the second
         // press, so a restarted show would have logged it twice.
         EXPECT_EQ(h.logCount("ready record 2"), 1);
         EXPECT_EQ(h.playedCount("Effect/cortina.ogg"), 2);  // closed once, opened once
         EXPECT_TRUE(h.layer()->isRecordFlowRunning());
     }},
    {"the back and record buttons lifted together leave once", -1, 5.5,
     "down 1 $#154\ndown 2 $#155\nframes 1\nup 1 $#154\nup 2 $#155\nframes 2\n",
     [](Hands& h) {
         auto scenes = h.rt.events("scene");
         ASSERT_EQ(scenes.size(), 1u);
         EXPECT_EQ(scenes[0].value("scene", ""), "MenuScene");
         EXPECT_EQ(h.logCount("ready record 1"), 0);
         EXPECT_EQ(h.playedCount("Effect/voltar.ogg"), 1);
     }},
    {"the loop turned off before it starts starts muted and stays off", -1, 1.0,
     "tap 1340 758\ntap 1340 758\nwait 3.5\n",
     [](Hands& h) {
         // The play comes after the volume changes, so the loop's volume is already set when it
         // starts.
         EXPECT_EQ(h.musicOps(), (Strings{"volume", "volume", "volume", "play"}));
         h.expectLoopOff();
     }},
    {"the toggle mutes the loop instead of pausing it, and background and foreground keep it off",
     -1, 5.0, "tap 1340 758\nbackground\nforeground\nframes 2\n",
     [](Hands& h) {
         h.expectLoopOff();
         // Coming back to the foreground may resume the loop but must not start it afresh.
         for (const std::string& op : h.musicOps()) EXPECT_NE(op, "play");
     }},
};

// GoogleTest finds this by argument-dependent lookup and prints the sentence; without it a failing
// row would appear as raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

TEST_P(Hands, Row) {
    const Row& row = GetParam();
    // Rows with -1 skip this wait as well as the switch, which lets one of them start at 1.0 s,
    // before the loop plays.
    if (row.instrument >= 0) {
        until(4.5);  // the show's start has sounded
        while (layer()->currentInstrument() != row.instrument) ASSERT_TRUE(rt.tapNode("#156"));
    }
    until(row.at);
    // Drops the sounds of the show's start and of the switching, so the row's counts cover its
    // script alone.
    rt.clearTrace();
    runScript(row.script);
    row.expect(*this);
}

INSTANTIATE_TEST_SUITE_P(Band, Hands, ::testing::ValuesIn(kRows), [](const auto& info) {
    return testing_support::testName(info.param.name);
});

}  // namespace
