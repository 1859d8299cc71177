/*
 * Follows the turn-taking of a song: the game plays a phrase, the child repeats it, and the next
 * phrase comes after a chime and a pause. The tests wait for the child's turn, touch the expected
 * or a wrong star, and read note times and names from the trace. Two indexes describe the state
 * throughout: the play index, which moves with the playback, and the expected index, which moves
 * with the right touches.
 */
#include <cmath>

#include "tests/game/memory/GameFixture.h"

namespace {

using MemoryPlaybackTest = GameTest;

TEST_F(MemoryPlaybackTest, FirstPhraseFollowsTheDurationsThenTheChildPlays) {
    start(1, 1);
    ASSERT_TRUE(waitChildTurn());
    auto n = notes();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].path, "SimonGame/Musicas/QuantosDiasTemOmes/Cordas/mp3/Nota1.mp3");
    // 2 s after set-up, which ran the frame before the scene entered (t0).
    EXPECT_NEAR(n[0].t - (t0 - kFrame), 2.0, 1e-3);
    // Each note in the first frame that reaches the sum of the durations before it: no drift.
    const float durations[] = {0.792f, 0.696f, 0.648f, 0.720f};
    // Adds up the durations from the first note on: the later notes are due 0.792, 1.488 and 2.136
    // s after it. Summing from one start would expose a delay that grows from note to note.
    double due = n[0].t;
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(noteName(n[i].path), "Nota" + std::to_string(i + 1) + ".mp3");
        due += durations[i - 1];
        EXPECT_GE(n[i].t - due, -1e-3) << "note " << i;
        EXPECT_LT(n[i].t - due, kFrame) << "note " << i;
    }
    EXPECT_NEAR(rt->time() - n[3].t, durations[3], 2 * kFrame);
    // Playback stands after the phrase's four notes, while the touches start again from its first.
    EXPECT_EQ(game()->getPlayIndex(), 4);
    EXPECT_EQ(game()->getExpectedIndex(), 0);
}

TEST_F(MemoryPlaybackTest, WindNotesComeFromTheWindFolder) {
    start(5, 2);
    ASSERT_TRUE(waitChildTurn());
    auto n = notes();
    ASSERT_EQ(n.size(), 6u);
    EXPECT_EQ(n[5].path, "SimonGame/Musicas/NestaRua/Sopro/mp3/Nota6.mp3");
}

TEST_F(MemoryPlaybackTest, TouchesDuringPlaybackDoNothing) {
    start(1, 1);
    // The first note sounds at about 2 s and lasts 0.792 s, so these touches fall inside the
    // playback.
    rt->advance(2.3);
    ASSERT_FALSE(game()->isChildTurn());
    tapStar(1);
    tapStar(3);
    ASSERT_TRUE(waitChildTurn());
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(notes().size(), 4u);
    EXPECT_TRUE(effects("Instruments/").empty());
}

TEST_F(MemoryPlaybackTest, RightTouchPlaysTheTouchedNote) {
    start(1, 1);
    ASSERT_TRUE(waitChildTurn());
    rt->clearTrace();
    tapStar(expectedStar());
    auto n = notes();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(noteName(n[0].path), "Nota1.mp3");
    EXPECT_EQ(game()->getExpectedIndex(), 1);
    EXPECT_GT(node("halos2")->getOpacity(), 0);
}

TEST_F(MemoryPlaybackTest, WrongTouchOnFirstNoteReplaysPhraseOne) {
    start(1, 1);
    ASSERT_TRUE(waitChildTurn());
    rt->clearTrace();
    // wrongStar takes the next star and wraps from 5 to 1, so it never equals the expected one.
    tapStar(wrongStar());
    double touched = rt->time();
    EXPECT_TRUE(notes().empty());
    EXPECT_EQ(numeroDeErros, 1);
    EXPECT_EQ(effects("Instruments/WrongSequence.mp3").size(), 1u);
    EXPECT_GT(node("redFlash")->getOpacity(), 0);
    // This would return at once if the child's turn were still on, so the four notes below also
    // show that the wrong touch ended it.
    ASSERT_TRUE(waitChildTurn());
    auto n = notes();
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(noteName(n[0].path), "Nota1.mp3");
    EXPECT_NEAR(n[0].t - touched, 0.5, 3 * kFrame);
    EXPECT_EQ(numeroDeErros, 1);
}

TEST_F(MemoryPlaybackTest, WrongTouchInPhraseThreeGoesBackToItsFirstNote) {
    start(1, 1);
    playPhraseRight();
    playPhraseRight();
    ASSERT_TRUE(waitChildTurn());
    // Phrase 3 covers indexes 8 to 11: the playback has run past it and the touches start at 8.
    EXPECT_EQ(game()->getPlayIndex(), 12);
    EXPECT_EQ(game()->getExpectedIndex(), 8);
    tapStar(expectedStar());
    tapStar(expectedStar());
    EXPECT_EQ(game()->getExpectedIndex(), 10);
    rt->clearTrace();
    tapStar(wrongStar());
    // A wrong touch takes both indexes back to the phrase's start, even after two right touches,
    // so notes 9 to 12 sound again.
    EXPECT_EQ(game()->getPlayIndex(), 8);
    EXPECT_EQ(game()->getExpectedIndex(), 8);
    ASSERT_TRUE(waitChildTurn());
    std::vector<std::string> names;
    for (auto& p : notes()) names.push_back(noteName(p.path));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Nota9.mp3", "Nota10.mp3", "Nota11.mp3", "Nota12.mp3"}));
    EXPECT_EQ(numeroDeErros, 1);
}

// The pause after a completed phrase is the phrase's last note / 1.5, at least 0.5 s.
TEST_F(MemoryPlaybackTest, LastNoteOfAPhraseSetsThePauseBeforeTheNext) {
    // In the second case 0.408 / 1.5 would be 0.272 s, so the lower limit of 0.5 s applies.
    const struct {
        int song, phrases;
        float last, pause;
    } cases[] = {{1, 1, 0.720f, 0.48f}, {6, 2, 0.408f, 0.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        memory::resetMemoryState();
        rt.reset();
        start(c.song, 1);
        for (int p = 0; p < c.phrases; ++p) playPhraseRight();
        double touched = rt->time() - 2 * kFrame;
        EXPECT_FLOAT_EQ(tempoUltimaNota, c.last);
        // Song 6 has already chimed for its first phrase, so the wait below looks for one chime
        // more than now.
        const size_t chimes = effects("Instruments/RightSequence.mp3").size();
        ASSERT_TRUE(
            runUntil([&] { return effects("Instruments/RightSequence.mp3").size() > chimes; }, 2));
        double chime = effects("Instruments/RightSequence.mp3").back().t;
        rt->runFrames(1);
        EXPECT_GT(node("goldFlash")->getOpacity(), 0);
        EXPECT_NEAR(chime - touched, 0.4, 3 * kFrame);
        size_t before = notes().size();
        ASSERT_TRUE(runUntil([&] { return notes().size() > before; }, 3));
        EXPECT_NEAR(notes().back().t - chime, c.pause, 2 * kFrame);
    }
}

TEST_F(MemoryPlaybackTest, ProgressFillGrowsOnePhraseStepPerPhrase) {
    start(1, 1);
    auto* bar = node("progressBar");
    auto* fill = node("progressFill");
    const float track = 2 * bar->getContentSize().width / 3.63f;
    EXPECT_FLOAT_EQ(fill->getScaleX(), 1.0f);
    playPhraseRight();
    // Song 1 has four phrases, so each one completed adds a quarter of the track.
    EXPECT_NEAR(fill->getScaleX() * fill->getContentSize().width, track / 4, 0.01);
    EXPECT_EQ(scaleAux, 2);
    playPhraseRight();
    EXPECT_NEAR(fill->getScaleX() * fill->getContentSize().width, track / 2, 0.01);
    // The left edge stays at the start of the track, so the fill grows to the right only.
    EXPECT_NEAR(fill->getBoundingBox().minX(), 675 - bar->getContentSize().width / 3.63f, 0.01);
}

}  // namespace
