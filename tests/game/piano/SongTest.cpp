/*
 * Follows a song from the board through falling stars, end pose, scoring and plates to replay and
 * the ways out of the scene. Moments are taken from trace times or by polling frame by frame, and
 * compared with a reference such as the "placas" sound, the last star or the end trigger, which
 * shows as piano::x turning false. The record, the score and the replay flags are globals that
 * pass from one scene to the next, so tests that build several scenes reset them or rely on what
 * the earlier scene left.
 */
#include <cmath>

#include "game/piano/MusicInfo.h"
#include "tests/game/piano/PianoFixture.h"

namespace {

// One step of runUntil, which runs 60 frames per second. A moment found by polling can be late by
// up to a frame, so the time tolerances below are multiples of this.
constexpr double kFrame = 1.0 / 60;

class Song : public PianoFixture {
  protected:
    // Time of the latest such sound in the trace, the zero point for the song's timings. It gives
    // -1 when there is none, so a caller should check for that before subtracting.
    double placasAt() {
        auto p = plays("Effect/placas.ogg");
        return p.empty() ? -1 : p.back().value("t", -1.0);
    }
    // The flash picture stays in the piano beside its key, and its opacity tells whether it is
    // lit; a name without a picture gives null.
    mt::Node* flash(const std::string& keyName) {
        return layer()->getPiano()->getChildByName(keyName + "_over");
    }
    // Waits for the boy's end pose and for the plate to land.
    void waitForTheEnd() {
        // The layer is looked up anew in each poll, so this follows scene changes. A failed ASSERT
        // returns from this helper only: after a timeout the test is marked failed but the caller
        // carries on.
        ASSERT_TRUE(runUntil([&] { return layer()->areKeysLocked(); }, 60));
        rt.advance(4.0);
    }
    float landedY() {  // where a dropped plate's top comes to rest (1920-pixel frame)
        // For example, a plate 600 units high rests with its top at 768 + 60 = 828. The tests use
        // the wooden plate's height for the other plates and the gameplay button as well.
        return 768 + layer()->getChildByName("woodenPlate")->getContentSize().height / 10;
    }
};

TEST_F(Song, FirstStarFallsAfterTheSongsOffsetAndEachKeyFlashesWhenItsStarArrives) {
    const struct {
        int song;
        double firstStar;
        const char* firstKey;
        const char* music;
    } cases[] = {{2, 1.6, "mi", "Jogo01/tremzinho.mp3"},
                 {1, 2.1, "re_2", "Jogo01/tororo.mp3"},
                 {0, 3.6, "si", "Jogo01/carneirinho.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        // SetUp runs once per test, not once per case, so each song needs its own reset, fresh
        // scene and empty trace. Otherwise placasAt and the music count would see the case before.
        piano::resetState();
        rt.engine().director().replaceScene(PianoScene::scene());
        rt.runFrames(1);
        rt.clearTrace();
        chooseSong(c.song);
        const double t0 = placasAt();
        ASSERT_GE(t0, 0);
        ASSERT_TRUE(runUntil([&] { return !stars().empty(); }, 5));
        EXPECT_NEAR(rt.time() - t0, c.firstStar, 2.5 * kFrame);
        mt::Node* star = stars()[0];
        EXPECT_EQ(star->getTag(), 239);  // the songs open on white keys
        // The star starts at the top of the 768-unit-high scene; the slack of 2 allows for what it
        // may have moved by the time the poll sees it.
        EXPECT_NEAR(star->getPositionY(), 768, 2);
        const double starAt = rt.time();
        mt::Node* f = flash(c.firstKey);
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(runUntil([&] { return f->getOpacity() > 0; }, 3));
        // The fall takes about two seconds whatever the song, so the flash of song 2 comes near
        // 1.6 + 2.01 = 3.61 s after the plate sound.
        EXPECT_NEAR(rt.time() - starAt, 2.01, 2 * kFrame);
        // The star has come down onto the keyboard's top edge.
        EXPECT_NEAR(star->getPositionY(), layer()->getPiano()->getContentSize().height * 0.9f, 2);
        auto m = music("play");
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0].value("path", ""), c.music);
        EXPECT_FALSE(m[0].value("loop", true));
        // The music starts 1.6 s after the plate sound for all three songs; only the first star's
        // offset differs. Song 0's first star at 3.6 s therefore falls 2.0 s into the music.
        EXPECT_NEAR(m[0].value("t", 0.0) - t0, 1.6, 2 * kFrame);
    }
}

TEST_F(Song, CourseOfAFreshSongWithoutKeysEndsOnceAndKeepsTheGameplayButtonUp) {
    rt.clearTrace();
    chooseSong(0);
    const double t0 = placasAt();
    PianoScene* l = layer();
    mt::Node* gameplay = rt.find("gameplayButton");
    ASSERT_NE(gameplay, nullptr);
    // Remembered now to show at the end that the button has not moved: with nothing recorded there
    // is nothing to watch.
    const float gameplayY = gameplay->getPositionY();
    EXPECT_TRUE(rt.find("backBoy")->isVisible());
    EXPECT_TRUE(rt.find("songMark0")->isVisible());
    EXPECT_FALSE(rt.find("songMark1")->isVisible());

    // Stars stay in the scene after landing, so the number of children reaches the full 39 of song
    // 0. playAlong relies on the same thing when it indexes stars by order of appearance.
    ASSERT_TRUE(runUntil([&] { return int(stars().size()) == 39; }, 40));
    const double lastStar = rt.time();
    // The sum is 32.6 s, which puts the last star 29.0 s after the first. The tolerance is no
    // wider than for a first star, so small errors adding up from star to star would fail here.
    EXPECT_NEAR(lastStar - t0, 3.6 + 31.0 - 2.0, 2.5 * kFrame);  // no drift along the chain
    ASSERT_TRUE(runUntil([&] { return piano::replay; }, 3));
    EXPECT_NEAR(rt.time() - lastStar, 2.3, 2 * kFrame);
    // The clock starts again from zero for the replay phase; 0.11 leaves room for one tick of 0.1
    // s.
    EXPECT_NEAR(l->getElapsed(), 0.0, 0.11);
    ASSERT_TRUE(runUntil([&] { return !piano::x; }, 1));  // the end trigger
    const double endAt = rt.time();
    // The replay phase began about 2.3 s after the last star, so with no recorded keys to wait for
    // the end comes within about 0.15 s of it.
    EXPECT_LT(endAt - lastStar, 2.45);
    ASSERT_TRUE(runUntil([&] { return l->areKeysLocked(); }, 4));
    EXPECT_NEAR(rt.time() - endAt, 3.0, 2 * kFrame);
    // Long enough for the plate to land and for a second end, if there were one, to show up in the
    // sound counts below.
    rt.advance(10);

    EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, 1);
    EXPECT_TRUE(piano::x == false);  // fired once
    auto m = music("play");
    ASSERT_EQ(m.size(), 2u);  // the song, and once more after the chart was rearmed
    EXPECT_NEAR(m[1].value("t", 0.0) - lastStar, 4.6, 2 * kFrame);
    EXPECT_EQ(plays("SimonGame/Sound/Applause.mp3").size(), 1u);
    EXPECT_EQ(plays("SimonGame/Sound/AudioContinuePraticando.mp3").size(), 1u);
    EXPECT_NEAR(plays("SimonGame/Sound/Applause.mp3")[0].value("t", 0.0) - endAt, 3.0, 3 * kFrame);
    EXPECT_FLOAT_EQ(gameplay->getPositionY(), gameplayY);
    EXPECT_NEAR(rt.find("continuePlate")->getPositionY(), landedY(), 0.5);
    EXPECT_FALSE(rt.find("backBoy")->isVisible());
    EXPECT_TRUE(rt.find("okayBoy")->isVisible());
    EXPECT_FALSE(l->isMusicPlaying());
    // This line is logged when the clock passes the first recorded time, and here nothing was
    // recorded.
    EXPECT_EQ(logCount("btSeeReplayTapped = false"), 0);
}

TEST_F(Song, ScoringComparesNamesPositionByPosition) {
    // Builds bare nodes that are not piano keys and carry only a name, so a match in scoring can
    // come from the name alone.
    auto named = [](std::vector<std::string> names) {
        std::vector<mt::RefPtr<mt::Node>> keys;
        for (auto& n : names) {
            auto node = mt::Node::create();
            node->setName(n);
            keys.push_back(node);
        }
        return keys;
    };
    // The upper bound is clamped to the song's length, so passing 100 yields the whole sequence.
    auto sequence = [](int song, int from, int to) {
        int n = 0;
        const std::string* names = piano::keySequence(song, &n);
        return std::vector<std::string>(names + from, names + std::min(to, n));
    };
    // Keeps the first `right` names and overwrites the rest: wrongAfter(0, 19) leaves 19 of song
    // 0's 39 names as they were.
    auto wrongAfter = [&](int song, int right) {
        auto v = sequence(song, 0, 100);
        for (size_t i = right; i < v.size(); ++i) v[i] = "re_2s";
        return v;
    };
    // One extra key at the front shifts all later names by one place. Song 0 opens with "si", but
    // position 0 now holds "do" and "si" has moved to position 1, so even a complete performance
    // drops to one star.
    auto withExtraFirst = [&](int song) {
        auto v = sequence(song, 0, 100);
        v.insert(v.begin(), "do");
        return v;
    };
    // The extra key lies past the end of the sequence and is not counted against the player.
    auto withExtraLast = [&](int song) {
        auto v = sequence(song, 0, 100);
        v.push_back("do");
        return v;
    };
    // For song 0 the cases pin the half mark from both sides: 20 right names of 39 give two stars,
    // 19 give one. A short record counts its missing positions as not matched, and the unknown
    // song number 5 is scored against song 0's sequence.
    const struct {
        const char* what;
        int song;
        std::vector<std::string> keys;
        int stars;
        const char* plate;
        const char* praise;
    } cases[] = {
        {"all right", 0, sequence(0, 0, 39), 3, "woodenPlate", "AudioParabens"},
        {"all right, extra at the end", 2, withExtraLast(2), 3, "woodenPlate", "AudioParabens"},
        {"half mark", 1, wrongAfter(1, 24), 2, "muitoBomPlate", "AudioMuitoBom"},
        {"half mark song 2", 2, wrongAfter(2, 31), 2, "muitoBomPlate", "AudioMuitoBom"},
        {"below the half mark", 0, wrongAfter(0, 19), 1, "continuePlate",
         "AudioContinuePraticando"},
        {"first half only", 0, sequence(0, 0, 20), 2, "muitoBomPlate", "AudioMuitoBom"},
        {"nothing", 1, {}, 1, "continuePlate", "AudioContinuePraticando"},
        {"extra key first", 0, withExtraFirst(0), 1, "continuePlate", "AudioContinuePraticando"},
        {"unknown song number", 5, sequence(0, 0, 39), 3, "woodenPlate", "AudioParabens"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        piano::resetState();
        rt.engine().director().replaceScene(PianoScene::scene());
        rt.runFrames(2);
        rt.clearTrace();
        // The song and record are set after the scene is built, because a fresh scene entry
        // empties the record. animateVictory then scores them without a song having been played.
        piano::playMusic = c.song;
        piano::allPlayedKeys = named(c.keys);
        mt::Node* plate = rt.find(c.plate);
        const float y0 = plate->getPositionY();
        layer()->animateVictory(0);
        rt.advance(4.0);
        EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, c.stars);
        EXPECT_NEAR(plate->getPositionY(), landedY(), 0.5);
        EXPECT_LT(plate->getPositionY(), y0);
        EXPECT_EQ(plays(std::string("SimonGame/Sound/") + c.praise + ".mp3").size(), 1u);
        // The small stars get two more seconds to reach full opacity; one that is still fading in
        // would not count as shown.
        rt.advance(2.0);
        for (int i = 0; i < 3; ++i) {  // every plate shows the same stars
            int shown = 0;
            // The nine star nodes are numbered through, three to a plate: plate 1 owns plateStars3
            // to plateStars5.
            for (int s = 0; s < 3; ++s)
                if (rt.find("plateStars" + std::to_string(i * 3 + s))->getOpacity() == 255) ++shown;
            EXPECT_EQ(shown, c.stars);
        }
    }
}

TEST_F(Song, AWholeSongPlayedRightGivesThreeStarsAndTheWoodenPlate) {
    rt.clearTrace();
    chooseSong(0);
    playAlong(0);
    waitForTheEnd();
    EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, 3);
    EXPECT_EQ(piano::allPlayedKeys.size(), 39u);
    EXPECT_EQ(layer()->getPlayedTimes().size(), 39u);
    EXPECT_NEAR(rt.find("woodenPlate")->getPositionY(), landedY(), 0.5);
    EXPECT_EQ(plays("SimonGame/Sound/AudioParabens.mp3").size(), 1u);
    // With a record to watch, the gameplay button comes down together with the plate, unlike in
    // the test without keys.
    EXPECT_NEAR(rt.find("gameplayButton")->getPositionY(), landedY(), 0.5);
    EXPECT_EQ(rt.find("plateStars2")->getOpacity(), 255);
    // In the replay phase of a recording scene nothing is replayed; the clock passing the first
    // recorded time is logged instead, once, not on every tick.
    EXPECT_EQ(logCount("btSeeReplayTapped = false"), 1);
    EXPECT_TRUE(rt.events("store").empty());
}

TEST_F(Song, WatchingReplaysEachRecordedKeyOnceOnTheFirstTickPastItsTime) {
    chooseSong(0);
    // A short performance: five keys in the first seconds, two of them close together.
    const char* keys[] = {"do", "mi", "sol", "sol", "do_2s"};
    const double at[] = {0.5, 1.2, 2.0, 2.05, 3.9};
    double start = rt.time();
    for (int i = 0; i < 5; ++i) {
        // Advancing to an absolute time keeps the frame spent on each press from adding up, so the
        // gap between the third and fourth key stays close to 0.05 s.
        rt.advance(start + at[i] - rt.time());
        mt::Vec2 p = keyPoint(keys[i]);
        rt.down(1, p);
        rt.runFrames(1);
        rt.up(1, p);
    }
    // Copied, since the layer that owns the times is replaced when watching starts.
    const std::vector<float> recorded = layer()->getPlayedTimes();
    ASSERT_EQ(recorded.size(), 5u);
    waitForTheEnd();
    const int starsGiven = piano::numeroDeEstrelasPontosGame1;
    ASSERT_TRUE(rt.tapNode("gameplayButton"));

    std::vector<std::vector<double>> watched;
    // Watching twice shows that the first round leaves the record intact: both rounds must replay
    // the same keys at the same offsets.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        rt.runFrames(2);
        rt.clearTrace();
        PianoScene* l = layer();
        EXPECT_TRUE(piano::replay);
        EXPECT_TRUE(piano::btSeeReplayTapped);
        std::vector<double> times;
        std::vector<std::string> names;
        const double roundStart = rt.time();
        size_t seen = 0;
        runUntil(
            [&] {
                auto p = plays();
                for (; seen < p.size(); ++seen) {
                    std::string path = p[seen].value("path", "");
                    // Key sounds have bare names such as "do.ogg", while other effects sit in
                    // folders and contain a slash. The length test also keeps size() - 4 below
                    // from wrapping around.
                    if (path.size() < 4 || path.find('/') != std::string::npos) continue;
                    names.push_back(path.substr(0, path.size() - 4));
                    times.push_back(p[seen].value("t", 0.0) - roundStart);
                    const int i = int(names.size()) - 1;
                    // Surplus sounds must not index past the five recorded times; the comparison
                    // of names after the loop reports them.
                    if (i < 5) {
                        EXPECT_GT(l->getElapsed(), recorded[i]);
                        // Together the two checks pin down the tick. For a key recorded at 1.23
                        // the clock must read 1.3: that is past 1.23, while the tick before, 1.2,
                        // was not. The small margin absorbs float rounding.
                        EXPECT_LE(l->getElapsed() - 0.1f, recorded[i] + 1e-4f) << "key " << i;
                    }
                }
                return !piano::x;
            },
            12);
        // The result of runUntil was not kept, so this is where a timeout after 12 s is noticed.
        ASSERT_FALSE(piano::x) << "the end trigger fired";
        EXPECT_FALSE(piano::btSeeReplayTapped);
        EXPECT_EQ(names, (std::vector<std::string>{"do", "mi", "sol", "sol", "do_2s"}));
        // The two keys recorded 0.05 s apart come one tick apart.
        ASSERT_EQ(times.size(), 5u);
        EXPECT_NEAR(times[3] - times[2], 0.1, 2 * kFrame);
        EXPECT_TRUE(stars().empty());
        // Keys flash except the top black keys, whose names the replay does not know.
        EXPECT_NE(flash("do"), nullptr);
        waitForTheEnd();
        // Watching scores the same recorded names again, so the result must equal the one from the
        // recording.
        EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, starsGiven);
        EXPECT_NEAR(rt.find("gameplayButton")->getPositionY(), landedY(), 0.5);
        // The index has moved past the last of the five keys and did not start over.
        EXPECT_EQ(l->getReplayIndex(), 5);
        EXPECT_EQ(plays("Effect/placas.ogg").size(), 0u);
        // Key touches do nothing while watching.
        EXPECT_EQ(piano::allPlayedKeys.size(), 5u);
        watched.push_back(times);
        if (round == 0) {
            ASSERT_TRUE(rt.tapNode("gameplayButton"));
        }
    }
    ASSERT_EQ(watched.size(), 2u);
    // Trace times carry three decimals: the same frame offset may round 1 ms apart.
    for (size_t i = 0; i < 5; ++i) EXPECT_NEAR(watched[0][i], watched[1][i], 1.0001e-3);
}

TEST_F(Song, ReplayedKeyFlashesOnlyWhenTheGameKnowsItsName) {
    chooseSong(2);
    rt.advance(1.0);
    rt.clearTrace();
    layer()->animateKey(key("la"));
    layer()->animateKey(key("re_2s"));
    rt.runFrames(2);
    // Both keys sound, so a missing flash does not cost the key its note.
    EXPECT_EQ(plays().size(), 2u);
    EXPECT_GT(flash("la")->getOpacity(), 0);
    EXPECT_EQ(flash("re_2s")->getOpacity(), 0);
}

TEST_F(Song, PlayAgainRestartsTheSongOrGoesToTheBoardWhenNothingWasPlayed) {
    chooseSong(1);
    ASSERT_TRUE(runUntil([&] { return !stars().empty(); }, 3));
    // One key is enough to make the record non-empty, which is what makes the button restart the
    // song. It also leaves the score at one star, so the continue plate is the one that drops.
    tapKey("re_2");
    rt.advance(30);
    waitForTheEnd();
    rt.clearTrace();
    ASSERT_TRUE(rt.tapNode("continuePlate/plateButtons3"));
    rt.runFrames(2);
    auto s = rt.events("scene");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].value("transition", ""), "none");
    EXPECT_TRUE(piano::btReplayTapped);
    EXPECT_TRUE(piano::allPlayedKeys.empty());
    EXPECT_EQ(layer()->getChildByName("cover")->getOpacity(), 255);
    // The same song starts by itself after the board's swing.
    ASSERT_TRUE(runUntil([&] { return layer()->isSongStarted(); }, 3));
    EXPECT_EQ(layer()->getCurrentSong(), 1);
    // No key is touched this time, so the same button now leads back to the board.
    rt.advance(30);
    waitForTheEnd();
    rt.clearTrace();
    ASSERT_TRUE(rt.tapNode("continuePlate/plateButtons3"));
    rt.runFrames(2);
    s = rt.events("scene");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].value("transition", ""), "fade");
    EXPECT_EQ(s[0].value("duration", 0.0), 0.5);
    // Longer than the 3 s within which the restarted song had begun by itself above, so a song
    // that is still not started is really waiting for a choice.
    rt.advance(4);
    EXPECT_FALSE(layer()->isSongStarted());
}

TEST_F(Song, WaysOutOfTheScene) {
    chooseSong(2);
    rt.advance(2);
    rt.clearTrace();
    // The beginning of a touch must not leave the scene; the full tap below does.
    layer()->onTouchButtons(rt.find("backBoy"), mt::ButtonEvent::Began);
    rt.runFrames(1);
    EXPECT_TRUE(rt.events("scene").empty());
    ASSERT_TRUE(rt.tapNode("backBoy"));
    rt.runFrames(1);
    auto s = rt.events("scene");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].value("scene", ""), "PianoScene");
    EXPECT_EQ(s[0].value("transition", ""), "fade");
    EXPECT_EQ(music("stop").size(), 1u);
    rt.advance(1);

    rt.clearTrace();
    layer()->backMenu();
    rt.runFrames(1);
    EXPECT_EQ(plays("Effect/voltar.ogg").size(), 1u);
    s = rt.events("scene");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].value("scene", ""), "MenuScene");
    EXPECT_EQ(s[0].value("transition", ""), "none");
}

TEST_F(Song, AShortPerformanceWatchedToItsEndBeforeTheFirstStarShowsNoStars) {
    chooseSong(0);  // the first star is due 3.6 s after the song starts
    rt.advance(0.5);
    tapKey("si");
    waitForTheEnd();
    ASSERT_TRUE(rt.tapNode("gameplayButton"));
    rt.runFrames(2);
    ASSERT_TRUE(runUntil([&] { return !piano::x; }, 4));  // replayed and ended
    // Song 0's last star falls 32.6 s after the plate sound, so 40 s would reveal a chain of stars
    // still running after the end.
    rt.advance(40);
    EXPECT_TRUE(stars().empty());
    EXPECT_EQ(piano::numeroDeEstrelasPontosGame1, 1);
    EXPECT_FALSE(piano::x);
    // The trace is not cleared in this test, so both ends add up.
    EXPECT_EQ(plays("SimonGame/Sound/Applause.mp3").size(), 2u);  // recording and watching
}

TEST_F(Song, AWatchSceneLeftEarlyDoesNotSilenceTheNextScenesStars) {
    // Starts a watch scene directly with one key due at 0.5 s. The counted reference holds the key
    // node while its own scene goes away.
    rt.engine().director().replaceScene(
        PianoScene::scene(true, true, 2, {0.5f}, {mt::RefPtr<mt::Node>(key("do"))}));
    rt.runFrames(10);
    // Ten frames are about 0.17 s, so the scene is left before its only key is due and before the
    // replay can end normally.
    layer()->backPianoScene();
    rt.advance(1);
    rt.clearTrace();
    chooseSong(2);
    EXPECT_TRUE(runUntil([&] { return !stars().empty(); }, 3));
    EXPECT_EQ(plays("Effect/placas.ogg").size(), 1u);
}

// Uses its own runtime because the fixture's has the default frame size, and therefore resets the
// shared piano state itself at both ends.
TEST(PianoNarrowScreen, PlatesAreSquashedAndStopHigherOnSmallFrames) {
    piano::resetState();
    mt::HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    o.frameSize = {1000, 750};  // 4:3 and narrower than 1024 pixels
    mt::HeadlessRuntime rt(o);
    rt.engine().director().runWithScene(PianoScene::scene());
    rt.runFrames(2);
    for (const char* name : {"woodenPlate", "continuePlate", "muitoBomPlate", "gameplayButton"}) {
        mt::Node* n = rt.find(name);
        ASSERT_NE(n, nullptr) << name;
        EXPECT_FLOAT_EQ(n->getScaleY(), 0.4f) << name;
        // 1350 * 0.0004 is 0.54, so the plates are wider than the 0.4 vertical scale would make
        // them.
        EXPECT_FLOAT_EQ(n->getScaleX(), 1350 * 0.0004f) << name;
    }
    mt::Scene* s = rt.engine().director().getRunningScene();
    auto* l = dynamic_cast<PianoScene*>(s->getChildren()[0].get());
    ASSERT_NE(l, nullptr);
    l->animateVictory(0);
    rt.advance(4.0);
    const float hw = rt.find("woodenPlate")->getContentSize().height;
    // No keys were recorded, so one star is given and the continue plate drops. It stops at a
    // seventh of the height above 768 instead of a tenth: 868 rather than 838 for a plate 700
    // high.
    EXPECT_NEAR(rt.find("continuePlate")->getPositionY(), 768 + hw / 7, 0.5);
    piano::resetState();
}

}  // namespace
