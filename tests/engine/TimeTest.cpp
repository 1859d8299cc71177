#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

using namespace mt;

namespace {
struct World {
    Engine e;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Layer> layer = Layer::create();
    World() {
        scene->addChild(layer);
        e.director().runWithScene(scene);
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.director().frame(1.0f / 60.0f);
    }
};
}  // namespace

TEST(Timers, ShortIntervalCatchesUpEveryWholeInterval) {
    World w;
    int runs = 0;
    std::vector<int> perFrame;
    w.layer->schedule("tick", 0.002f, [&](float) { ++runs; });
    for (int f = 0; f < 60; ++f) {
        int before = runs;
        w.frames(1);
        perFrame.push_back(runs - before);
    }
    EXPECT_NEAR(runs, 500, 1);
    for (int n : perFrame) {
        EXPECT_GE(n, 8);
        EXPECT_LE(n, 9);
    }
}

TEST(Timers, CancelInsideCallbackStopsCatchUpAtOnce) {
    World w;
    int runs = 0;
    w.layer->schedule("tick", 0.002f, [&](float) {
        if (++runs == 3) w.layer->unschedule("tick");
    });
    w.frames(5);
    EXPECT_EQ(runs, 3);
}

TEST(Timers, OneShotAndScheduledDuringFrameTiming) {
    World w;
    std::vector<uint64_t> at;
    w.layer->scheduleOnce("now", 0.0f, [&](float) { at.push_back(w.e.director().frameCount()); });
    uint64_t f0 = w.e.director().frameCount();
    w.frames(1);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_EQ(at[0], f0 + 1);
    // Scheduled from inside a frame: counts from the next frame.
    w.layer->runAction(callFunc([&] {
        w.layer->scheduleOnce("later", 1.0f / 60.0f,
                              [&](float) { at.push_back(w.e.director().frameCount()); });
    }));
    uint64_t f1 = w.e.director().frameCount();
    w.frames(4);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[1], f1 + 2);
}

TEST(Timers, RescheduleReplacesAndSurvivesOwnCallback) {
    World w;
    int a = 0;
    w.layer->scheduleOnce("t", 0.1f, [&](float) { ++a; });
    w.layer->scheduleOnce("t", 0.5f, [&](float) { a += 10; });
    w.frames(40);
    EXPECT_EQ(a, 10);
}

TEST(Actions, ChainOfSequencesDoesNotDrift) {
    World w;
    int done = 0;
    double endTime = 0;
    std::function<void()> next = [&] {
        if (++done == 100) {
            endTime = w.e.director().time();
            return;
        }
        w.layer->runAction(sequence({delayTime(0.01f), callFunc(next)}));
    };
    double start = w.e.director().time();
    w.layer->runAction(sequence({delayTime(0.01f), callFunc(next)}));
    w.frames(200);
    ASSERT_EQ(done, 100);
    EXPECT_NEAR(endTime - start, 1.0, 1.0 / 60.0 + 1e-6);
}

TEST(Actions, SingleSequenceCarriesLeftOverTime) {
    World w;
    int calls = 0;
    double t = 0;
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 100; ++i) steps.push_back(delayTime(0.01f));
    steps.push_back(callFunc([&] {
        ++calls;
        t = w.e.director().time();
    }));
    double start = w.e.director().time();
    w.layer->runAction(sequence(steps));
    w.frames(90);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(t - start, 1.0 + 1.0 / 60.0, 1.0 / 60.0 + 1e-6);
}

TEST(Actions, OverlappingMovesAddUpAndReturn) {
    World w;
    auto n = Node::create();
    n->setPosition(100, 200);
    w.layer->addChild(n);
    n->runAction(sequence({moveBy(0.3f, {50, 0}), moveBy(0.3f, {-50, 0})}));
    n->runAction(sequence({delayTime(0.1f), moveBy(0.4f, {0, 80}), moveBy(0.2f, {0, -80})}));
    w.frames(60);
    EXPECT_NEAR(n->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(n->getPositionY(), 200, 1e-3);
}

TEST(Actions, RotateToTakesTheShortWay) {
    World w;
    auto n = Node::create();
    n->setRotation(90);
    w.layer->addChild(n);
    n->runAction(rotateTo(1.0f, -23));
    w.frames(30);
    EXPECT_LT(n->getRotation(), 90);  // turning counter-clockwise
    EXPECT_NEAR(n->getRotation(), 90 - 113 * 0.5f, 2.5f);
    w.frames(40);
    EXPECT_NEAR(n->getRotation(), -23, 1e-3);
}

TEST(Actions, SpawnRepeatAndInstantActions) {
    World w;
    auto n = Node::create();
    w.layer->addChild(n);
    int loops = 0;
    n->runAction(repeatForever(sequence({delayTime(0.25f), callFunc([&] { ++loops; })})));
    n->runAction(spawn({fadeTo(0.5f, 0), scaleTo(1.0f, 2.0f, 3.0f)}));
    n->runAction(sequence({hide(), place({5, 6})}));
    w.frames(61);
    EXPECT_EQ(loops, 4);
    EXPECT_EQ(n->getOpacity(), 0);
    EXPECT_FLOAT_EQ(n->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(n->getScaleY(), 3.0f);
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->getPosition(), Vec2(5, 6));
}

TEST(Actions, StopFromInsideCallbackAndRemoveSelf) {
    World w;
    auto n = Node::create();
    w.layer->addChild(n);
    int after = 0;
    n->runAction(sequence({callFunc([&] { n->stopAllActions(); }), callFunc([&] { ++after; })}));
    auto m = Node::create();
    w.layer->addChild(m);
    m->runAction(sequence({delayTime(0.1f), removeSelf(), callFunc([&] { ++after; })}));
    m.reset();
    w.frames(20);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(w.layer->getChildrenCount(), 1u);
}

TEST(Eases, EndPointsAndShape) {
    struct Case {
        const char* name;
        std::function<float(float)> f;
    } cases[] = {
        {"in", [](float t) { return ease::in(t, 2); }},
        {"inOut", [](float t) { return ease::inOut(t, 2); }},
        {"elasticOut", [](float t) { return ease::elasticOut(t, 0.3f); }},
        {"bounceOut", ease::bounceOut},
        {"backIn", ease::backIn},
        {"circleOut", ease::circleOut},
    };
    for (auto& c : cases) {
        EXPECT_NEAR(c.f(0), 0, 1e-5) << c.name;
        EXPECT_NEAR(c.f(1), 1, 1e-5) << c.name;
    }
    EXPECT_LT(ease::in(0.5f, 2), 0.5f);
    EXPECT_NEAR(ease::inOut(0.5f, 2), 0.5f, 1e-5);
    EXPECT_GT(ease::elasticOut(0.2f, 0.3f), 1.0f);  // overshoots
    EXPECT_LT(ease::backIn(0.2f), 0.0f);            // pulls back first
    EXPECT_GT(ease::circleOut(0.5f), 0.8f);
}

TEST(Scheduling, PausedWhileCoveredAndResumedAfterPop) {
    World w;
    int ticks = 0;
    auto n = Node::create();
    w.layer->addChild(n);
    w.layer->schedule("tick", 0.1f, [&](float) { ++ticks; });
    n->runAction(moveBy(1.0f, {60, 0}));
    w.frames(30);
    int ticksBefore = ticks;
    float xBefore = n->getPositionX();
    auto cover = Scene::create();
    w.e.director().pushScene(cover);
    w.frames(120);
    EXPECT_EQ(ticks, ticksBefore);
    EXPECT_FLOAT_EQ(n->getPositionX(), xBefore);
    w.e.director().popScene();
    w.frames(31);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    EXPECT_GT(ticks, ticksBefore);
}
