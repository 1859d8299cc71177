/*
 * Checks the info screen by running it in a headless runtime, sending touches and reading back
 * node positions and the event trace. Most tests call start(), which replaces the runtime and
 * opens the screen; the back button test builds its own stack, since a pop needs a scene
 * underneath. Scrolling is checked through drag(), whose single steps matter because a page tests
 * its limit before each step and then takes the step whole. The flag sobre tells which page is
 * shown and lives outside the runtime, so it is reset before each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "game/info/InfoScene.h"
#include "game/info/InfoState.h"
#include "game/menu/MenuScene.h"

namespace {

// Screen height, from which the page positions derive: pages start at 384, the about page stops
// rising at 752.64, and the credits page turns at 268.8 and 921.6.
constexpr float kH = 768;

class InfoTest : public ::testing::Test {
  protected:
    // Resets only the page flag. No runtime exists yet, so a test must call start() or build one
    // before using screen() or the helpers on top of it.
    void SetUp() override { info::resetInfoState(); }

    // May be called repeatedly in one test; each call brings an empty trace and a newly built
    // screen. With hostAnswers false, the bridge lookup fails.
    void start(bool hostAnswers = true) {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        o.hostAnswers = hostAnswers;
        rt.reset();
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        rt->engine().director().runWithScene(InfoScene::scene());
        rt->runFrames(1);
    }
    // Null when another scene is on top, such as the menu after a pop. about() and credits()
    // dereference it without a check.
    InfoScene* screen() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<InfoScene*>(s->getChildren().front().get());
    }
    mt::Sprite* about() { return screen()->getAboutPage(); }
    mt::Sprite* credits() { return screen()->getCreditsPage(); }
    mt::Vec2 centreOf(const std::string& path) {
        mt::Node* n = rt->find(path);
        // EXPECT is used because ASSERT cannot return from a function with a result. A missing
        // node therefore fails the test but lets it run on with the point (0, 0).
        EXPECT_NE(n, nullptr) << path;
        return n ? n->getWorldBox().center() : mt::Vec2{};
    }
    // One finger drag in vertical steps of dy, starting in the middle of the screen.
    void drag(float dy, int steps, float startY = 300) {
        // A positive dy moves the finger up and raises the page's y by the same amount. Running a
        // frame after each move keeps the steps separate, so each one meets the limit test on its
        // own.
        mt::Vec2 p{675, startY};
        rt->down(0, p);
        rt->runFrames(1);
        for (int i = 0; i < steps; ++i) {
            p.y += dy;
            rt->move(0, p);
            rt->runFrames(1);
        }
        rt->up(0, p);
        rt->runFrames(1);
    }
    std::vector<std::string> effectPaths() {
        std::vector<std::string> out;
        for (auto& e : rt->events("effect"))
            if (e["op"] == "play") out.push_back(e["path"].get<std::string>());
        return out;
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
};

TEST_F(InfoTest, OpensOnTheAboutPageWithEverythingInPlace) {
    sobre = false;  // left over from an earlier visit
    start();
    ASSERT_NE(screen(), nullptr);
    // Opening the screen sets the flag again, so the page chosen on an earlier visit is not
    // remembered.
    EXPECT_TRUE(sobre);

    EXPECT_TRUE(about()->isVisible());
    // With its anchor at the top edge, the about page hangs down from mid-height on opening. The
    // credits page is anchored at 0.7 of its height, so part of it already stands above that line.
    EXPECT_EQ(about()->getAnchorPoint().y, 1.0f);
    EXPECT_FLOAT_EQ(about()->getPositionX(), 0);
    EXPECT_FLOAT_EQ(about()->getPositionY(), kH * 0.5f);
    EXPECT_FLOAT_EQ(about()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(about()->getScaleY(), 1.35f);

    EXPECT_FALSE(credits()->isVisible());
    EXPECT_EQ(credits()->getAnchorPoint().y, 0.7f);
    EXPECT_FLOAT_EQ(credits()->getPositionY(), kH * 0.5f);
    EXPECT_FLOAT_EQ(credits()->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(credits()->getScaleY(), 1.35f);

    // Background behind the pages, front picture over them, buttons on top; both pictures span
    // the width.
    mt::Node* bg = rt->find("background");
    mt::Node* front = rt->find("front");
    ASSERT_TRUE(bg && front);
    EXPECT_EQ(bg->shownPicture(), "Info/1.png");
    EXPECT_EQ(front->shownPicture(), "Info/2.png");
    EXPECT_EQ(bg->getLocalZOrder(), -1);
    EXPECT_EQ(front->getLocalZOrder(), 1);
    EXPECT_NEAR(bg->getWorldBox().size.width, 1350, 0.01);
    EXPECT_NEAR(front->getWorldBox().size.width, 1350, 0.01);
    EXPECT_EQ(about()->getLocalZOrder(), 0);

    // The tabs hang from the top edge at a third and two thirds of the width.
    for (auto [path, x] : {std::pair{"aboutTab", 450.0f}, {"creditsTab", 900.0f}}) {
        mt::Node* tab = rt->find(path);
        ASSERT_NE(tab, nullptr) << path;
        // 1350 / 3 = 450 and 2 * 1350 / 3 = 900. The scale also follows the width: 1350 * 0.00045
        // = 0.6075.
        EXPECT_NEAR(tab->getWorldBox().midX(), x, 0.01) << path;
        EXPECT_NEAR(tab->getWorldBox().maxY(), kH, 0.01) << path;
        EXPECT_NEAR(tab->getScale(), 1350 * 0.00045f, 1e-5) << path;
        // The tabs take their place above the front picture from their parent's order of 2, not
        // from their own.
        EXPECT_EQ(tab->getParent()->getLocalZOrder(), 2) << path;
    }
    mt::Node* back = rt->find("backButton");
    mt::Size bs = back->getContentSize();
    EXPECT_NEAR(back->getPositionX(), bs.width / 2.5f, 0.01);
    EXPECT_NEAR(back->getPositionY(), kH - bs.height / 2.2f, 0.01);
    mt::Node* rate = rt->find("rateButton");
    mt::Size rs = rate->getContentSize();
    EXPECT_NEAR(rate->getPositionX(), 1350 - rs.width / 3.0f, 0.01);
    EXPECT_NEAR(rate->getPositionY(), kH - rs.height / 2.2f, 0.01);

    EXPECT_TRUE(effectPaths().empty());
    EXPECT_TRUE(rt->events("missing").empty());
}

TEST_F(InfoTest, AboutPageScrollsBetweenItsLimits) {
    start();
    // On opening it cannot be dragged down.
    drag(-20, 5);
    EXPECT_FLOAT_EQ(about()->getPositionY(), kH * 0.5f);
    // Sideways movement does nothing.
    rt->down(0, {300, 300});
    rt->runFrames(1);
    rt->move(0, {900, 300});
    rt->up(0, {900, 300});
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(about()->getPositionY(), kH * 0.5f);
    EXPECT_FLOAT_EQ(about()->getPositionX(), 0);

    // Up in steps of 25: it moves until its y reaches 0.98 h, then stops.
    drag(25, 30, 100);
    // From 384, fourteen steps reach 734, still under 752.64, and the fifteenth lands on 759. The
    // remaining steps are refused, hence the range of one step above the limit.
    float top = about()->getPositionY();
    EXPECT_GE(top, kH * 0.98f);
    EXPECT_LT(top, kH * 0.98f + 25);
    drag(25, 3, 100);
    EXPECT_FLOAT_EQ(about()->getPositionY(), top);
    // From there only back down.
    drag(-10, 1, 400);
    // Being past the upper limit blocks only upward steps; a downward one is taken in full.
    EXPECT_FLOAT_EQ(about()->getPositionY(), top - 10);
}

TEST_F(InfoTest, OneLargeStepCarriesAPagePastItsLimit) {
    start();
    drag(500, 1, 100);  // one step from 384 to 884: tested before, taken whole
    EXPECT_FLOAT_EQ(about()->getPositionY(), 884);
    drag(50, 1, 100);
    EXPECT_FLOAT_EQ(about()->getPositionY(), 884);
    drag(-50, 1, 400);
    // 834 is still above 752.64, so the page is neither pulled back to its limit nor held until it
    // is inside it.
    EXPECT_FLOAT_EQ(about()->getPositionY(), 834);
}

TEST_F(InfoTest, TabsSwitchPagesAndEachKeepsItsScroll) {
    start();
    drag(20, 5, 100);  // about page to 484
    EXPECT_FLOAT_EQ(about()->getPositionY(), 484);

    rt->tap(centreOf("creditsTab"));
    rt->runFrames(1);
    EXPECT_FALSE(sobre);
    EXPECT_FALSE(about()->isVisible());
    EXPECT_TRUE(credits()->isVisible());
    EXPECT_EQ(effectPaths(), std::vector<std::string>{"Effect/placas.mp3"});

    // The credits page opens inside its range and scrolls between 0.35 h and 1.2 h.
    EXPECT_FLOAT_EQ(credits()->getPositionY(), kH * 0.5f);
    drag(-30, 20, 600);
    // 384 falls by 30 to 264 in four steps; after three it was 294, still above 268.8, so a fourth
    // was allowed.
    float low = credits()->getPositionY();
    EXPECT_LE(low, kH * 0.35f);
    EXPECT_GT(low, kH * 0.35f - 30);
    drag(30, 40, 100);
    // From 264, twenty-one steps give 894 and the twenty-second gives 924, the first value at or
    // over 921.6.
    float high = credits()->getPositionY();
    EXPECT_GE(high, kH * 1.2f);
    EXPECT_LT(high, kH * 1.2f + 30);
    EXPECT_FLOAT_EQ(about()->getPositionY(), 484);  // the hidden page did not move

    rt->tap(centreOf("aboutTab"));
    rt->runFrames(1);
    EXPECT_TRUE(sobre);
    EXPECT_TRUE(about()->isVisible());
    EXPECT_FALSE(credits()->isVisible());
    EXPECT_FLOAT_EQ(about()->getPositionY(), 484);
    rt->tap(centreOf("creditsTab"));
    rt->runFrames(1);
    // Switching tabs only changes visibility, so the credits page returns at the height where it
    // was left.
    EXPECT_FLOAT_EQ(credits()->getPositionY(), high);
}

TEST_F(InfoTest, ATabForTheShownPageOnlyPlaysItsSound) {
    start();
    rt->tap(centreOf("aboutTab"));
    rt->runFrames(1);
    EXPECT_TRUE(sobre);
    EXPECT_TRUE(about()->isVisible());
    EXPECT_FALSE(credits()->isVisible());
    auto effects = rt->events("effect");
    // Exactly one effect: tapping the tab of the page already shown must not trigger a second
    // sound or a page change.
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]["path"], "Effect/placas.mp3");
    EXPECT_EQ(effects[0]["loop"], false);
    EXPECT_EQ(effects[0]["pitch"], 1.0);
    EXPECT_EQ(effects[0]["gain"], 1.0);
}

TEST_F(InfoTest, RateButtonOpensTheStorePageAndStays) {
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "host answers" : "no host");
        // The fresh runtime empties the trace, so the exact counts below hold for each round by
        // itself.
        start(answers);
        rt->tap(centreOf("rateButton"));
        rt->runFrames(1);
        EXPECT_EQ(effectPaths(), std::vector<std::string>{"Effect/bt.mp3"});
        auto calls = rt->events("bridge");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["method"], "showAppDetails");
        EXPECT_EQ(calls[0]["signature"], "()V");
        EXPECT_EQ(calls[0]["found"], answers);
        EXPECT_EQ(rt->events("log").empty(), answers);  // a failed lookup is logged
        // The one scene event is the screen's own start, so the button neither pushed nor replaced
        // a scene.
        EXPECT_EQ(rt->events("scene").size(), 1u);
        EXPECT_NE(screen(), nullptr);
    }
}

TEST_F(InfoTest, BackPopsToTheMenuThatPushedItWithItsMusicResumed) {
    mt::HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    rt = std::make_unique<mt::HeadlessRuntime>(o);
    mt::Director& d = rt->engine().director();
    // This pointer is kept to prove at the end that the pop returned to the same menu object and
    // not to a new one.
    auto menu = MenuScene::scene();
    d.runWithScene(menu);
    rt->runFrames(1);
    d.pushScene(InfoScene::scene(), mt::Transition::moveInBottom(0.5f));
    // Longer than the 0.5 s transition, so the info screen is the running scene before the back
    // button is tapped.
    rt->advance(0.6);
    ASSERT_NE(screen(), nullptr);
    rt->clearTrace();

    rt->tap(centreOf("backButton"));
    rt->runFrames(2);
    // The click, then the menu's music, then the pop.
    std::vector<std::string> order;
    // events() picks out one kind at a time and so cannot show the order between kinds. Reading
    // the raw lines keeps sounds, music and scene changes in sequence.
    for (const auto& line : rt->lines()) {
        auto e = mt::TraceFields::parse(line);
        if (e["ev"] == "effect" && e["op"] == "play") order.push_back(e["path"]);
        if (e["ev"] == "music") order.push_back("music " + e["op"].get<std::string>());
        if (e["ev"] == "scene") order.push_back("scene " + e["op"].get<std::string>());
    }
    // Only the first three entries are fixed; later events may follow them.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], "Effect/voltar.mp3");
    EXPECT_EQ(order[1], "music resume");
    EXPECT_EQ(order[2], "scene pop");
    auto scenes = rt->events("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes[0]["op"], "pop");
    EXPECT_EQ(d.getRunningScene(), menu.get());
}

}  // namespace
