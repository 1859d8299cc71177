#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "tests/engine/EngineWorld.h"

using namespace mt;

// An ease maps the time of whatever it wraps: composites move along the curve, not linearly, and
// end exactly where they would unwrapped.
TEST(ActionPath, EveryCompositeCanBeEased) {
    struct Case {
        const char* name;
        std::function<ActionPtr()> make;  // 1 s in all, 100 points along x
    };
    const Case cases[] = {
        {"sequence",
         [] {
             return sequence({moveBy(0.5f, {50, 0}), moveBy(0.5f, {50, 0})});
         }},
        {"spawn",
         [] {
             return spawn({moveBy(1, {60, 0}), moveBy(1, {40, 0})});
         }},
        {"repeat",
         [] {
             return repeat(moveBy(0.25f, {25, 0}), 4);
         }},
        {"nested",
         [] {
             return sequence({spawn({moveBy(0.5f, {50, 0})}), repeat(moveBy(0.25f, {25, 0}), 2)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w;
        w.layer->runAction(easeIn(c.make(), 2));
        w.frames(30);  // half way: t^2 = 0.25
        EXPECT_NEAR(w.layer->getPositionX(), 25, 0.5);
        w.frames(30);
        EXPECT_FLOAT_EQ(w.layer->getPositionX(), 100);
        EXPECT_EQ(w.layer->getNumberOfRunningActions(), 0u);
    }
}

TEST(ActionPath, AnEasedSequenceRunsItsCallsOnceAtTheirEasedTime) {
    EngineWorld w;
    std::vector<uint64_t> calls;
    const uint64_t start = w.e.director().frameCount();
    auto call = [&] { calls.push_back(w.e.director().frameCount() - start); };
    // The call sits at half the sequence's time: with t^2 it is reached at t = sqrt(0.5).
    w.layer->runAction(
        easeIn(sequence({delayTime(0.5f), callFunc(call), delayTime(0.5f), callFunc(call)}), 2));
    w.frames(90);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NEAR(static_cast<double>(calls[0]), 60 * std::sqrt(0.5), 1.0);
    EXPECT_EQ(calls[1], 60u);
}

TEST(ActionPath, ATimelinePlayedOnceSitsInASequence) {
    EngineWorld w;
    auto tl = make<Timeline>(60, std::vector<Timeline::Track>{},
                             std::vector<Timeline::Event>{{30, "half"}});
    std::vector<std::pair<std::string, uint64_t>> seen;
    const uint64_t start = w.e.director().frameCount();
    tl->setFrameEventCallback([&](const std::string& name, int) {
        seen.emplace_back(name, w.e.director().frameCount() - start);
    });
    tl->gotoFrameAndPlay(0, 60, false);
    w.layer->runAction(sequence(
        {delayTime(0.5f), tl,
         callFunc([&] { seen.emplace_back("after", w.e.director().frameCount() - start); })}));
    w.frames(150);
    const std::vector<std::pair<std::string, uint64_t>> want = {{"half", 60}, {"after", 90}};
    EXPECT_EQ(seen, want);
    // The timeline stays playable: played again on its own it runs to its end and stays.
    w.layer->runAction(tl);
    tl->gotoFrameAndPlay(0, 60, false);
    w.frames(70);
    EXPECT_EQ(w.layer->getNumberOfRunningActions(), 1u);
    EXPECT_FLOAT_EQ(tl->currentFrame(), 60);
}

TEST(ActionPath, EndlessActionsInsideCompositesKeepRunning) {
    EngineWorld w;
    int ticks = 0;
    w.layer->runAction(sequence(
        {delayTime(0.1f), repeatForever(sequence({delayTime(0.1f), callFunc([&] { ++ticks; })}))}));
    w.frames(66);  // 1.1 s: the first 0.1 s waits, then one tick every 0.1 s
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(w.layer->getNumberOfRunningActions(), 1u);

    // Easing what never ends is refused with one log line and runs it as it is.
    w.captureLog();
    auto& lines = w.lines;
    ActionPtr forever = repeatForever(rotateBy(1, 360));
    EXPECT_EQ(easeIn(forever, 2), forever);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("misuse: a->endless()"), std::string::npos);
}
