// The back key in each scene, and the instruments played from the computer keyboard and MIDI.
#include <gtest/gtest.h>

#include <functional>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/band/RecordScene.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/MemoryState.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"
#include "game/piano/PianoState.h"
#include "game/platform/InstrumentKeys.h"

namespace {

// Runs one scene at a time in a headless runtime, sends it escape presses, computer keys or MIDI
// notes as a script, and reads the trace for the scene changes asked for and the effects played.
// Each object has its own runtime and resets the piano state when it is made and again before that
// runtime is destroyed. The readers return what was recorded since the last clear, so a test first
// lets the scene settle, then clears the trace, and only then sends input.
struct Game {
    mt::HeadlessRuntime rt{options()};
    static mt::HeadlessOptions options() {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        return o;
    }
    Game() {
        piano::resetState();
        platform::bindInstrumentKeys();
    }
    ~Game() { piano::resetState(); }
    // A failed assertion leaves this helper alone; the calling test goes on to its own checks.
    void script(const std::string& text) {
        std::string error;
        ASSERT_EQ(rt.run(text, error), 0) << error;
    }
    // The scene changes asked for since the trace was cleared, as "op scene".
    std::vector<std::string> changes() {
        std::vector<std::string> out;
        for (auto& e : rt.events("scene"))
            out.push_back(e.value("op", "") + " " + e.value("scene", ""));
        return out;
    }
    std::vector<std::string> plays() {
        std::vector<std::string> out;
        for (auto& e : rt.events("effect"))
            if (e.value("op", "") == "play") out.push_back(e.value("path", ""));
        return out;
    }
};

TEST(BackKeyInTheGame, EachSceneGoesWhereItsBackButtonGoes) {
    const struct {
        const char* name;
        std::function<mt::RefPtr<mt::Scene>()> scene;
        double settle;
        const char* expected;  // the scene change, or "" for none
    } cases[] = {
        {"piano", [] { return PianoScene::scene(); }, 2.0, "replace MenuScene"},
        {"band", [] { return RecordScene::scene(); }, 2.0, "replace MenuScene"},
        {"chooser", [] { return SequenceMemory::createScene(); }, 2.0, "replace MenuScene"},
        {"lesson", [] { return LearnScene::scene(); }, 1.0, "replace MenuScene"},
        {"menu", [] { return MenuScene::scene(); }, 3.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Game r;
        r.rt.engine().director().runWithScene(c.scene());
        r.rt.advance(c.settle);
        r.rt.clearTrace();
        r.script("key escape\nframes 2");
        std::vector<std::string> want;
        // An empty string leaves the wanted list empty, so the menu row demands that escape asks
        // for no scene change.
        if (*c.expected) want.push_back(c.expected);
        EXPECT_EQ(r.changes(), want);
    }
}

TEST(BackKeyInTheGame, InfoPopsToTheMenuAndTheMemoryGamePausesFirst) {
    Game r;
    r.rt.engine().director().runWithScene(MenuScene::scene());
    r.rt.advance(3);
    r.rt.engine().director().pushScene(InfoScene::scene());
    r.rt.advance(1);
    r.rt.clearTrace();
    r.script("key escape\nframes 2");
    EXPECT_EQ(r.changes(), std::vector<std::string>{"pop InfoScene"});

    Game g;
    g.rt.engine().director().runWithScene(SimonGame::createScene(1, 1));
    g.rt.advance(3);
    g.rt.clearTrace();
    g.script("key escape\nwait 1.5");
    EXPECT_TRUE(g.changes().empty());  // paused: the bar with the ways out shows
    g.script("key escape\nframes 2");
    // The trace is not cleared between the two presses, so this one-entry list also shows that the
    // first press added no change.
    EXPECT_EQ(g.changes(), std::vector<std::string>{"replace SequenceMemory"});
}

TEST(InstrumentKeys, PianoKeysFromTheKeyboardAndMidiSeveralAtOnce) {
    Game r;
    r.rt.engine().director().runWithScene(PianoScene::scene());
    // The keyboard rises into view when a song is chosen.
    r.rt.advance(1.7);
    ASSERT_TRUE(r.rt.tapNode("songButton1"));
    r.rt.advance(1.5);
    r.rt.clearTrace();
    // All three keys are down in the same frame and lifted together, so none may cut off another.
    // The effects are expected in the order of the presses.
    r.script(
        "key-down a\nkey-down ;\nkey-down w\nframes 1\nkey-up a\nkey-up ;\nkey-up w\nframes 1");
    EXPECT_EQ(r.plays(), (std::vector<std::string>{"do.ogg", "mi_2.ogg", "do_s.ogg"}));
    r.rt.clearTrace();
    // Note 76 lies 16 semitones above 60, an octave and a major third, so these two notes reach
    // the same samples as the keys a and ; above.
    r.script("midi-on 60 64\nmidi-on 76 127\nframes 1\nmidi-off 60\nmidi-off 76\nframes 1");
    auto plays = r.rt.events("effect");
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].value("path", ""), "do.ogg");
    // The gain is the note's velocity over 127: 64 gives about 0.504.
    EXPECT_NEAR(plays[0].value("gain", 0.0), 64.0 / 127.0, 1e-3);
    EXPECT_EQ(plays[1].value("path", ""), "mi_2.ogg");
}

TEST(InstrumentKeys, TheBandTakesTheKeysOfTheInstrumentShown) {
    Game r;
    r.rt.engine().director().runWithScene(RecordScene::scene());
    r.rt.advance(4.5);
    r.rt.clearTrace();
    // The letter plays a piano key, while the digit must add nothing to the list.
    r.script("key k\nkey 1");
    EXPECT_EQ(r.plays(), std::vector<std::string>{"do_2.ogg"});  // no drum on the stage yet
    // The instrument button brings the drum: digits play its pads, letters nothing.
    ASSERT_TRUE(r.rt.tapNode("instrumentButton"));
    r.rt.advance(0.5);
    r.rt.clearTrace();
    r.script("key 1\nkey 5\nkey a");
    auto plays = r.plays();
    // The letter a must stay silent, leaving two plays for three keys. Any other count ends the
    // test here, before both entries are indexed.
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(plays[0].find("chimbal"), std::string::npos) << plays[0];
    EXPECT_NE(plays[1].find("prato"), std::string::npos) << plays[1];
}

}  // namespace
