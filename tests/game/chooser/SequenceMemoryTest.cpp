/*
 * Runs the song chooser in a headless runtime with chosen results in the store and checks it
 * through touches, node state and the trace. A test fills the store first, then runs a scene,
 * because the scene takes its locks and stars from there. The chooser keeps its plates, the
 * current score and the choice handed to the game in globals that outlive a scene, so the fixture
 * resets them before each test and many loops do so again before each case.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "game/memory/MemoryState.h"

namespace {

using Results = std::array<int, 6>;

class ChooserTest : public ::testing::Test {
  protected:
    // No runtime is built here, since each test needs its own results, window size or asset path.
    // A test must create one, usually through start(), before it calls any of the helpers that
    // read rt.
    void SetUp() override {
        chooser::resetChooserState();
        memory::resetMemoryState();
    }

    // results[k - 1] belongs to song k, so {3, 0, 0, 0, 0, 0} writes 3 under HIGHSCOREM1 and
    // nothing else. A zero is not written, which makes those songs rely on the chooser's handling
    // of an absent result. Chooser globals are not reset here; a test that starts repeatedly does
    // that itself where it matters.
    void start(const Results& results, mt::Size frame = {1920, 1080}) {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        o.frameSize = frame;
        rt.reset();  // one engine at a time: the old one uninstalls itself when destroyed
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        for (int k = 1; k <= 6; ++k)
            if (results[k - 1] != 0)
                rt->engine().store().setInt("HIGHSCOREM" + std::to_string(k), results[k - 1]);
    }
    // The frame after the call lets the scene come on before layer() or node() look at it. A test
    // that needs the state before any frame has to call the director itself.
    void run(const mt::RefPtr<mt::Scene>& s) {
        rt->engine().director().runWithScene(s);
        rt->runFrames(1);
    }
    // Gives null when no scene is running, when it has no children or when the first child is not
    // the chooser, as after a change to another scene.
    SequenceMemory* layer() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<SequenceMemory*>(s->getChildren().front().get());
    }
    mt::Node* node(const std::string& path) { return rt->find(path); }
    // Reads the global plate pointers, so it is valid while a chooser scene is alive. k counts
    // from 1 to 6 and is not checked.
    float plateX(int k) {
        mt::Sprite* p[6] = {musicONE, musicTWO, musicTHREE, musicFOUR, musicFIVE, musicSIX};
        return p[k - 1]->getPositionX();
    }
    mt::Vec2 centre(const std::string& path) {
        mt::Rect b = node(path)->getWorldBox();
        return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    }
    // Scene changes asked for so far, as "op class".
    std::vector<std::string> sceneOps() {
        // Each entry also carries the transition as a third word, for example "replace SimonGame
        // none". The scene the test itself started may be in the trace too, so tests clear it
        // before they expect an exact or empty list.
        std::vector<std::string> out;
        for (auto& e : rt->events("scene"))
            out.push_back(e["op"].get<std::string>() + " " + e["scene"].get<std::string>() + " " +
                          e["transition"].get<std::string>());
        return out;
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
};

const std::array<const char*, 6> kOpen = {"SubMenuSong/mes.png",
                                          "SubMenuSong/ponte.png",
                                          "SubMenuSong/danca.png",
                                          "SubMenuSong/atche-destrancada.png",
                                          "SubMenuSong/destrancada-nesta-rua.png",
                                          "SubMenuSong/destrancada-condessa.png"};
// The first entry is empty because song 1 is open in all cases below, so its locked picture is
// never looked up.
const std::array<const char*, 6> kLocked = {"",
                                            "SubMenuSong/pontetrancada.png",
                                            "SubMenuSong/dancatrancada.png",
                                            "SubMenuSong/atchetrancada.png",
                                            "SubMenuSong/trancada--nesta-rua.png",
                                            "SubMenuSong/trancada--condessa.png"};
const std::array<const char*, 6> kPlates = {"musicONE",  "musicTWO",  "musicTHREE",
                                            "musicFOUR", "musicFIVE", "musicSIX"};

// --- plates --------------------------------------------------------------------------------------

TEST_F(ChooserTest, LocksAndStarsFollowTheStoredResults) {
    struct Case {
        Results results;
        std::array<bool, 6> open;
    };
    // Song 1 is open whatever is stored; a later song is open when the one before it holds exactly
    // 3. In {1, 3, 0, 3, 0, 0} song 2 is locked behind the 1, song 3 opens through the first 3,
    // song 4 is locked behind the 0, song 5 opens through the second 3 and song 6 is locked.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}},
        {{3, 3, 2, 0, 0, 0}, {true, true, true, false, false, false}},
        {{2, 0, 0, 0, 0, 0}, {true, false, false, false, false, false}},
        {{3, 3, 3, 3, 3, 3}, {true, true, true, true, true, true}},
        {{1, 3, 0, 3, 0, 0}, {true, false, true, false, true, false}},
        // Values a hand-edited store file might hold: only exactly 3 opens the next song.
        {{7, -1, 3, 0, 0, 0}, {true, false, false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.results));
        start(c.results);
        run(SequenceMemory::createScene());
        for (int k = 1; k <= 6; ++k) {
            SCOPED_TRACE(k);
            mt::Node* p = node(kPlates[k - 1]);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->shownPicture(), c.open[k - 1] ? kOpen[k - 1] : kLocked[k - 1]);
            EXPECT_EQ(layer()->isSongOpen(k), c.open[k - 1]);
            for (int i = 1; i <= 3; ++i) {
                mt::Node* gold = p->getChildByName("goldStars" + std::to_string(i));
                mt::Node* silver = p->getChildByName("silverStars" + std::to_string(i));
                ASSERT_NE(gold, nullptr);
                ASSERT_NE(silver, nullptr);
                EXPECT_TRUE(silver->isVisible());
                // Gold stars cover the silver ones from the left up to the result, whether the
                // song is open or not. A stored 7 lights all three and -1 lights none, so odd
                // values need no case of their own.
                EXPECT_EQ(gold->isVisible(), i <= c.results[k - 1]) << "gold star " << i;
            }
        }
    }
}

TEST_F(ChooserTest, PlatesStandInARowWithThreeInView) {
    start({});
    run(SequenceMemory::createScene());
    // The plates stand a quarter of the 1350-point width apart, at half the height: plate 1 at
    // 337.5, plate 3 at 1012.5 and plate 6 at 2025, well off screen. Each is 768 / 1.8, about
    // 426.7 points, high.
    for (int k = 1; k <= 6; ++k) {
        mt::Node* p = node(kPlates[k - 1]);
        EXPECT_FLOAT_EQ(p->getPositionX(), 337.5f * k);
        EXPECT_FLOAT_EQ(p->getPositionY(), 384.0f);
        EXPECT_NEAR(p->getBoundingBox().size.height, 768 / 1.8, 0.01);
    }
    // Plate 3 ends inside the screen, plate 4 is cut by the right edge.
    EXPECT_LT(musicTHREE->getBoundingBox().maxX(), 1350.0f);
    EXPECT_LT(musicFOUR->getBoundingBox().minX(), 1350.0f);
    EXPECT_GT(musicFOUR->getBoundingBox().maxX(), 1350.0f);
    // The middle silver star of plate 3 is smaller than its neighbours.
    EXPECT_FLOAT_EQ(musicTHREE->getChildByName("silverStars2")->getScale(), 0.27f);
    // The outer stars are a tenth larger than the middle one, 0.27 * 1.1 = 0.297. Plate 2 is
    // checked next to show that its middle star keeps the larger size.
    EXPECT_FLOAT_EQ(musicTHREE->getChildByName("silverStars1")->getScale(), 0.297f);
    EXPECT_FLOAT_EQ(musicTWO->getChildByName("silverStars2")->getScale(), 0.297f);
}

TEST_F(ChooserTest, NarrowScreenSquashesPlatesButtonsAndGlows) {
    // 1024 x 768 has a ratio of about 1.33 and falls below the limit of 1.5, while 1920 x 1080 has
    // about 1.78. On the narrow one the vertical scale is a fixed 0.45; on the wide one it equals
    // the horizontal scale.
    for (mt::Size frame : {mt::Size{1024, 768}, mt::Size{1920, 1080}}) {
        chooser::resetChooserState();
        start({}, frame);
        run(SequenceMemory::createScene());
        bool narrow = frame.width / frame.height < 1.5f;
        for (const char* n : {"musicONE", "musicSIX", "menuButton", "stringsButton", "windButton",
                              "stringsGlow", "windGlow"}) {
            mt::Node* x = node(n);
            ASSERT_NE(x, nullptr) << n;
            if (narrow)
                EXPECT_FLOAT_EQ(x->getScaleY(), 0.45f) << n;
            else
                EXPECT_FLOAT_EQ(x->getScaleY(), x->getScaleX()) << n;
        }
    }
}

// --- touches -------------------------------------------------------------------------------------

TEST_F(ChooserTest, TapOpensOnlyOpenPlates) {
    start({3, 0, 0, 0, 0, 0});
    run(SequenceMemory::createScene());
    rt->tap({1012.5f, 384});  // plate 3, locked
    rt->runFrames(5);
    EXPECT_FALSE(layer()->isPanelOpen());
    EXPECT_TRUE(rt->events("effect").empty());
    rt->tap({675, 384});  // plate 2, open
    EXPECT_TRUE(layer()->isPanelOpen());
    EXPECT_EQ(layer()->getChosenSong(), 2);
    // currentScore takes the stored result of the chosen song, here song 2 with 0, and not the 3
    // of song 1 that unlocked it.
    EXPECT_EQ(currentScore, 0);
    // Touches on the layer are ignored while the choice is open.
    rt->tap({337.5f, 384});
    EXPECT_EQ(layer()->getChosenSong(), 2);
}

TEST_F(ChooserTest, TapIsTestedAtTheLastLocationSeen) {
    struct Case {
        std::vector<mt::Vec2> moves;
        mt::Vec2 lift;
        int chosen;  // 0: no choice
    };
    // Both plates in reach are open, so a test at the wrong point would show up as song 2. Moves
    // are measured from one location to the next: 337.5 to 338 to 339 gives steps of 0.5 and 1 and
    // stays a tap, while going to 339 at once is a step of 1.5 and becomes a drag. Once a drag,
    // the touch chooses nothing, even when it ends on an open plate.
    const Case cases[] = {
        {{}, {675, 384}, 1},                        // lifted over plate 2: plate 1 counts
        {{{338.5f, 384}}, {675, 384}, 1},           // a 1-point move stays a tap
        {{{338, 384}, {339, 384}}, {900, 384}, 1},  // several small moves too
        {{{339, 384}}, {339, 384}, 0},              // more than 1 point: a drag
        {{{800, 384}, {675, 390}}, {675, 390}, 0},
    };
    for (const Case& c : cases) {
        chooser::resetChooserState();
        start({3, 0, 0, 0, 0, 0});
        run(SequenceMemory::createScene());
        rt->down(0, {337.5f, 384});
        rt->runFrames(1);
        for (mt::Vec2 m : c.moves) {
            rt->move(0, m);
            rt->runFrames(1);
        }
        rt->up(0, c.lift);
        rt->runFrames(1);
        EXPECT_EQ(layer()->getChosenSong(), c.chosen) << c.moves.size() << " moves";
        EXPECT_EQ(layer()->isPanelOpen(), c.chosen != 0);
    }
}

TEST_F(ChooserTest, DraggingStopsAtBothEndsOfTheRow) {
    start({});
    run(SequenceMemory::createScene());
    // Plate 1 already at 337.5: dragging right does nothing.
    rt->down(0, {600, 200});
    rt->runFrames(1);
    rt->move(0, {700, 200});
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(plateX(1), 337.5f);
    // Drag left in steps of 100 points: the row stops once plate 6 is at 1063.1 or less, having
    // passed the limit by at most one step.
    float x = 700;
    // Plate 6 starts at 2025, so ten steps bring it to 1025, the first value at or below the
    // limit. The other ten steps must then change nothing, or the lower bound below fails.
    for (int i = 0; i < 20; ++i) {
        x -= 100;
        rt->move(0, {x, 200});
        rt->runFrames(1);
    }
    rt->up(0, {x, 200});
    rt->runFrames(1);
    EXPECT_LE(plateX(6), 1063.125f);
    EXPECT_GT(plateX(6), 1063.125f - 100);
    // The row moves as one: the distances between the plates must survive the stop at the limit. A
    // plate that moved on alone would break the later positions as well.
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(plateX(k) - plateX(1), 337.5f * (k - 1));
    EXPECT_FLOAT_EQ(musicSIX->getPositionY(), 384.0f);
    EXPECT_FALSE(layer()->isPanelOpen());  // a drag chooses nothing
    // Dragging back right works and stops once plate 1 reaches 337.5.
    rt->down(0, {100, 200});
    rt->runFrames(1);
    // The row now stands 1000 points to the left, so 20 steps of 50 bring plate 1 back and the
    // last 10 must have no effect. The upper bound allows for less than one step beyond the end.
    for (int i = 1; i <= 30; ++i) {
        rt->move(0, {100.0f + 50 * i, 200});
        rt->runFrames(1);
    }
    EXPECT_GE(plateX(1), 337.5f);
    EXPECT_LT(plateX(1), 337.5f + 50);
}

// --- returns from the game -----------------------------------------------------------------------

TEST_F(ChooserTest, BackFromTheSongListBringsThePlateIntoView) {
    const float q = 337.5f;
    struct Case {
        int song;
        float plate1;
    };
    // The plate of the song comes to the middle at 675 where the row allows it: for song 4 plate 1
    // goes to -337.5, which puts plate 4 at 675. Song 1 keeps the row at its start, and song 6
    // shares the position of song 5 because the row goes no further.
    const Case cases[] = {{1, q}, {2, q}, {3, 0}, {4, -q}, {5, -2 * q}, {6, -2 * q}};
    for (const Case& c : cases) {
        chooser::resetChooserState();
        start({3, 3, 3, 3, 3, 0});
        run(SequenceMemory::createCustomScene(c.song, {1350, 768}));
        for (int k = 1; k <= 6; ++k)
            EXPECT_FLOAT_EQ(plateX(k), c.plate1 + q * (k - 1))
                << "song " << c.song << " plate " << k;
        EXPECT_FALSE(layer()->isPanelOpen());
    }
    // Songs 5 and 6: plates 4 to 6 at 337.5, 675 and 1012.5.
    EXPECT_FLOAT_EQ(plateX(4), 337.5f);
    EXPECT_FLOAT_EQ(plateX(5), 675.0f);
    EXPECT_FLOAT_EQ(plateX(6), 1012.5f);
}

TEST_F(ChooserTest, InstrumentButtonReopensTheChoiceOnceOnly) {
    start({3, 2, 0, 0, 0, 0});
    // The arguments ask for song 2 with its choice already open, as on a return from the game. The
    // score and the wind button must follow the stored 2, just as they would after a tap on the
    // plate.
    run(SequenceMemory::createScene(2, 1, true));
    EXPECT_TRUE(layer()->isPanelOpen());
    EXPECT_EQ(layer()->getChosenSong(), 2);
    EXPECT_EQ(currentScore, 2);
    EXPECT_TRUE(static_cast<mt::PictureButton*>(node("windButton"))->isEnabled());
    rt->advance(2.0);
    // The title comes to rest at 768 - 9.984 - 75, about 683.
    EXPECT_NEAR(node("songTitles2")->getPositionY(), 768 - 768 * 0.013 - 75, 0.5);

    // A later entry from the menu, or back from the song list, opens in the browsing state.
    run(SequenceMemory::createScene());
    EXPECT_FALSE(layer()->isPanelOpen());
    // The request to reopen is used up by the scene that served it. If it stayed set, this plain
    // entry would open the choice again.
    EXPECT_EQ(auxBool, 0);
    // Song 4 is locked with these results, since song 3 has 0, yet its choice opens: this way in
    // does not ask for the lock. The entry from the song list right after it shows that the
    // request does not carry over there either.
    run(SequenceMemory::createScene(4, 2, true));
    EXPECT_TRUE(layer()->isPanelOpen());
    run(SequenceMemory::createCustomScene(4, {1350, 768}));
    EXPECT_FALSE(layer()->isPanelOpen());
    EXPECT_FLOAT_EQ(plateX(4), 337.5f * 2);
    // A song number the chooser does not know leaves it browsing, with a log line.
    run(SequenceMemory::createScene(9, 1, true));
    EXPECT_FALSE(layer()->isPanelOpen());
    bool logged = false;
    for (auto& e : rt->events("log"))
        logged |= e["text"].get<std::string>().find("song 9") != std::string::npos;
    EXPECT_TRUE(logged);
}

// --- instrument choice ---------------------------------------------------------------------------

TEST_F(ChooserTest, WindNeedsTwoStarsAndStringsStartTheGameAfterTheGlow) {
    struct Case {
        int result;
        int instrument;  // button pressed: 1 strings, 2 wind
        bool starts;
    };
    // Strings can be played with any of the results tried, while wind needs at least 2. The pair
    // with result 1 shows the difference: the same song starts with strings and stays put with
    // wind.
    const Case cases[] = {{0, 2, false}, {1, 2, false}, {1, 1, true}, {2, 2, true}, {3, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "result " << c.result << " instrument " << c.instrument);
        chooser::resetChooserState();
        memory::resetMemoryState();
        start({c.result, 0, 0, 0, 0, 0});
        run(SequenceMemory::createScene());
        rt->tap({337.5f, 384});
        rt->advance(2.0);
        auto* wind = static_cast<mt::PictureButton*>(node("windButton"));
        EXPECT_EQ(wind->isEnabled(), c.result >= 2);
        EXPECT_EQ(wind->shownPicture(),
                  c.result >= 2 ? "SubMenuSong/Quarteto_sopros.png" : "SubMenuSong/quinteto.png");
        // The start of the chooser is itself a scene event, so the trace is cleared to leave only
        // what the button causes.
        rt->clearTrace();
        mt::Vec2 at = centre(c.instrument == 1 ? "stringsButton" : "windButton");
        rt->down(0, at);
        rt->runFrames(1);
        rt->up(0, at);
        rt->runFrames(1);
        // Not at once: the launch rides on the glow's 0.18-second sequence.
        rt->runFrames(9);
        EXPECT_TRUE(sceneOps().empty());
        // So far ten frames have passed since the lift, about 0.167 s, which is just short of
        // 0.18. Three more make about 0.217 s, so the change of scene has to fall between the two
        // checks.
        rt->runFrames(3);
        if (c.starts) {
            ASSERT_EQ(sceneOps(), std::vector<std::string>{"replace SimonGame none"});
            // These globals hand the choice over to the game: the number of the song and 1 for
            // strings or 2 for wind. They must be set by the time the scene is replaced.
            EXPECT_EQ(armazenamentoTemporarioMusica, 1);
            EXPECT_EQ(armazenamentoTemporarioInstrumentos, c.instrument);
        } else {
            // A further second rules out a launch that is merely late.
            rt->advance(1.0);
            EXPECT_TRUE(sceneOps().empty());
        }
    }
}

TEST_F(ChooserTest, BigGoldStarsShowTheResultOfEachChoice) {
    start({1, 3, 3, 0, 0, 0});  // song 2 locked (1 star), songs 3 and 4 open
    run(SequenceMemory::createScene());
    // A big star is shown or hidden by its scale, 1 or 0, not by its visibility. The steps go from
    // one star to three, to none and back to one, so a scale left over from the previous song
    // would be noticed.
    auto bigGold = [&](int i) { return node("bigGoldStars" + std::to_string(i))->getScale(); };
    struct Step {
        int song;
        std::array<float, 3> scales;
    };
    // Song 1 has 1 star, song 3 has 3, song 4 none.
    const Step steps[] = {{1, {1, 0, 0}}, {3, {1, 1, 1}}, {4, {0, 0, 0}}, {1, {1, 0, 0}}};
    for (const Step& s : steps) {
        // For song 4 the row has been dragged 675 points to the left by the step before, so its
        // plate is tapped at 1350 - 675 = 675 instead of at 1350.
        rt->tap({337.5f * s.song - (s.song > 3 ? 337.5f * 2 : 0), 384});
        ASSERT_TRUE(layer()->isPanelOpen()) << s.song;
        EXPECT_EQ(layer()->getChosenSong(), s.song);
        for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(bigGold(i), s.scales[i - 1]) << s.song;
        // Only the chosen title is shown.
        for (int k = 1; k <= 6; ++k)
            EXPECT_EQ(node("songTitles" + std::to_string(k))->getOpacity(), k == s.song ? 255 : 0);
        rt->advance(1.6);
        // The stars hang below the title's height by 200 * 0.2565 * 1.5 = 76.95 points, which puts
        // them at about 606.
        EXPECT_NEAR(node("bigSilverStars2")->getPositionY(), 768 - 9.984 - 75 - 200 * 0.2565 * 1.5,
                    0.5);
        rt->tapNode("backButton");
        rt->advance(1.0);
        EXPECT_FALSE(layer()->isPanelOpen());
        // The two moves add up to -675. Plate 6 ends at 1350, still above its limit, so the row
        // takes the full distance and plate 4 lands exactly on 675.
        if (s.song == 3) {  // bring plate 4 into view for the next step
            rt->down(0, {900, 200});
            rt->runFrames(1);
            rt->move(0, {600, 200});
            rt->runFrames(1);
            rt->move(0, {225, 200});
            rt->runFrames(1);
            rt->up(0, {225, 200});
            rt->runFrames(1);
            ASSERT_FLOAT_EQ(plateX(4), 675.0f);
        }
        if (s.song == 4) {  // and back
            rt->down(0, {100, 200});
            rt->runFrames(1);
            rt->move(0, {775, 200});
            rt->runFrames(1);
            rt->up(0, {775, 200});
            rt->runFrames(1);
            ASSERT_FLOAT_EQ(plateX(1), 337.5f);
        }
    }
}

TEST_F(ChooserTest, ClosingTheChoiceRestoresTheBrowsingState) {
    start({});
    run(SequenceMemory::createScene());
    // Taken before the choice opens, because the back button is later expected in the very place
    // of the menu button.
    mt::Vec2 menuPos = node("menuButton")->getPosition();
    rt->tap({337.5f, 384});
    // Closing after half a second cuts the opening short while its actions are still running. The
    // checks that follow make sure that none of them goes on and brings the back button or the
    // panel in again.
    rt->advance(0.5);  // the back button has begun to grow
    ASSERT_TRUE(rt->tapNode("backButton"));
    rt->advance(2.0);
    EXPECT_FALSE(layer()->isPanelOpen());
    // Closed early, the back button stays hidden and the menu button is back.
    EXPECT_FLOAT_EQ(node("backButton")->getScale(), 0.0f);
    EXPECT_NEAR(node("menuButton")->getScale(), 0.6075f, 1e-3);
    EXPECT_EQ(node("blackOverlay")->getOpacity(), 0);
    EXPECT_EQ(node("backButton")->getPosition(), menuPos);
    // The unscaled height of the picture. Closed, both instrument buttons wait that far above the
    // top edge of 768; open, the strings button rests a quarter of it below the middle at 384.
    const float hs = node("stringsButton")->getContentSize().height;
    EXPECT_NEAR(node("stringsButton")->getPositionY(), 768 + hs, 0.5);
    EXPECT_NEAR(node("windButton")->getPositionY(), 768 + hs, 0.5);
    EXPECT_NEAR(node("songTitles1")->getPositionY(),
                768 + node("songTitles1")->getContentSize().height, 0.5);
    // The choice can be opened again.
    rt->tap({337.5f, 384});
    rt->advance(2.0);
    EXPECT_TRUE(layer()->isPanelOpen());
    EXPECT_NEAR(node("stringsButton")->getPositionY(), 384 - hs * 0.25, 1.0);
    EXPECT_NEAR(node("windButton")->getPositionX(), 900, 0.01);
    EXPECT_EQ(node("blackOverlay")->getOpacity(), 255);
}

TEST_F(ChooserTest, HeldButtonLightsItsGlowAndReleasingOutsideDoesNotStart) {
    start({2, 0, 0, 0, 0, 0});
    run(SequenceMemory::createScene());
    rt->tap({337.5f, 384});
    rt->advance(2.0);
    mt::Node* glow = node("stringsGlow");
    // The idle glow is kept faded out at the button's own scale.
    EXPECT_EQ(glow->getOpacity(), 0);
    EXPECT_NEAR(glow->getScale(), 0.54f, 1e-4);
    rt->clearTrace();
    mt::Vec2 at = centre("stringsButton");
    rt->down(0, at);
    rt->advance(0.5);
    // The lit glow grows to twice its idle scale, from 0.54 to 1.08, and becomes opaque while the
    // other glow stays dark.
    EXPECT_NEAR(glow->getScale(), 1.08f, 1e-3);
    EXPECT_EQ(glow->getOpacity(), 255);
    EXPECT_EQ(node("windGlow")->getOpacity(), 0);
    // The finger slides off the button to the bottom of the screen without lifting. The glow has
    // to go out then and there, and the later lift out here must not count as a press.
    rt->move(0, {at.x, 20});
    rt->runFrames(3);  // the move, then the fade-out outlasting the last lighting steps
    EXPECT_NEAR(glow->getScale(), 0.54f, 1e-3);
    EXPECT_EQ(glow->getOpacity(), 0);
    rt->up(0, {at.x, 20});
    rt->advance(1.0);
    EXPECT_TRUE(sceneOps().empty());
    EXPECT_TRUE(layer()->isPanelOpen());
}

TEST_F(ChooserTest, MenuButtonWorksOnlyWhileBrowsing) {
    start({});
    run(SequenceMemory::createScene());
    rt->clearTrace();
    // Kept from before the choice opens, because the button shrinks afterwards and its box would
    // no longer tell where to tap.
    mt::Vec2 menu = centre("menuButton");
    rt->tap({337.5f, 384});
    // A press that lands while the button is still shrinking does nothing.
    layer()->loadMenuScene(nullptr);
    rt->tap(menu);
    rt->runFrames(2);
    // The direct call to the handler and the tap have both been tried by now. The handler itself
    // must refuse while the choice is open, as it can still be reached during the shrinking.
    EXPECT_TRUE(sceneOps().empty());
    rt->advance(1.5);
    ASSERT_TRUE(rt->tapNode("backButton"));
    rt->advance(2.0);
    // The chooser itself makes no sound.
    EXPECT_TRUE(rt->events("music").empty());
    EXPECT_TRUE(rt->events("effect").empty());
    rt->clearTrace();
    rt->tap(menu);
    rt->runFrames(1);
    EXPECT_EQ(sceneOps(), std::vector<std::string>{"replace MenuScene none"});
}

TEST_F(ChooserTest, WheelsAndGlowsTurn) {
    start({});
    auto scene = SequenceMemory::createScene();
    // Started without run(), since even one frame would turn the wheels before their starting
    // angle could be read.
    rt->engine().director().runWithScene(scene);
    ASSERT_NE(scene->findByName("rightWheel"), nullptr);
    EXPECT_FLOAT_EQ(scene->findByName("rightWheel")->getRotation(), -35.0f);
    rt->advance(1.5);
    float left = node("leftWheel")->getRotation();
    EXPECT_NEAR(left, -100.0f, 2.0f);  // one degree every 0.015 s
    // The right wheel mirrors the left with a fixed offset of 0.6 degrees: with the left at -100
    // it stands at 100.6.
    EXPECT_FLOAT_EQ(node("rightWheel")->getRotation(), -left + 0.6f);
    // Fifteen degrees in 1.5 s means the glows turn at 10 degrees a second. They turn together, so
    // one angle serves for both.
    EXPECT_NEAR(node("stringsGlow")->getRotation(), 15.0f, 0.3f);
    EXPECT_FLOAT_EQ(node("windGlow")->getRotation(), node("stringsGlow")->getRotation());
}

TEST_F(ChooserTest, MissingPicturesAreReportedAndTheChooserStillWorks) {
    mt::HeadlessOptions o;
    // start() would set the real asset directory, so the runtime is built by hand here with a path
    // that holds nothing.
    o.assets = "/nonexistent-pack";
    rt = std::make_unique<mt::HeadlessRuntime>(o);
    run(SequenceMemory::createScene());
    ASSERT_NE(layer(), nullptr);
    EXPECT_FALSE(rt->events("missing").empty());
    // Plate 1 has no picture now, so no result is asserted. The tap and the second after it need
    // only pass without a crash.
    rt->tap({337.5f, 384});
    rt->advance(1.0);
}

}  // namespace
