/*
 * Steps the engine frame by frame and checks in which frame timers, actions, timeline events and
 * transitions take effect. The tests pass in the length of each frame themselves, mostly 1/60
 * second, so expected frames can be worked out by hand. Most begin with a World, which has a scene
 * with one layer running; they schedule work on the layer or its nodes, step some frames and
 * compare counters, positions or frame numbers with a start taken beforehand. The teardown tests
 * instead count the actions, timers and live nodes left after removal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/action/ActionManager.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/time/GameTime.h"
#include "engine/time/Scheduler.h"

using namespace mt;

namespace {
// e is declared first, so it is built before the scene and layer and destroyed after the
// references held here are gone.
struct World {
    Engine e;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Layer> layer = Layer::create();
    World() {
        scene->addChild(layer);
        e.director().runWithScene(scene);
        // The frame that brings in the scene is spent here, so tests count from a scene that is
        // already running.
        frames(1);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.director().frame(1.0 / 60);
    }
    uint64_t frame() { return e.director().frameCount(); }
};
// For the test that builds its own Engine instead of a World.
constexpr double kFrame = 1.0 / 60;
}  // namespace

TEST(Timers, ShortIntervalCatchesUpEveryWholeInterval) {
    World w;
    int runs = 0;
    std::vector<int> perFrame;
    w.layer->schedule("tick", 0.002f, [&](float) { ++runs; });
    for (int f = 0; f < 60; ++f) {
        int before = runs;
        // A frame of 16.67 ms holds 8.33 intervals of 2 ms. The totals after three frames are 8,
        // 16 and 25, so a frame gets 8 or 9 runs as the remainder carries over.
        w.frames(1);
        perFrame.push_back(runs - before);
    }
    // 60 frames make one second, or 500 intervals. The last one is due right at the end of the
    // last frame, so a sum that is short by a rounding error must still count.
    EXPECT_EQ(runs, 500);
    for (int n : perFrame) {
        EXPECT_GE(n, 8);
        EXPECT_LE(n, 9);
    }
}

TEST(Timers, CancelInsideCallbackStopsCatchUpAtOnce) {
    World w;
    int runs = 0;
    w.layer->schedule("tick", 0.002f, [&](float) {
        // Eight runs are due in the first frame. The cancel in the third has to drop the other
        // five at once; uncancelled, five frames would give 41 runs.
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
    // A zero delay set between frames waits for the next frame and does not run inside
    // scheduleOnce.
    EXPECT_EQ(at[0], f0 + 1);
    // Scheduled from inside a frame: counts from the next frame.
    w.layer->runAction(callFunc([&] {
        w.layer->scheduleOnce("later", 1.0f / 60.0f,
                              [&](float) { at.push_back(w.e.director().frameCount()); });
    }));
    uint64_t f1 = w.e.director().frameCount();
    w.frames(4);
    ASSERT_EQ(at.size(), 2u);
    // The action runs in frame f1 + 1 and asks for a delay of one frame. If the time of the
    // running frame counted as well, the timer would be due in f1 + 1 already.
    EXPECT_EQ(at[1], f1 + 2);
}

TEST(Timers, RescheduleReplacesAndSurvivesOwnCallback) {
    World w;
    int a = 0;
    w.layer->scheduleOnce("t", 0.1f, [&](float) { ++a; });
    // Same key, so this replaces the first timer. The 40 frames pass both delays: 10 means the
    // first did not run, 11 would mean that both did.
    w.layer->scheduleOnce("t", 0.5f, [&](float) { a += 10; });
    w.frames(40);
    EXPECT_EQ(a, 10);
}

TEST(Actions, ChainOfSequencesDoesNotDrift) {
    World w;
    int done = 0;
    double endTime = 0;
    // A named std::function lets the lambda refer to itself. It is captured by reference, so it
    // has to live until the frames below are done.
    std::function<void()> next = [&] {
        if (++done == 100) {
            endTime = w.e.director().time();
            return;
        }
        // Each link is shorter than a frame, so several must run in one frame. If each new
        // sequence started at the frame's end instead of at its due time, 100 links would take 100
        // frames, or 1.67 seconds.
        w.layer->runAction(sequence({delayTime(0.01f), callFunc(next)}));
    };
    double start = w.e.director().time();
    w.layer->runAction(sequence({delayTime(0.01f), callFunc(next)}));
    w.frames(200);
    ASSERT_EQ(done, 100);
    // The tolerance is far below a frame, so only the 60th frame after the start passes.
    EXPECT_NEAR(endTime - start, 1.0, 1e-9);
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
    // More than the 60 frames the steps need, but fewer than the 100 it would take at one delay
    // per frame.
    w.frames(90);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(t - start, 1.0, 1e-9);
}

TEST(Actions, OverlappingMovesAddUpAndReturn) {
    World w;
    auto n = Node::create();
    n->setPosition(100, 200);
    w.layer->addChild(n);
    // Both sequences move the same node between 0.1 and 0.6 seconds. Each move has to add its own
    // change; writing a position worked out from its start would wipe out the other's part.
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
    // From 90 to -23 is a turn of -113 degrees, while the other way round would be +247.
    n->runAction(rotateTo(1.0f, -23));
    w.frames(30);
    EXPECT_LT(n->getRotation(), 90);  // turning counter-clockwise
    // Half the turn is 56.5 degrees, giving 33.5. One frame turns about 1.9 degrees, so the
    // tolerance allows roughly a frame either way.
    EXPECT_NEAR(n->getRotation(), 90 - 113 * 0.5f, 2.5f);
    w.frames(40);
    EXPECT_NEAR(n->getRotation(), -23, 1e-3);
}

TEST(Actions, SpawnRepeatAndInstantActions) {
    World w;
    auto n = Node::create();
    w.layer->addChild(n);
    int loops = 0;
    // A loop takes 15 frames, so the calls fall on frames 15, 30, 45 and 60; the next would be on
    // 75, beyond the 61 run here.
    n->runAction(repeatForever(sequence({delayTime(0.25f), callFunc([&] { ++loops; })})));
    // The fade is done after half the time of the scaling and has to hold its end value while the
    // spawn goes on.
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
    // The first call stops the very sequence it runs in. The second would be due in the same step,
    // so the sequence has to notice the stop before going on.
    n->runAction(sequence({callFunc([&] { n->stopAllActions(); }), callFunc([&] { ++after; })}));
    auto m = Node::create();
    w.layer->addChild(m);
    m->runAction(sequence({delayTime(0.1f), removeSelf(), callFunc([&] { ++after; })}));
    // Drops the test's own reference, so the node is no longer kept alive from here when its
    // action removes it in mid-sequence.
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
        // A curve that missed 0 or 1 would make an eased action jump at its start or stop short of
        // its target.
        EXPECT_NEAR(c.f(0), 0, 1e-5) << c.name;
        EXPECT_NEAR(c.f(1), 1, 1e-5) << c.name;
    }
    // In the middle the curves differ. A quarter circle, for example, gives sqrt(1 - 0.25) = 0.87
    // at 0.5, above the 0.8 asked for.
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
    // Two seconds, far more than the half second the move has left, so an action that ran on under
    // the cover would have finished.
    w.frames(120);
    EXPECT_EQ(ticks, ticksBefore);
    EXPECT_FLOAT_EQ(n->getPositionX(), xBefore);
    w.e.director().popScene();
    // The move still needs 30 frames, and one more is allowed for the change of scene.
    w.frames(31);
    EXPECT_NEAR(n->getPositionX(), 60, 1e-3);
    EXPECT_GT(ticks, ticksBefore);
}

TEST(GameTime, FloatDurationsMeanTheirDecimal) {
    const std::pair<float, double> cases[] = {{0.1f, 0.1},   {0.35f, 0.35},   {1.5f, 1.5},
                                              {70.1f, 70.1}, {0.792f, 0.792}, {0.0f, 0.0}};
    // Exact comparison on purpose. 0.1f widened to double is about 0.1000000015, and over a
    // thousand steps that excess would add up to 1.5 microseconds. seconds() has to return the
    // double nearest to the short decimal.
    for (auto [f, d] : cases) EXPECT_EQ(seconds(f), d) << f;
}

// Whole-frame delays land on their frame: n + round(d * 60), for timers, actions and chains.
TEST(Timers, WholeFrameDelaysRunOnTheFrameTheyName) {
    for (float d : {1.0f / 60, 0.1f, 0.35f, 0.5f, 2.0f, 4.0f, 15.0f, 72.0f}) {
        World w;
        const uint64_t n = w.frame();
        // d * 60 can come out slightly off a whole number, so it is rounded and not cut: 0.35
        // gives 21 frames.
        const uint64_t want = n + static_cast<uint64_t>(std::lround(d * 60));
        uint64_t timerAt = 0, actionAt = 0;
        w.layer->scheduleOnce("t", d, [&](float) { timerAt = w.frame(); });
        w.layer->runAction(sequence({delayTime(d), callFunc([&] { actionAt = w.frame(); })}));
        // Two frames more than needed, so a late run is recorded with its frame; a value of 0
        // means that it did not run.
        w.frames(static_cast<int>(want - n) + 2);
        EXPECT_EQ(timerAt, want) << d;
        EXPECT_EQ(actionAt, want) << d;
    }
}

// Reaches 100 seconds in four ways, each with 1000 steps of 0.1 seconds. A step is 6 frames, so
// all four must end in frame n + 6000, and an error that grows with each step would show as a
// frame too late or too early.
TEST(Timers, ThousandStepChainsEndExactlyAtOneHundredSeconds) {
    World w;
    const uint64_t n = w.frame();
    int once = 0, interval = 0, calls = 0, inSequence = 0;
    uint64_t onceEnd = 0, intervalEnd = 0, callsEnd = 0, sequenceEnd = 0;
    bool intervalOnGrid = true;
    // One-shot timers, each scheduled from the one before.
    std::function<void(float)> step = [&](float) {
        if (++once == 1000)
            onceEnd = w.frame();
        else
            w.layer->scheduleOnce("step", 0.1f, step);
    };
    w.layer->scheduleOnce("step", 0.1f, step);
    // An interval timer.
    w.layer->schedule("tick", 0.1f, [&](float) {
        // Once false it stays false, so a single tick off the multiples of 6 is not hidden by
        // later good ones.
        intervalOnGrid = intervalOnGrid && (w.frame() - n) % 6 == 0;
        // Only the thousandth tick is noted, because the timer goes on and ticks again in frame
        // 6006.
        if (++interval == 1000) intervalEnd = w.frame();
    });
    // Actions started from each other's calls.
    auto other = Node::create();
    w.layer->addChild(other);
    std::function<void()> next = [&] {
        if (++calls == 1000) {
            callsEnd = w.frame();
            return;
        }
        other->runAction(sequence({delayTime(0.1f), callFunc(next)}));
    };
    other->runAction(sequence({delayTime(0.1f), callFunc(next)}));
    // One long sequence.
    std::vector<ActionPtr> steps;
    for (int i = 0; i < 1000; ++i) steps.push_back(delayTime(0.1f));
    steps.push_back(callFunc([&] {
        ++inSequence;
        sequenceEnd = w.frame();
    }));
    auto third = Node::create();
    w.layer->addChild(third);
    third->runAction(sequence(steps));
    // Ten spare frames, so an end that comes slightly late is reported with its frame and not as
    // missing.
    w.frames(6010);
    EXPECT_EQ(once, 1000);
    EXPECT_EQ(onceEnd, n + 6000);
    EXPECT_EQ(intervalEnd, n + 6000);
    EXPECT_TRUE(intervalOnGrid);
    EXPECT_EQ(callsEnd, n + 6000);
    EXPECT_EQ(inSequence, 1);
    EXPECT_EQ(sequenceEnd, n + 6000);
}

// Measured frame times: a timer runs in the first frame whose summed time reaches its delay, and
// chains carry the overshoot, so a later step is not delayed by the ones before.
TEST(Timers, MeasuredFramesRunInTheFirstFrameThatReachesTheDelay) {
    World w;
    // Seven uneven frame lengths, repeated; one round lasts 0.1164 seconds.
    const double jitter[] = {0.0161, 0.0175, 0.0166, 0.0158, 0.0203, 0.0134, 0.0167};
    std::vector<double> times;  // summed time after each frame
    double sum = 0;
    // 1200 frames add up to about 19.95 seconds, past the 10.5 that the 30 beats need, so the
    // search below finds a frame for each delay asked of it.
    for (int i = 0; i < 1200; ++i) times.push_back(sum += jitter[i % 7]);
    // Index of the first frame whose summed time reaches d, less a microsecond for rounding. For
    // 0.35 it is 21: the sum is 0.3492 after index 20 and 0.3653 after index 21.
    auto firstReaching = [&](double d) {
        size_t i = 0;
        while (times[i] + 1e-6 < d) ++i;
        return i;
    };
    const uint64_t n = w.frame();
    std::vector<uint64_t> chain;
    // Frame n + 1 is the first one measured and has index 0 in times, hence the extra 1.
    std::function<void()> beat = [&] { chain.push_back(w.frame() - n - 1); };
    std::vector<ActionPtr> beats;
    for (int i = 0; i < 30; ++i) {
        beats.push_back(delayTime(0.35f));
        beats.push_back(callFunc(beat));
    }
    w.layer->runAction(sequence(beats));
    uint64_t twoSeconds = 0;
    w.layer->scheduleOnce("two", 2.0f, [&](float) { twoSeconds = w.frame() - n - 1; });
    for (size_t i = 0; i < times.size(); ++i) w.e.director().frame(jitter[i % 7]);
    EXPECT_EQ(twoSeconds, firstReaching(2.0));
    ASSERT_EQ(chain.size(), 30u);
    // The second beat is due at 0.70 and index 42 reaches it with 0.7145. Had the first beat's
    // overshoot been lost, the second would be due at 0.3653 + 0.35 = 0.7153, one frame later.
    for (size_t i = 0; i < chain.size(); ++i)
        EXPECT_EQ(chain[i], firstReaching(0.35 * static_cast<double>(i + 1))) << "beat " << i;
}

TEST(Timeline, FrameEventsAndTransitionsLandOnTheirFrame) {
    Engine e;
    auto tl = make<Timeline>(300, std::vector<Timeline::Track>{},
                             std::vector<Timeline::Event>{{240, "late"}, {299, "last"}});
    auto scene = Scene::create();
    auto node = Node::create();
    scene->addChild(node);
    e.director().runWithScene(scene);
    e.director().frame(kFrame);
    std::vector<std::pair<std::string, uint64_t>> fired;
    const uint64_t n = e.director().frameCount();
    tl->setFrameEventCallback([&](const std::string& name, int) {
        fired.emplace_back(name, e.director().frameCount() - n);
    });
    node->runAction(tl);
    tl->gotoFrameAndPlay(0, 300, true);
    // Three passes of the 300-frame loop, so each event comes again 300 frames after its last
    // time: 240, 540, 840.
    for (int i = 0; i < 900; ++i) e.director().frame(kFrame);
    const std::vector<std::pair<std::string, uint64_t>> want = {
        {"late", 240}, {"last", 299}, {"late", 540}, {"last", 599}, {"late", 840}, {"last", 899}};
    EXPECT_EQ(fired, want);

    // A half-second fade ends in its 30th frame.
    e.director().replaceScene(Scene::create(), Transition::fade(0.5f));
    int frames = 0;
    do {
        // Steps once before asking, because the change of scene is applied within a frame. The
        // limit of 100 ends the loop if the fade does not.
        e.director().frame(kFrame);
        ++frames;
    } while (e.director().inTransition() && frames < 100);
    EXPECT_EQ(frames, 30);  // the frame that applies the change is the fade's first
}

TEST(Teardown, RemovingNodesTakesOnlyWhatTheyOwn) {
    World w;
    // Plain pointers that keep nothing alive; the layer owns the nodes. After the removals below
    // just the even entries may be used.
    std::vector<Node*> nodes;
    int ticks = 0;
    for (int i = 0; i < 200; ++i) {
        auto n = Node::create();
        w.layer->addChild(n);
        n->runAction(repeatForever(moveBy(1.0f, {10, 0})));
        n->schedule("tick", 0, [&](float) { ++ticks; });
        nodes.push_back(n.get());
    }
    w.frames(2);
    // Every other node goes, in an order unlike the one they were added in.
    for (int i = 199; i >= 0; i -= 2) nodes[static_cast<size_t>(i)]->removeFromParent();
    EXPECT_EQ(w.e.actions().total(), 100u);
    EXPECT_EQ(w.e.scheduler().timerCount(), 100u);
    // Forgets the ticks of the two frames before the removal, so 100 nodes over 6 frames give
    // exactly 600.
    ticks = 0;
    float x0 = nodes[0]->getPositionX();
    w.frames(6);
    EXPECT_EQ(ticks, 600);
    // 10 units a second for 6 of 60 frames is one unit, so removing its neighbours neither stopped
    // nor doubled this node's action.
    EXPECT_NEAR(nodes[0]->getPositionX() - x0, 1.0f, 1e-3f);
    EXPECT_EQ(nodes[0]->getNumberOfRunningActions(), 1u);
    EXPECT_TRUE(nodes[0]->isScheduled("tick"));
}

TEST(Teardown, ReleasingAnActionThatOwnsAnotherAnimatedNode) {
    // The stopped action holds the last reference to a node with its own actions and timers: its
    // release removes those while the first node's are being removed.
    World w;
    auto n = Node::create();
    w.layer->addChild(n);
    {
        auto held = Node::create();
        w.layer->addChild(held);
        held->runAction(repeatForever(moveBy(1.0f, {1, 0})));
        held->schedule("t", 0.1f, [](float) {});
        RefPtr<Node> keep = held;
        // The delay is far longer than the test runs, so the call is not reached; its lambda is
        // there to own the node.
        n->runAction(sequence({delayTime(5), callFunc([keep] { keep->setVisible(false); })}));
        held->removeFromParent(false);  // detached, still animated, owned by the action only
    }
    for (int i = 0; i < 40; ++i) {
        auto filler = Node::create();
        w.layer->addChild(filler);
        filler->runAction(repeatForever(moveBy(1.0f, {1, 0})));
        filler->removeFromParent();
    }
    // Taken after the block and the loop have dropped their references, so the difference below is
    // the detached node alone. n stays, held by the test and the layer.
    size_t before = Node::liveNodeCount();
    n->stopAllActions();
    EXPECT_EQ(Node::liveNodeCount(), before - 1);
    EXPECT_EQ(w.e.actions().total(), 0u);
    EXPECT_EQ(w.e.scheduler().timerCount(), 0u);
    // Later frames must cope with the removals too and not step an action or timer that is gone.
    w.frames(3);
}

TEST(Teardown, ReleasingATimerThatOwnsAnotherAnimatedNode) {
    // The same through timers: the node's timers are released one after the other, and the
    // second one's release takes a node whose own timers, update and actions go with it.
    World w;
    auto n = Node::create();
    w.layer->addChild(n);
    int held = 0;
    {
        auto other = Node::create();
        w.layer->addChild(other);
        other->runAction(repeatForever(moveBy(1.0f, {1, 0})));
        for (const char* k : {"a", "b", "c"}) other->schedule(k, 0.1f, [](float) {});
        other->scheduleUpdate([](float) {});
        RefPtr<Node> keep = other;
        n->schedule("first", 0.5f, [&held](float) { ++held; });
        // Sits between two other timers, so its node goes while one of n's timers has already been
        // handled or is still waiting, whichever end the removal starts from.
        n->schedule("owner", 0.5f, [keep](float) { keep->setVisible(false); });
        n->schedule("last", 0.5f, [&held](float) { ++held; });
        other->removeFromParent(false);
    }
    for (int i = 0; i < 40; ++i) {
        auto filler = Node::create();
        w.layer->addChild(filler);
        filler->schedule("f", 1.0f, [](float) {});
        filler->removeFromParent();
    }
    size_t before = Node::liveNodeCount();
    // n itself is kept by the local reference, so the count falls by one, for the node the second
    // timer owned.
    n->removeFromParent();
    EXPECT_EQ(Node::liveNodeCount(), before - 1);
    EXPECT_EQ(w.e.actions().total(), 0u);
    EXPECT_EQ(w.e.scheduler().timerCount(), 0u);
    EXPECT_EQ(w.e.scheduler().updateCount(), 0u);
    // 40 frames are 0.67 seconds, past the 0.5 of the two counting timers, so one that had
    // survived the removal would show in held.
    w.frames(40);
    EXPECT_EQ(held, 0);
}

// A call at the head of an action run from a timer is due when the timer runs, not a frame
// later.
TEST(Actions, CallAtTheHeadOfAnActionRunFromATimerRunsInThatFrame) {
    World w;
    const uint64_t n = w.frame();
    std::vector<uint64_t> calls;
    auto mark = [&] { calls.push_back(w.frame() - n); };
    w.layer->scheduleOnce("go", 2.0f, [&](float) {
        // Started by the timer in frame 120. The first call belongs to that frame, and both the
        // delay and the move below count their 6 frames from it, so they end together in frame
        // 126.
        w.layer->runAction(sequence({callFunc(mark), delayTime(0.1f), callFunc(mark)}));
        w.layer->runAction(sequence({moveBy(0.1f, {6, 0}), callFunc(mark)}));
    });
    // Run between frames: nothing is due before the next frame.
    w.layer->runAction(callFunc(mark));
    w.frames(130);
    // The leading 1 is the call started between frames, which waits for the next one.
    EXPECT_EQ(calls, (std::vector<uint64_t>{1, 120, 126, 126}));
    EXPECT_FLOAT_EQ(w.layer->getPositionX(), 6);
}
