/*
 * Checks the stage around the song: where nodes sit on wide and narrow screens, how stars and
 * curtains move in, what the pause bar does to a running game, and which scene each way out leads
 * to. The pause tests stop the game at a chosen point, such as playback, the child's turn or just
 * before the replay, and then count the notes that sound after the play button. Song and
 * instrument are kept in globals across a scene change.
 */
#include "tests/game/memory/GameFixture.h"

namespace {

using MemorySceneTest = GameTest;

TEST_F(MemorySceneTest, NarrowScreensSquashTheListedNodes) {
    const char* squashed[] = {"starButtons1",      "starButtons5",    "progressBar",
                              "progressStartBall", "progressEndBall", "plateThreeStars",
                              "plateTwoStars",     "plateOneStar"};
    for (auto [frame, narrow] :
         {std::pair{mt::Size{1024, 768}, true}, {mt::Size{1920, 1080}, false}}) {
        memory::resetMemoryState();
        // start uses its frame size only when it has to build a runtime, so without this the
        // second size would be ignored.
        rt.reset();
        start(1, 1, frame);
        for (const char* name : squashed) {
            SCOPED_TRACE(name);
            mt::Node* n = node(name);
            ASSERT_NE(n, nullptr);
            EXPECT_FLOAT_EQ(n->getScaleY(), narrow ? 0.45f : n->getScaleX());
        }
        // Key images are not among the squashed nodes: their scale is 0.4725 on both screens.
        EXPECT_FLOAT_EQ(node("keyImages1")->getScaleY(), 1350 * 0.00035f);
    }
}

TEST_F(MemorySceneTest, StarsDropFromAboveAndHangFromTheTop) {
    for (int song : {1, 4}) {
        SCOPED_TRACE(song);
        memory::resetMemoryState();
        rt.reset();
        start(song, 1);
        const float sh = star(1)->getContentSize().height;
        for (int k = 1; k <= 7; ++k) {
            // Above the screen the stars of song 4 are spaced for seven, 1350 / 7 apart, and those
            // of song 1 for five, 225 apart.
            EXPECT_NEAR(star(k)->getPositionX(), k * 1350.0f / (song == 4 ? 7 : 6), 0.01);
            EXPECT_GE(star(k)->getWorldBox().minY(), 768 - 0.01);  // out of sight
        }
        rt->advance(2.1);
        for (int k = 1; k <= 5; ++k) {
            // Once down, the five stars stand 225 apart in both songs, so those of song 4 also
            // move sideways while they drop.
            EXPECT_NEAR(star(k)->getPositionX(), k * 1350.0f / 6, 0.5);
            // Odd stars hang a sixth of their height higher than even ones.
            EXPECT_NEAR(star(k)->getPositionY(), k % 2 ? 768 + sh / 6 : 768, 0.5);
            mt::Rect box = star(k)->getWorldBox();
            EXPECT_GT(box.minY(), 768 * 0.3f);  // hangs in the upper part, above the key names
            EXPECT_LT(box.minY(), 768 * 0.75f);
        }
        // Star 6 is still above the top edge, as only five have come down.
        EXPECT_GE(star(6)->getWorldBox().minY(), 768 - 0.01);
    }
}

TEST_F(MemorySceneTest, CurtainsOpenAndProgressBarSitsNearTheBottom) {
    start(1, 1);
    rt->advance(6.2);
    const float cw = node("curtainLeft")->getContentSize().width;
    EXPECT_NEAR(node("curtainLeft")->getPositionX(), -cw, 0.5);
    EXPECT_NEAR(node("curtainRight")->getPositionX(), cw, 0.5);
    mt::Rect bar = node("progressBar")->getWorldBox();
    EXPECT_LT(bar.maxY(), 768 * 0.2f);
    EXPECT_GT(bar.minY(), 0);
    EXPECT_NEAR(bar.midX(), 675, 0.5);
}

TEST_F(MemorySceneTest, PauseDuringPlaybackResumesWithTheNextNote) {
    start(1, 1);
    // Pauses while the second note is sounding, with two notes of the phrase still to come.
    ASSERT_TRUE(runUntil([&] { return notes().size() == 2; }, 4));
    tapNode("pauseButton");
    EXPECT_TRUE(game()->isPaused());
    rt->advance(1.2);
    // The note in flight is lit silently; the chain stops there.
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_EQ(game()->getPlayIndex(), 2);
    EXPECT_GT(node("dimmer")->getOpacity(), 200);
    EXPECT_GT(node("menuButton")->getScale(), 0.3f);
    tapStar(1);  // ignored while paused
    tapNode("playButton");
    EXPECT_FALSE(game()->isPaused());
    // Takes off the two frames that tapNode runs after the tap.
    const double play = rt->time() - 2 * kFrame;
    ASSERT_TRUE(runUntil([&] { return notes().size() == 3; }, 3));
    EXPECT_EQ(noteName(notes().back().path), "Nota3.mp3");
    // The play button brings the next note after 1.3 s, not at once.
    EXPECT_NEAR(notes().back().t - play, 1.3, 3 * kFrame);
    ASSERT_TRUE(waitChildTurn());
    EXPECT_EQ(notes().size(), 4u);
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(node("pauseButton")->getScale(), 1350 * 0.00045f);
    EXPECT_EQ(node("menuButton")->getScale(), 0.0f);
}

TEST_F(MemorySceneTest, PauseDuringChildTurnReplaysNothing) {
    start(1, 1);
    ASSERT_TRUE(waitChildTurn());
    tapStar(expectedStar());
    tapNode("pauseButton");
    rt->advance(1.0);
    tapNode("playButton");
    rt->advance(3.0);
    // Four notes from the playback and one from the touch. Resuming in the child's turn adds none,
    // and the expected index is kept.
    EXPECT_EQ(notes().size(), 5u);
    EXPECT_TRUE(game()->isChildTurn());
    EXPECT_EQ(game()->getExpectedIndex(), 1);
    tapStar(expectedStar());
    EXPECT_EQ(game()->getExpectedIndex(), 2);
}

// Closing the bar before the note in flight ends must not start a second playback chain.
TEST_F(MemorySceneTest, QuickPauseAndResumeDoesNotDoubleThePlayback) {
    start(4, 1);
    ASSERT_TRUE(runUntil([&] { return notes().size() == 1; }, 4));
    tapNode("pauseButton");
    // Shorter than the note in flight, so its end comes after the game has been resumed.
    rt->advance(0.35);
    tapNode("playButton");
    ASSERT_TRUE(waitChildTurn());
    // Leaves time for a second chain to show itself as extra notes or as a play index above 4.
    rt->advance(3.0);
    ASSERT_EQ(notes().size(), 4u);
    EXPECT_EQ(game()->getPlayIndex(), 4);
    for (size_t i = 1; i < 4; ++i) EXPECT_GT(notes()[i].t - notes()[i - 1].t, 0.4);
}

// After the last phrase the play button takes up the replay; phrase playback never runs on.
TEST_F(MemorySceneTest, PlayButtonAfterTheLastPhraseResumesTheReplay) {
    start(1, 1);
    playSong(0);
    tapNode("pauseButton");
    rt->advance(4.0);  // the replay step came while paused
    const size_t before = notes().size();
    // Fifteen notes played by the game and fifteen touched, with none from the replay yet.
    EXPECT_EQ(before, 30u);
    EXPECT_EQ(game()->getFinalIndex(), 0);
    tapNode("playButton");
    // The 1.3 s after the play button, the 3.2 s opening of the replay, and a little more to be
    // inside its first note.
    rt->advance(1.3 + 3.2 + 0.2);
    ASSERT_EQ(notes().size(), before + 1);
    EXPECT_EQ(noteName(notes().back().path), "Nota1.mp3");
    rt->advance(15.0);
    EXPECT_EQ(notes().size(), before + 15);
    // Still at the end of the song: the notes above came from the replay, which counts with its
    // own final index.
    EXPECT_EQ(game()->getPlayIndex(), 15);
    EXPECT_EQ(rt->engine().store().getInt("HIGHSCOREM1"), 3);
    EXPECT_EQ(effects("SimonGame/Sound/Applause.mp3").size(), 1u);
}

TEST_F(MemorySceneTest, SwayStopsForGoodWhenTheBarIsOpenAtTheEndOfACycle) {
    start(1, 1);
    rt->advance(5.0);
    EXPECT_NEAR(star(3)->getRotation(), 1.6f, 0.05);
    // The game is now 19 s old, and the 2 s pause below spans the end of a sway cycle.
    rt->advance(14.0);
    tapNode("pauseButton");
    rt->advance(2.0);
    tapNode("playButton");
    rt->advance(4.0);
    EXPECT_NEAR(star(3)->getRotation(), 0.0f, 0.001);
    // A second look 3 s later tells a sway that has stopped from one passing through zero.
    rt->advance(3.0);
    EXPECT_NEAR(star(3)->getRotation(), 0.0f, 0.001);
}

TEST_F(MemorySceneTest, WaysOutReplaceTheScene) {
    const struct {
        const char* button;
        const char* scene;
    } cases[] = {{"replayButton", "SimonGame"},
                 {"instrumentButton", "SequenceMemory"},
                 {"songListButton", "SequenceMemory"},
                 {"menuButton", "MenuScene"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        memory::resetMemoryState();
        rt.reset();
        start(3, 2);
        tapNode("pauseButton");
        // Gives the bar time to open, so that its buttons can be tapped.
        rt->advance(1.5);
        tapNode(c.button);
        rt->runFrames(1);
        auto scenes = sceneClasses();
        // One entry for the scene first run and one for its replacement, so a button that changed
        // scene twice would fail.
        ASSERT_EQ(scenes.size(), 2u);
        EXPECT_EQ(scenes[1], c.scene);
        EXPECT_EQ(rt->events("scene").back().value("transition", ""), "none");
        EXPECT_EQ(armazenamentoTemporarioMusica, 3);
        EXPECT_EQ(armazenamentoTemporarioInstrumentos, 2);
    }
}

TEST_F(MemorySceneTest, PlayAgainFromThePlateStartsAFreshGame) {
    start(1, 1);
    finish(2);
    EXPECT_EQ(numeroDeErros, 2);
    // Two wrong touches in song 1 give two stars, so the replay button is looked up under that
    // plate.
    ASSERT_TRUE(rt->tapNode("plateTwoStars/plateReplay"));
    rt->runFrames(3);
    ASSERT_EQ(sceneClasses().back(), "SimonGame");
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(scaleAux, 1);
    EXPECT_FALSE(falouLegal);
    EXPECT_EQ(game()->getPhraseNumber(), 1);
    EXPECT_GE(star(1)->getWorldBox().minY(), 768 - 0.01);
    // A closed curtain stands at 675 and an open one left of 0, so a value between them shows it
    // on its way.
    EXPECT_LT(node("curtainLeft")->getPositionX(), 675);  // opening again
    EXPECT_GT(node("curtainLeft")->getPositionX(), 0);
}

TEST_F(MemorySceneTest, UnknownSongBuildsAnIdleStageAndSaysSo) {
    // Songs run from 1 to 6, so 9 has no notes. The scene must still be built and run for 4 s
    // without a sound.
    start(9, 1);
    rt->advance(4.0);
    EXPECT_TRUE(notes().empty());
    bool logged = false;
    for (auto& e : rt->events("log"))
        logged = logged || e.value("text", "").find("no song 9") != std::string::npos;
    EXPECT_TRUE(logged);
}

}  // namespace
