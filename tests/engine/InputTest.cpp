/*
 * Plays touches and scene changes through whole engine frames and compares what the listeners
 * wrote down, in order. Touches are queued first and reach buttons and listeners when the next
 * frame runs, so each test alternates between queueing and stepping. The touch tests settle who
 * gets a finger: front before back, one finger per button, the multi-touch listener last. The
 * scene tests check that a change asked for in a callback waits for a later frame, holds touches
 * back meanwhile and drops further changes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"

using namespace mt;

namespace {
// The engine is the first member, so it is built before the scene and the layer and destroyed
// after them. Listeners capture this, so a World must not be moved.
struct World {
    Engine e;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Layer> layer = Layer::create();
    std::vector<std::string> got;
    World() {
        scene->addChild(layer);
        e.director().runWithScene(scene);
        frame();
    }
    void frame() { e.director().frame(1.0f / 60.0f); }
    // Only queues: touches queued before one frame() arrive together in one delivery, which the
    // tests with two fingers rely on.
    void touch(TouchPhase p, int id, Vec2 at) { e.touches().queue(p, id, at); }
    // Press and release take a frame each. A scene change asked for on release is therefore still
    // pending when this returns, and the caller needs one more frame() to see it applied.
    void tap(Vec2 at) {
        touch(TouchPhase::Began, 0, at);
        frame();
        touch(TouchPhase::Ended, 0, at);
        frame();
    }
    // A button of 100x100 centred at `at`; no pictures needed for hit tests.
    WidgetButton* button(Vec2 at, const std::string& name) {
        auto b = make<WidgetButton>();
        b->setContentSize({100, 100});
        b->setPosition(at);
        b->addTouchEventListener([this, name](Node*, ButtonEvent ev) {
            // Indexed by the event's numeric value, so the names must stand in the order of the
            // ButtonEvent enumerators.
            const char* n[] = {"began", "moved", "ended", "cancelled"};
            got.push_back(name + ":" + n[static_cast<int>(ev)]);
        });
        layer->addChild(b, 1);
        // The layer holds the reference; the plain pointer is good only while the button has a
        // parent or the test keeps a reference of its own.
        return b.get();
    }
};
}  // namespace

TEST(Touch, SwallowingButtonHidesTouchFromLayerAndMulti) {
    World w;
    w.button({200, 200}, "b");
    OneByOneListener one;
    one.swallow = true;
    one.onBegan = [&](const Touch&) {
        // Returning true claims the finger, which is why this listener also gets its end.
        w.got.push_back("layer:began");
        return true;
    };
    one.onEnded = [&](const Touch&) { w.got.push_back("layer:ended"); };
    w.e.touches().add(w.layer.get(), one);
    MultiTouchListener multi;
    multi.onBegan = [&](const std::vector<Touch>& ts) {
        w.got.push_back("multi:" + std::to_string(ts.size()));
    };
    w.e.touches().add(w.layer.get(), multi);

    w.tap({200, 200});
    EXPECT_EQ(w.got, (std::vector<std::string>{"b:began", "b:ended"}));
    w.got.clear();
    // Two fingers at once, one on the button: the layer claims the other, so the multi gets none.
    w.touch(TouchPhase::Began, 1, {200, 200});
    w.touch(TouchPhase::Began, 2, {700, 500});
    w.frame();
    // There is no "multi" entry because both fingers were claimed, one by the button and one by
    // the layer.
    EXPECT_EQ(w.got, (std::vector<std::string>{"b:began", "layer:began"}));
}

TEST(Touch, MultiListenerGetsUnclaimedTouchesAsOneBatch) {
    World w;
    w.button({200, 200}, "b");
    std::vector<size_t> batches;
    MultiTouchListener multi;
    multi.onBegan = [&](const std::vector<Touch>& ts) { batches.push_back(ts.size()); };
    w.e.touches().add(w.layer.get(), multi);
    w.touch(TouchPhase::Began, 1, {200, 200});
    w.touch(TouchPhase::Began, 2, {700, 500});
    w.touch(TouchPhase::Began, 3, {900, 500});
    w.frame();
    // One batch of two, not two batches of one; the finger on the button is left out.
    EXPECT_EQ(batches, (std::vector<size_t>{2}));
}

TEST(Touch, ButtonSendsEndedOnlyWhenReleasedInside) {
    World w;
    w.button({200, 200}, "b");
    w.touch(TouchPhase::Began, 0, {200, 200});
    w.frame();
    // The button covers 150 to 250 on both axes, so this is well outside. It still hears the move
    // because the finger began on it, and the release there comes as cancelled instead of ended.
    w.touch(TouchPhase::Moved, 0, {600, 600});
    w.frame();
    w.touch(TouchPhase::Ended, 0, {600, 600});
    w.frame();
    EXPECT_EQ(w.got, (std::vector<std::string>{"b:began", "b:moved", "b:cancelled"}));
}

TEST(Touch, HiddenZeroScaleOrDisabledButtonsTakeNoTouch) {
    World w;
    auto* hidden = w.button({200, 200}, "hidden");
    hidden->setVisible(false);
    auto* flat = w.button({500, 200}, "flat");
    flat->setScale(0);
    auto* off = w.button({800, 200}, "off");
    off->setEnabled(false);
    auto parent = Node::create();
    parent->setVisible(false);
    w.layer->addChild(parent);
    auto* inHidden = w.button({1100, 200}, "inHidden");
    // Taking the button off the layer drops the layer's reference; this one keeps it alive until
    // the hidden parent takes it over. The button itself stays visible, so only its ancestor can
    // be what stops the touch.
    RefPtr<Node> keep(inHidden);
    inHidden->removeFromParent(false);
    parent->addChild(inHidden);
    // The centres are 300 apart and the buttons 100 wide, so each tap can concern one button only.
    for (Vec2 p : {Vec2(200, 200), Vec2(500, 200), Vec2(800, 200), Vec2(1100, 200)}) w.tap(p);
    EXPECT_TRUE(w.got.empty());
}

TEST(Touch, FrontNodeFirstAndPictureButtonActivation) {
    World w;
    int activated = 0;
    auto pb = make<PictureButton>();
    pb->setContentSize({100, 100});
    pb->setPosition(300, 300);
    pb->setCallback([&](Node*) { ++activated; });
    auto group = ButtonGroup::create({pb.get()});
    w.layer->addChild(group, 5);
    w.button({300, 300}, "behind");  // z 1, drawn under the group
    w.tap({300, 300});
    EXPECT_EQ(activated, 1);
    // The tap ended at the group: the button at the same place with the lower z heard nothing.
    EXPECT_TRUE(w.got.empty());
    // Began on it, ended off it: no activation.
    w.touch(TouchPhase::Began, 0, {300, 300});
    w.frame();
    EXPECT_TRUE(pb->isSelected());
    w.touch(TouchPhase::Moved, 0, {700, 700});
    w.frame();
    // The selection is dropped as soon as the finger leaves, before it is lifted.
    EXPECT_FALSE(pb->isSelected());
    w.touch(TouchPhase::Ended, 0, {700, 700});
    w.frame();
    EXPECT_EQ(activated, 1);
}

TEST(Director, ReplaceFromButtonKeepsOldSceneWholeUntilNextFrame) {
    World w;
    int oldTicks = 0, oldActions = 0;
    w.layer->schedule("tick", 0.0f, [&](float) { ++oldTicks; });
    auto mover = Node::create();
    w.layer->addChild(mover);
    // The delay is shorter than a frame, so the count rises with each frame the old scene still
    // runs, and one frame too many would show.
    mover->runAction(repeatForever(sequence({delayTime(0.01f), callFunc([&] { ++oldActions; })})));
    auto* b = w.button({200, 200}, "go");
    Scene* oldScene = w.scene.get();
    RefPtr<Scene> next = Scene::create();
    bool wholeInCallback = false;
    b->addTouchEventListener([&](Node*, ButtonEvent ev) {
        if (ev != ButtonEvent::Ended) return;
        w.e.director().replaceScene(next);
        // The two children are the mover and the button: inside the callback the old tree must
        // still be complete and running, since the button that is calling belongs to it.
        wholeInCallback = w.e.director().getRunningScene() == oldScene &&
                          w.layer->getChildrenCount() == 2 && mover->isRunning();
    });
    // Gives up the test's own reference, so the scene has to be kept alive by the engine while its
    // button's callback runs. The plain pointer above serves only for comparison.
    w.scene.reset();
    w.tap({200, 200});
    EXPECT_TRUE(wholeInCallback);
    // Read after the release frame, in which the old scene still ran. The change is applied before
    // the timers of the next frame, so neither count may grow again.
    int ticks = oldTicks, acts = oldActions;
    w.frame();
    w.frame();
    EXPECT_EQ(w.e.director().getRunningScene(), next.get());
    EXPECT_EQ(oldTicks, ticks);
    EXPECT_EQ(oldActions, acts);
}

namespace {
// Two buttons that change the scene on release, a layer listener behind them and a multi-touch
// listener, all writing to `got`.
struct ChangeWorld : World {
    std::vector<std::string> logged;
    RefPtr<Scene> next = Scene::create();
    ChangeWorld() {
        e.log().setSink([this](const std::string& l) { logged.push_back(l); });
        for (auto [at, name, push] : {std::tuple{Vec2(200, 200), "replace", false},
                                      std::tuple{Vec2(500, 200), "push", true}}) {
            auto* b = button(at, name);
            b->addTouchEventListener([this, name = std::string(name), push](Node*, ButtonEvent ev) {
                if (ev != ButtonEvent::Ended) return;
                // Writes the same text as the listener set in button(), yet the tests expect a
                // single entry for each release.
                got.push_back(name + ":ended");
                if (push)
                    e.director().pushScene(Scene::create());
                else
                    e.director().replaceScene(next);
            });
        }
        OneByOneListener one;
        one.onBegan = [this](const Touch&) {
            got.push_back("layer:began");
            return true;
        };
        // The layer lies behind both buttons, so an entry from it means that a finger missed them
        // or fell through.
        e.touches().add(layer.get(), one);
        MultiTouchListener multi;
        multi.onEnded = [this](const std::vector<Touch>&) { got.push_back("multi:ended"); };
        e.touches().add(layer.get(), multi);
    }
};
}  // namespace

TEST(SceneChange, AskedChangeTakesNoFurtherTouchesAndFirstChangeWins) {
    ChangeWorld w;
    w.touch(TouchPhase::Began, 1, {200, 200});
    w.touch(TouchPhase::Began, 2, {500, 200});
    w.frame();
    // Forgets the presses, so that the list below holds only what the releases caused.
    w.got.clear();
    // Both released in one frame, then a new finger in the same delivery: only the first button
    // acts; the second, the new finger and the multi-touch listener get nothing.
    w.touch(TouchPhase::Ended, 1, {200, 200});
    w.touch(TouchPhase::Ended, 2, {500, 200});
    w.touch(TouchPhase::Began, 3, {900, 600});
    w.frame();
    EXPECT_EQ(w.got, (std::vector<std::string>{"replace:ended"}));
    EXPECT_TRUE(w.e.touches().held());
    // A change asked from elsewhere in the same frame is dropped with a log line; the same scene
    // asked again keeps its listeners.
    OneByOneListener onNext;
    bool nextTouched = false;
    // The assignment's value is returned as well, so the touch is both noted and claimed.
    onNext.onBegan = [&](const Touch&) { return nextTouched = true; };
    // Registered while the scene is still waiting to be shown. If asking for the same scene again
    // cleared its listeners, the touch at the end would go unheard.
    w.e.touches().add(w.next.get(), onNext);
    w.e.director().pushScene(Scene::create());
    w.e.director().replaceScene(w.next);
    // One line for the push and one for the repeated replace. The push button added none, because
    // its release was never delivered.
    ASSERT_EQ(w.logged.size(), 2u);
    EXPECT_NE(w.logged[0].find("scene change dropped: push"), std::string::npos) << w.logged[0];
    uint64_t before = w.e.director().appliedChanges();
    w.frame();
    EXPECT_EQ(w.e.director().appliedChanges(), before + 1);
    EXPECT_EQ(w.e.director().getRunningScene(), w.next.get());
    // Neither the push button nor the direct push added to the stack.
    EXPECT_EQ(w.e.director().sceneStackSize(), 1u);
    EXPECT_FALSE(w.e.touches().held());
    w.touch(TouchPhase::Began, 4, {900, 600});
    w.frame();
    EXPECT_TRUE(nextTouched);
}

TEST(SceneChange, GateHoldsTheChangeWhileTheLeavingSceneRunsOn) {
    ChangeWorld w;
    bool open = false;
    std::vector<Scene*> asked;
    // The gate notes each scene it is asked about and answers with the flag, so the test decides
    // in which frame the change may go through.
    w.e.director().setSceneGate([&](Scene* s) {
        asked.push_back(s);
        return open;
    });
    int ticks = 0, steps = 0;
    w.layer->schedule("tick", 0.0f, [&](float) { ++ticks; });
    auto mover = Node::create();
    w.layer->addChild(mover);
    mover->runAction(repeatForever(sequence({delayTime(0.0f), callFunc([&] { ++steps; })})));
    w.frame();
    w.tap({200, 200});  // replace with `next`
    // The tap's second frame asked for the change, so it is pending here and not yet applied.
    ASSERT_EQ(w.e.director().pendingScene(), w.next.get());
    w.got.clear();
    const uint64_t applied = w.e.director().appliedChanges();
    const int ticksBefore = ticks, stepsBefore = steps;
    // Closed: the leaving scene keeps running and drawing, touches go nowhere, and a second
    // change is dropped however many frames later it comes.
    w.touch(TouchPhase::Began, 5, {500, 200});
    w.frame();
    w.touch(TouchPhase::Ended, 5, {500, 200});
    w.frame();
    w.e.director().pushScene(Scene::create());
    w.frame();
    EXPECT_EQ(w.e.director().getRunningScene(), w.scene.get());
    EXPECT_EQ(w.e.director().appliedChanges(), applied);
    EXPECT_TRUE(w.layer->isRunning());
    // A timer with interval zero fires once per frame, so three closed frames give exactly three
    // ticks. The endless action with no delay is only held to a lower bound.
    EXPECT_EQ(ticks, ticksBefore + 3);
    EXPECT_GE(steps, stepsBefore + 3);
    EXPECT_TRUE(w.got.empty()) << w.got[0];
    EXPECT_TRUE(w.e.touches().held());
    ASSERT_EQ(w.logged.size(), 1u);
    EXPECT_NE(w.logged[0].find("scene change dropped: push"), std::string::npos) << w.logged[0];
    // The gate is asked again in each frame that it stays closed, not just once per change.
    ASSERT_GE(asked.size(), 3u);
    EXPECT_EQ(asked.back(), w.next.get());
    // Open: applied at the start of that very frame, before its timers.
    open = true;
    const int ticksAtOpen = ticks;
    w.frame();
    EXPECT_EQ(w.e.director().getRunningScene(), w.next.get());
    EXPECT_EQ(w.e.director().appliedChanges(), applied + 1);
    // Counts the three closed frames; the one that let the change through is not among them.
    EXPECT_EQ(w.e.director().lastChangeWaitFrames(), 3u);
    // The old layer's timer did not fire in the opening frame, which shows that the change came
    // first.
    EXPECT_EQ(ticks, ticksAtOpen);
    EXPECT_FALSE(w.e.touches().held());
    EXPECT_EQ(w.e.director().sceneStackSize(), 1u);
}

TEST(SceneChange, GateIsAskedWithTheSceneAPopShows) {
    World w;
    std::vector<Scene*> asked;
    w.e.director().setSceneGate([&](Scene* s) {
        asked.push_back(s);
        return true;
    });
    auto top = Scene::create();
    w.e.director().pushScene(top);
    w.frame();
    w.e.director().popScene();
    // A pop names no scene, so the pending one is the scene beneath the top of the stack.
    EXPECT_EQ(w.e.director().pendingScene(), w.scene.get());
    w.frame();
    // With the gate open each change is asked about once: first the pushed scene, then the one the
    // pop returns to.
    EXPECT_EQ(asked, (std::vector<Scene*>{top.get(), w.scene.get()}));
    EXPECT_EQ(w.e.director().getRunningScene(), w.scene.get());
    // Nothing to pop back to: the gate is asked about no scene and the pop does nothing.
    w.e.director().popScene();
    EXPECT_EQ(w.e.director().pendingScene(), nullptr);
    w.frame();
    EXPECT_EQ(asked.back(), nullptr);
    EXPECT_EQ(w.e.director().getRunningScene(), w.scene.get());
}

TEST(SceneChange, ResetLeavesTheWholeStackInOneChange) {
    ChangeWorld w;
    w.tap({500, 200});  // push
    w.frame();
    ASSERT_EQ(w.e.director().sceneStackSize(), 2u);
    auto alone = Scene::create();
    w.e.director().resetToScene(alone);
    // Both stacked scenes go in this single frame, and the empty log shows that no change had to
    // be dropped on the way.
    w.frame();
    EXPECT_EQ(w.e.director().sceneStackSize(), 1u);
    EXPECT_EQ(w.e.director().getRunningScene(), alone.get());
    EXPECT_TRUE(w.logged.empty());
}

TEST(Touch, ButtonFollowsTheFirstFingerAndFiresOnce) {
    World w;
    OneByOneListener behind;
    // Stands behind the button to catch a second finger that is ignored there but let through. No
    // expected list has an entry from it.
    behind.onBegan = [&](const Touch&) {
        w.got.push_back("layer:began");
        return true;
    };
    w.e.touches().add(w.layer.get(), behind);
    auto* b = w.button({200, 200}, "b");
    struct Row {
        const char* name;
        std::vector<std::pair<TouchPhase, int>> steps;  // one frame each
        std::vector<std::string> want;
    };
    const Row rows[] = {
        {"second finger lifts first, then the first",
         {{TouchPhase::Began, 1},
          {TouchPhase::Began, 2},
          {TouchPhase::Ended, 2},
          {TouchPhase::Ended, 1}},
         {"b:began", "b:ended"}},
        {"first finger lifts, the second stays and lifts later",
         {{TouchPhase::Began, 1},
          {TouchPhase::Began, 2},
          {TouchPhase::Ended, 1},
          {TouchPhase::Ended, 2}},
         {"b:began", "b:ended"}},
        {"second finger cancelled, first moved and lifted",
         {{TouchPhase::Began, 1},
          {TouchPhase::Began, 2},
          {TouchPhase::Cancelled, 2},
          {TouchPhase::Moved, 1},
          {TouchPhase::Ended, 1}},
         {"b:began", "b:moved", "b:ended"}},
    };
    // The rows share one button, so each also starts from the state the row before left behind; a
    // finger still remembered there would upset the next row.
    for (const Row& r : rows) {
        w.got.clear();
        for (auto [phase, id] : r.steps) {
            // All fingers touch the same point, so only their ids can tell the button which one it
            // follows.
            w.touch(phase, id, {200, 200});
            w.frame();
        }
        EXPECT_EQ(w.got, r.want) << r.name;
        EXPECT_FALSE(b->isHighlighted()) << r.name;
    }
    // Two fingers down and up in the same frames: one began, one ended.
    w.got.clear();
    // Both points lie inside the button, which spans 150 to 250, and finger 1 is queued first.
    w.touch(TouchPhase::Began, 1, {190, 200});
    w.touch(TouchPhase::Began, 2, {210, 200});
    w.frame();
    w.touch(TouchPhase::Ended, 1, {190, 200});
    w.touch(TouchPhase::Ended, 2, {210, 200});
    w.frame();
    EXPECT_EQ(w.got, (std::vector<std::string>{"b:began", "b:ended"}));
}

TEST(Touch, ButtonGroupFollowsOneFingerForAllItsButtons) {
    World w;
    std::vector<int> activated;
    auto group = ButtonGroup::create();
    for (int i = 0; i < 2; ++i) {
        auto pb = make<PictureButton>();
        pb->setContentSize({100, 100});
        // The buttons are centred at x 200 and 500, so the two fingers below press different
        // buttons of one group.
        pb->setPosition(200.0f + 300.0f * static_cast<float>(i), 300);
        pb->setCallback([&activated, i](Node*) { activated.push_back(i); });
        group->addChild(pb);
    }
    w.layer->addChild(group, 5);
    w.button({500, 300}, "behind");  // under the second picture button
    w.touch(TouchPhase::Began, 1, {200, 300});
    w.touch(TouchPhase::Began, 2, {500, 300});
    w.frame();
    // The second finger is lifted first, over a button it also began on, and still activates
    // nothing because the group is following finger 1.
    w.touch(TouchPhase::Ended, 2, {500, 300});
    w.touch(TouchPhase::Ended, 1, {200, 300});
    w.frame();
    EXPECT_EQ(activated, (std::vector<int>{0}));
    EXPECT_TRUE(w.got.empty());  // the ignored finger did not fall through to the button behind
}

TEST(Touch, FingerHeldWhileCoveredIsForgottenOnReturn) {
    World w;
    auto* b = w.button({200, 200}, "b");
    w.touch(TouchPhase::Began, 1, {200, 200});
    w.frame();
    ASSERT_TRUE(b->isHighlighted());
    w.e.director().pushScene(Scene::create());
    w.frame();
    w.touch(TouchPhase::Ended, 1, {200, 200});  // lands on the covering scene
    w.frame();
    w.e.director().popScene();
    w.frame();
    // The release went to the covering scene, so the button never heard it; coming back must clear
    // the highlight by itself.
    EXPECT_FALSE(b->isHighlighted());
    w.got.clear();
    w.tap({200, 200});
    // The tap uses finger 0. Were finger 1 still remembered, this would count as a second finger
    // and be ignored.
    EXPECT_EQ(w.got, (std::vector<std::string>{"b:began", "b:ended"}));
}

TEST(Touch, ListenersFollowTheDrawingOrderOfDeepAndWideTrees) {
    // Nested nodes with negative and positive z, and one parent wide enough to be indexed; each
    // listener notes itself and lets the touch go on.
    World w;
    std::vector<Node*> withListener;
    std::vector<const Node*> heard;
    auto listen = [&](Node* n) {
        withListener.push_back(n);
        OneByOneListener l;
        // With no swallowing and a false answer, one press passes through all the listeners, so a
        // single tap records their full order.
        l.swallow = false;
        l.onBegan = [&heard, n](const Touch&) {
            heard.push_back(n);
            return false;
        };
        w.e.touches().add(n, l);
    };
    auto child = [](Node* parent, int z) {
        auto c = Node::create();
        parent->addChild(c, z);
        return c.get();
    };
    Node* a = child(w.layer.get(), 2);
    Node* b = child(w.layer.get(), -1);
    Node* wide = child(w.layer.get(), 0);
    listen(a);
    listen(b);
    listen(child(a, -3));
    listen(child(a, 4));
    listen(child(child(b, 1), -2));
    for (int i = 0; i < 40; ++i) {
        // The z values cycle through -2, 0, 2, -1, 1, so eight children share each value and ties
        // occur as well as differences. The listeners at i = 0, 9, 18, 27 and 36 get -2, 1, -1, 2
        // and 0.
        Node* c = child(wide, (i * 7) % 5 - 2);
        if (i % 9 == 0) listen(c);
    }
    listen(wide);
    // Moves b from below its siblings to above a, which has z 2, after its listener was added: the
    // order must come from the tree as it is now, not from registration.
    b->setLocalZOrder(3);  // re-sorted before the next batch
    listen(w.layer.get());
    std::vector<const Node*> order;
    // The visit runs in drawing order, back to front; inserting at the front turns it round into
    // the order in which touches are offered.
    DrawOrder::visit(w.scene.get(), [&](Node* n) {
        if (std::find(withListener.begin(), withListener.end(), n) != withListener.end())
            order.insert(order.begin(), n);  // front to back
    });
    w.tap({10, 10});
    EXPECT_EQ(heard, order);
    // Comparing the two lists alone would not show a node missing from both.
    ASSERT_EQ(heard.size(), withListener.size());
}
