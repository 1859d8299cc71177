/*
 * Plays whole songs through the headless game and checks what follows the last right touch: the
 * replay, the closing show with plate, voice and stars, and the stored result. The fixture's
 * playSong makes the touches, and finish adds a wait long enough for the replay and the show. A
 * test that looks at an earlier moment therefore calls playSong and advances the time itself.
 * Sounds and store calls are read back from the runtime's trace.
 */
#include <numeric>

#include "tests/game/memory/GameFixture.h"

namespace {

using MemoryEndOfSongTest = GameTest;

TEST_F(MemoryEndOfSongTest, ReplayPlaysTheWholeSongThenTheClosingShow) {
    start(1, 1);
    playSong(0);
    ASSERT_TRUE(game()->isSongFinished());
    // tapStar runs two frames after its tap, so they are taken off to get the moment of the touch.
    const double lastTouch = rt->time() - 2 * kFrame;
    const size_t before = notes().size();
    // Touches during the replay are ignored.
    rt->advance(6.0);
    tapStar(1);
    tapStar(2);
    // With the 6 s above this makes 18 s, past the replay's start at 5.2 s plus its 11.568 s of
    // notes, so the applause has sounded.
    rt->advance(12.0);
    auto n = notes();
    ASSERT_EQ(n.size() - before, 15u);
    EXPECT_EQ(noteName(n[before].path), "Nota1.mp3");
    EXPECT_EQ(noteName(n.back().path), "Nota15.mp3");
    EXPECT_NEAR(n[before].t - lastTouch, 5.2, 3 * kFrame);
    auto applause = effects("SimonGame/Sound/Applause.mp3");
    ASSERT_EQ(applause.size(), 1u);
    // 11.568 s, the sum of the strings durations: the first frame that reaches it, no drift along
    // the fifteen notes (trace times carry three decimals).
    EXPECT_GE(applause[0].t - n[before].t, 11.568 - 1e-3);
    EXPECT_LT(applause[0].t - n[before].t, 11.568 + kFrame + 1e-3);
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(game()->getFinalIndex(), 15);
}

TEST_F(MemoryEndOfSongTest, LastTouchLightsItsStarOnceAndLeavesItEnabled) {
    start(1, 1);
    playSong(0);
    const int k = game()->notes().back().getStar();
    EXPECT_TRUE(effects("Instruments/RightSequence.mp3").size() == 3u);  // no chime for the last
    int peak = 0;
    // Samples the halo for 90 frames, 1.5 s, because the light rises and fades again within that
    // time.
    for (int i = 0; i < 90; ++i) {
        peak = std::max(peak, node("halos" + std::to_string(k))->getOpacity());
        rt->runFrames(1);
    }
    EXPECT_GT(peak, 200);
    EXPECT_EQ(node("halos" + std::to_string(k))->getOpacity(), 0);
    EXPECT_TRUE(star(k)->isEnabled());
    EXPECT_GT(node("progressEndBall")->getOpacity(), 0);
    EXPECT_GT(node("progressGlow")->getScale(), 0.5f);
}

TEST_F(MemoryEndOfSongTest, ReplayOpeningShowsBadgeKeyNamesAndHidesThePauseBar) {
    start(2, 1);
    playSong(0);
    rt->advance(2.0 + 1.0);
    EXPECT_GT(node("legalBadge")->getScale(), 0.3f);
    EXPECT_EQ(node("pauseButton")->getScale(), 0.0f);
    EXPECT_LT(node("progressBar")->getPositionY(), 0.0f);
    // The wait ends while key image 3 is still coming up, and at that moment the other six must be
    // fully hidden.
    ASSERT_TRUE(runUntil([&] { return node("keyImages3")->getOpacity() > 100; }, 4));
    for (int k : {1, 2, 4, 5, 6, 7})
        EXPECT_EQ(node("keyImages" + std::to_string(k))->getOpacity(), 0);
}

// Stars from wrong touches: plate, voice line, gold stars and the stored result.
TEST_F(MemoryEndOfSongTest, StarCountPicksPlateVoiceAndStoredResult) {
    const struct {
        int song, errors, stars;
        const char* plate;
        const char* voice;
    } cases[] = {
        {1, 0, 3, "plateThreeStars", "SimonGame/Sound/AudioParabens.mp3"},
        {1, 2, 2, "plateTwoStars", "SimonGame/Sound/AudioMuitoBom.mp3"},
        {1, 3, 1, "plateOneStar", "SimonGame/Sound/AudioContinuePraticando.mp3"},
        {3, 5, 1, "plateOneStar", "SimonGame/Sound/AudioContinuePraticando.mp3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.song) + "/" + std::to_string(c.errors));
        memory::resetMemoryState();
        // start builds a runtime only when there is none. Dropping the old one gives each case an
        // empty trace and store, so a count of one applause holds.
        rt.reset();
        start(c.song, 1);
        finish(c.errors);
        EXPECT_EQ(numeroDeErros, c.errors);
        EXPECT_EQ(numeroDeEstrelasPontos, c.stars);
        EXPECT_EQ(rt->engine().store().getInt("HIGHSCOREM" + std::to_string(c.song)), c.stars);
        auto applause = effects("SimonGame/Sound/Applause.mp3");
        auto voice = effects(c.voice);
        ASSERT_EQ(applause.size(), 1u);
        ASSERT_EQ(voice.size(), 1u);
        EXPECT_NEAR(voice[0].t - applause[0].t, 2.0, 2 * kFrame);
        mt::Node* plate = node(c.plate);
        EXPECT_LT(plate->getWorldBox().minY(), 768);  // came down into view
        EXPECT_NEAR(plate->getPositionY(), 768 + plate->getContentSize().height / 10, 0.5);
        // The first c.stars stars are opaque and the rest stay hidden: with 2 stars the opacities
        // are 255, 255 and 0.
        for (int j = 1; j <= 3; ++j)
            EXPECT_EQ(node(std::string(c.plate) + "/plateStars" + std::to_string(j))->getOpacity(),
                      j <= c.stars ? 255 : 0);
        EXPECT_EQ(rt->events("music").back().value("path", ""), "audio_fundo.mp3");
        EXPECT_NEAR(node("curtainLeft")->getPositionX(), 675, 0.01);
    }
}

TEST_F(MemoryEndOfSongTest, StoredResultIsOnlyEverRaised) {
    const struct {
        int song, errors, stored;
    } runs[] = {{1, 0, 3}, {1, 3, 3}, {5, 7, 1}, {5, 6, 2}, {5, 9, 2}};
    // One runtime serves all the runs, so the stored results carry over. Song 1 stores 3 and keeps
    // it after a poor game; song 5 stores 1, rises to 2, then stays there. That makes three
    // writes.
    makeRuntime();
    for (const auto& r : runs) {
        SCOPED_TRACE(std::to_string(r.song) + "/" + std::to_string(r.errors));
        start(r.song, 1);
        finish(r.errors);
        EXPECT_EQ(rt->engine().store().getInt("HIGHSCOREM" + std::to_string(r.song)), r.stored);
    }
    int writes = 0, flushes = 0;
    for (auto& e : rt->events("store")) {
        writes += e.value("op", "") == "set";
        flushes += e.value("op", "") == "flush";
    }
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(flushes, 3);
}

TEST_F(MemoryEndOfSongTest, NarrowScreenPlatesDropLower) {
    start(1, 1, {1000, 750});
    finish(0);
    mt::Node* plate = node("plateThreeStars");
    EXPECT_NEAR(plate->getPositionY(), 768 + plate->getContentSize().height / 7, 0.5);
    EXPECT_FLOAT_EQ(plate->getScaleY(), 0.45f);
}

// Every song with both instruments, played right: the replay has every note and the result is 3.
TEST_F(MemoryEndOfSongTest, WholeGamesOfEverySongAndInstrument) {
    makeRuntime();
    for (int song = 1; song <= 6; ++song) {
        for (int instrument = 1; instrument <= 2; ++instrument) {
            SCOPED_TRACE(std::to_string(song) + "/" + std::to_string(instrument));
            // Empties the trace so that the note count below belongs to this game alone.
            rt->clearTrace();
            start(song, instrument);
            const int n = static_cast<int>(game()->notes().size());
            // Read before playing, as it gives the extra notes expected when song 4 repeats its
            // first phrase.
            const int firstPhrase = intervalosMusica[0];
            playSong(song == 4 ? 1 : 0);
            // The song is already finished, so this makes no touches and only waits for the replay
            // and the show.
            finish(0);
            // Every note played, touched and replayed; song 4's first phrase played twice.
            EXPECT_EQ(static_cast<int>(notes().size()), 3 * n + (song == 4 ? firstPhrase : 0));
            EXPECT_EQ(game()->getFinalIndex(), n);
            EXPECT_EQ(game()->getPlayIndex(), n);
            EXPECT_EQ(rt->engine().store().getInt("HIGHSCOREM" + std::to_string(song)),
                      song == 4 ? 2 : 3);
            for (auto& p : notes())
                EXPECT_NE(p.path.find(instrument == 1 ? "/Cordas/" : "/Sopro/"), std::string::npos);
        }
    }
}

}  // namespace
