// The piano under a child's hands: buttons released together, impatient taps, several fingers on
// the keys and the music toggle. One row per case: how the scene is entered, a short script of
// touches, and what the trace and the tree must show afterwards.
#include <cmath>
#include <functional>

#include "engine/Engine.h"
#include "game/app/GameApplication.h"
#include "tests/game/piano/PianoFixture.h"

namespace {

enum class Entry { Fresh, Playing, PlayAgain, Watch, ThreeStarsPlayed };

// Declared ahead because the two types need each other: the fixture takes Row as its parameter,
// and a row's expect takes the fixture.
struct Row;

// Enters a scene, then offers the rows readings of the trace and checks that several of them
// share. The members are public because the rows' lambdas call them from outside the class.
class Hands : public PianoFixture, public ::testing::WithParamInterface<Row> {
  public:
    // Launched as the game is, so that the script's background and foreground reach the app.
    void SetUp() override {
        // The piano's state lives in namespace-level variables that outlast a scene, so a row
        // would otherwise start with what the row before it left behind.
        piano::resetState();
        app.firstScene = [] { return PianoScene::scene(); };
        ASSERT_TRUE(rt.launch(app));
        rt.runFrames(1);
    }
    // Brings the game to the row's starting point. The ASSERTs in here leave only this function,
    // so the caller has to look at HasFatalFailure before going on.
    void enter(Entry e) {
        switch (e) {
            case Entry::Fresh:
                break;
            case Entry::Playing:
                chooseSong(2);
                rt.advance(1.0);
                break;
            case Entry::PlayAgain:
            case Entry::Watch: {
                piano::playMusic = 2;
                piano::whichMusic = 2;
                // The key is looked up in the scene now showing, so this has to come before
                // replaceWith swaps that scene out.
                std::vector<mt::RefPtr<mt::Node>> keys{mt::RefPtr<mt::Node>(key("do"))};
                replaceWith(e == Entry::PlayAgain ? PianoScene::scene(true, 2)
                                                  : PianoScene::scene(true, true, 2, {0.5f}, keys));
                break;
            }
            case Entry::ThreeStarsPlayed:
                chooseSong(0);
                playAlong(0);
                // Locked keys mark the end of the song; the wait gives up after 60.
                ASSERT_TRUE(runUntil([&] { return layer()->areKeysLocked(); }, 60));
                rt.advance(4.0);  // the plate and the gameplay button have landed
                ASSERT_EQ(piano::numeroDeEstrelasPontosGame1, 3);
                break;
        }
        // Expectations count only what happens from here on. The sounds of a song played during
        // the entry are dropped, while music that starts during settle or the script still counts.
        rt.clearTrace();
    }
    void replaceWith(mt::RefPtr<mt::Scene> s) {
        rt.engine().director().replaceScene(s);
        rt.runFrames(1);
    }
    // Paths of the sounds in the order they were played, not only those of keys, so comparing the
    // whole list also rules out any extra sound.
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (auto& e : plays()) out.push_back(e.value("path", ""));
        return out;
    }
    std::vector<double> volumes() {
        std::vector<double> out;
        for (auto& e : music("volume")) out.push_back(e.value("volume", -1.0));
        return out;
    }
    // The volume set last before the song's music started.
    double volumeAtMusicStart() {
        // Stays -1 if the music starts before any volume was set, which keeps that case apart from
        // a volume of 0. The scan stops at the first play, so later volume changes don't matter.
        double v = -1;
        for (auto& e : rt.events("music")) {
            if (e.value("op", "") == "volume") v = e.value("volume", -1.0);
            if (e.value("op", "") == "play") return v;
        }
        return -2;  // no music
    }
    int replaces() {
        int n = 0;
        // The comparison adds 1 for a replace and 0 for any other scene event.
        for (auto& e : rt.events("scene")) n += e.value("op", "") == "replace";
        return n;
    }
    bool visible(const char* name) { return rt.find(name)->isVisible(); }
    // One song started: one board sound, one music, and the keyboard raised once.
    void expectOneSongStart(int song) {
        // Exact counts, since a second start of the song would show up here as 2.
        EXPECT_EQ(plays("Effect/placas.ogg").size(), 1u);
        EXPECT_EQ(music("play").size(), 1u);
        EXPECT_EQ(layer()->getCurrentSong(), song);
        EXPECT_NEAR(layer()->getPiano()->getPositionY(), layer()->keyboardPlayY(), 0.01);
        // Half a turn from upright; an angle left over from the swing would miss the 0.01
        // tolerance.
        EXPECT_NEAR(layer()->getBoard()->getRotation(), -180, 0.01);
    }
    void expectMusicOff() {
        EXPECT_TRUE(layer()->isMusicOff());
        EXPECT_FALSE(layer()->isMusicPlaying());
        EXPECT_TRUE(visible("pauseIcon"));
        EXPECT_FALSE(visible("note1"));
        // Off means muted: the volume is 0, whether or not the track itself is still running.
        EXPECT_EQ(rt.engine().sound().musicVolume(), 0.0f);
    }
    // Runs the song to the boy's end pose: every star falls onto the raised keyboard with the cover
    // clear, and the keyboard is back at rest afterwards.
    void followToTheEnd() {
        // Counts the frames that were really checked. Without it, a run in which no star ever fell
        // would pass.
        int starFrames = 0;
        // Ends when the keys lock or after 3600 frames, so a song that never finishes fails at the
        // ASSERT below instead of hanging.
        for (int i = 0; i < 60 * 60 && !layer()->areKeysLocked(); ++i) {
            rt.runFrames(1);
            // The cover and the keyboard may still be moving while no star falls, so those frames
            // are not judged.
            if (layer()->fallingStarCount() == 0) continue;
            ++starFrames;
            // Fatal, so that a cover left up is reported once, with its first frame, and not again
            // for each frame after it.
            ASSERT_EQ(layer()->getCover()->getOpacity(), 0) << "frame " << i;
            ASSERT_NEAR(layer()->getPiano()->getPositionY(), layer()->keyboardPlayY(), 0.01)
                << "frame " << i;
        }
        ASSERT_TRUE(layer()->areKeysLocked());
        EXPECT_GT(starFrames, 0);
        rt.runFrames(10);
        EXPECT_NEAR(layer()->getPiano()->getPositionY(), layer()->keyboardRestY(), 0.01);
    }
    // Runs the watch scene to its end.
    void watchToTheEnd() {
        ASSERT_TRUE(runUntil([&] { return layer()->areKeysLocked(); }, 60));
    }

    GameApplication app;
};

// The music toggle is the window's top-right corner: "1300 720".
struct Row {
    const char* name;
    Entry entry;
    double settle;  // seconds run after the entry, before the script's points are looked up
    const char* script;
    // Runs after the script, with the fixture still holding the scene and the trace.
    std::function<void(Hands&)> expect;
};

// Each row gets a fixture of its own, so the rows don't depend on their order. In a script, the
// number after down, move and up tells the fingers apart.
const Row kRows[] = {
    {"two song buttons released together start one song", Entry::Fresh, 0,
     "wait 1.7\ndown 1 $songButton1\ndown 2 $songButton3\nframes 1\n"
     "up 1 $songButton1\nup 2 $songButton3\nwait 3\n",
     [](Hands& h) {
         // Button 1 is lifted first and wins with song 0; button 3, lifted in the same frame, must
         // not start song 2 on top.
         h.expectOneSongStart(0);
         h.followToTheEnd();
     }},
    {"a second tap on a song button within 0.1 s starts the song once", Entry::Fresh, 0,
     "wait 1.7\ntap $songButton3\nframes 4\ntap $songButton3\nwait 3\n",
     [](Hands& h) { h.expectOneSongStart(2); }},
    {"a song picked while the board swings in leaves the board level", Entry::Fresh, 0.6,
     "tap $songButton3\nwait 2\n",
     [](Hands& h) {
         h.expectOneSongStart(2);
         // A swing still running would go on turning the board after the song had set its angle.
         EXPECT_EQ(h.layer()->getBoard()->getNumberOfRunningActions(), 0u);
     }},
    {"taps on the song buttons under the play-again cover let the swing end and the cover fade",
     Entry::PlayAgain, 0.5, "tap $songButton1\nframes 2\ntap $songButton2\nwait 4\n",
     [](Hands& h) {
         // Song 2 comes from whichMusic, set on entry. Had the tap on button 1 got through, the
         // song would be 0.
         h.expectOneSongStart(2);
         EXPECT_EQ(h.layer()->getCover()->getOpacity(), 0);
         EXPECT_FALSE(h.stars().empty());
         h.followToTheEnd();
     }},
    {"taps on the song buttons under the watch cover let the swing end and the cover fade",
     Entry::Watch, 0.3, "tap $songButton1\nframes 2\ntap $songButton2\nwait 4\n",
     [](Hands& h) {
         EXPECT_TRUE(h.layer()->isSongStarted());
         EXPECT_EQ(h.layer()->getCover()->getOpacity(), 0);
         // No stars fall in the watch scene, unlike the play-again row above, although the song
         // and its music start in both.
         EXPECT_TRUE(h.stars().empty());
         EXPECT_EQ(h.layer()->getCurrentSong(), 2);
         EXPECT_EQ(h.music("play").size(), 1u);
     }},
    {"gameplay and replay buttons lifted together: the watched run sounds and keeps 3 stars",
     Entry::ThreeStarsPlayed, 0,
     "down 1 $gameplayButton\ndown 2 $plateButtons0\nframes 1\n"
     "up 1 $gameplayButton\nup 2 $plateButtons0\nframes 2\n",
     [](Hands& h) {
         // The gameplay button goes up first, so its scene is the one that opens; the second
         // release must not replace it again.
         EXPECT_EQ(h.replaces(), 1);
         EXPECT_TRUE(piano::btSeeReplayTapped);
         // Song 0 has 39 notes and the entry played them all, so the recording has to reach the
         // watch scene whole.
         ASSERT_EQ(piano::allPlayedKeys.size(), 39u);
         h.watchToTheEnd();
         int keySounds = 0;
         // Key sounds are bare names such as "do.ogg", while a path like "Effect/placas.ogg" has a
         // slash and is not counted.
         for (const std::string& p : h.played()) keySounds += p.find('/') == std::string::npos;
         EXPECT_EQ(keySounds, 39);
         EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, 3);
     }},
    {"replay and gameplay buttons lifted together: one play-again scene that records afresh",
     Entry::ThreeStarsPlayed, 0,
     "down 2 $plateButtons0\ndown 1 $gameplayButton\nframes 1\n"
     "up 2 $plateButtons0\nup 1 $gameplayButton\nframes 2\nwait 6\n",
     [](Hands& h) {
         // The same two fingers in the other order: now the replay button goes up first and
         // decides the scene.
         EXPECT_EQ(h.replaces(), 1);
         EXPECT_FALSE(piano::replay);
         EXPECT_FALSE(piano::btSeeReplayTapped);
         EXPECT_EQ(h.layer()->getCover()->getOpacity(), 0);
         EXPECT_FALSE(h.stars().empty());
         h.tapKey("mi");
         // The entry's run left 39 keys here, so 1 shows that the list was emptied before this tap
         // was recorded.
         EXPECT_EQ(piano::allPlayedKeys.size(), 1u);
     }},
    {"a resting finger's key does not sound again when another finger lifts", Entry::Playing, 0,
     "down 1 $do\ndown 2 $sol\nframes 1\nup 2 $sol\nframes 1\n"
     "move 1 $do+1,1\nframes 1\nmove 1 $do+2,0\nframes 1\n",
     [](Hands& h) {
         // Finger 1 moves twice within "do" after finger 2 has lifted; a second "do.ogg" would
         // mean the key had been forgotten as held. A visible key node is a pressed one.
         EXPECT_EQ(h.played(), (std::vector<std::string>{"do.ogg", "sol.ogg"}));
         EXPECT_TRUE(h.key("do")->isVisible());
         EXPECT_FALSE(h.key("sol")->isVisible());
         EXPECT_EQ(piano::allPlayedKeys.size(), 2u);
     }},
    {"a finger sliding away releases only its own key", Entry::Playing, 0,
     "down 1 $do\ndown 2 $sol\nframes 1\nmove 2 $la\nframes 1\nmove 1 $do+1,0\nframes 1\n",
     [](Hands& h) {
         // Finger 2 slides from "sol" to "la", which sounds "la" and lets go of "sol". Finger 1's
         // small move afterwards must add nothing.
         EXPECT_EQ(h.played(), (std::vector<std::string>{"do.ogg", "sol.ogg", "la.ogg"}));
         EXPECT_TRUE(h.key("do")->isVisible());
         EXPECT_FALSE(h.key("sol")->isVisible());
         EXPECT_TRUE(h.key("la")->isVisible());
     }},
    {"music turned off before a song is chosen stays off when the song starts", Entry::Fresh, 0,
     "tap 1300 720\ntap 1300 720\nwait 1.7\ntap $songButton3\nwait 2\n",
     [](Hands& h) {
         // The volume has to be 0 before play, not just after it, or the music would be heard for
         // a moment.
         EXPECT_EQ(h.volumeAtMusicStart(), 0.0);
         h.expectMusicOff();
         EXPECT_TRUE(h.music("pause").empty());
     }},
    {"music turned off between the song's start and its music stays off", Entry::Fresh, 0,
     "wait 1.7\ntap $songButton3\nwait 0.5\ntap 1300 720\nwait 1.5\n",
     [](Hands& h) {
         // The tap falls 0.5 s after the song is chosen, when its music has not begun, so the
         // start must not put the volume back to 1.
         EXPECT_EQ(h.volumeAtMusicStart(), 0.0);
         h.expectMusicOff();
     }},
    {"the toggle mutes and unmutes without pausing, so the song keeps pace with the stars",
     Entry::Playing, 0, "wait 1\ntap 1300 720\nwait 2\ntap 1300 720\nwait 1\n",
     [](Hands& h) {
         // The music's own start gives the first 1.0, which is still in the trace because it comes
         // after the entry; the two taps give 0.0 and 1.0.
         EXPECT_EQ(h.volumes(), (std::vector<double>{1.0, 0.0, 1.0}));
         EXPECT_TRUE(h.music("pause").empty());
         EXPECT_TRUE(h.music("resume").empty());
         EXPECT_EQ(h.music("play").size(), 1u);
         EXPECT_TRUE(h.layer()->isMusicPlaying());
         EXPECT_TRUE(h.visible("note1"));
     }},
    {"background and foreground keep the music the child turned off", Entry::Playing, 0,
     "wait 1\ntap 1300 720\nbackground\nforeground\nwait 1\n",
     [](Hands& h) { h.expectMusicOff(); }},
};

// gtest finds this by the argument's namespace, so it has to stay beside Row. Failures then show
// the row's sentence instead of the struct's raw bytes.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

TEST_P(Hands, Row) {
    const Row& row = GetParam();
    enter(row.entry);
    if (HasFatalFailure()) return;
    // Time has to pass before runScript, because the script's $ names are turned into points where
    // the nodes then stand.
    rt.advance(row.settle);
    runScript(row.script);
    row.expect(*this);
}

// gtest wants test names that are unique and free of spaces, so two rows must not shorten to the
// same name.
INSTANTIATE_TEST_SUITE_P(Piano, Hands, ::testing::ValuesIn(kRows), [](const auto& info) {
    return testing_support::testName(info.param.name);
});

}  // namespace
