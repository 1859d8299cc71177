// The toddler mode of random play: a broken invariant stops the run and is reported with its seed
// and event, and each of the game's checks names the fault it is there for.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/headless/Headless.h"
#include "engine/headless/Monkey.h"
#include "engine/scene/Director.h"
#include "game/app/GameApplication.h"
#include "game/app/ToddlerChecks.h"
#include "game/memory/MemoryState.h"
#include "game/memory/SimonGame.h"
#include "game/piano/PianoScene.h"
#include "game/piano/PianoState.h"

namespace {

mt::HeadlessOptions options() {
    mt::HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    // The tests here read reports and checks, not the trace, so its lines need not pile up over a
    // long run.
    o.keepLines = false;
    return o;
}

// The first of the checks that breaks, run once per frame for `frames` frames.
std::string firstBroken(mt::HeadlessRuntime& rt, std::vector<mt::Invariant>& checks, int frames) {
    // The checks run after each frame in list order, and the first fault ends the search. They
    // remember earlier frames, so a caller that passes the same vector again carries their counts
    // on.
    for (int i = 0; i < frames; ++i) {
        rt.runFrames(1);
        for (auto& c : checks)
            if (std::string what = c.check(); !what.empty()) return c.name + ": " + what;
    }
    return {};
}

template <class L>
L* running(mt::HeadlessRuntime& rt) {
    // Gives null when there is no running scene, it is empty, or its first child is of another
    // type.
    mt::Scene* s = rt.engine().director().getRunningScene();
    return s && !s->getChildren().empty() ? dynamic_cast<L*>(s->getChildren().front().get())
                                          : nullptr;
}

}  // namespace

TEST(Toddler, BrokenInvariantStopsTheRunWithSeedAndEvent) {
    mt::HeadlessRuntime rt(options());
    GameApplication app;
    ASSERT_TRUE(rt.launch(app));
    mt::MonkeyOptions o;
    o.events = 5000;
    o.seed = 5;
    o.toddler = true;
    o.maxSceneDepth = 2;
    // The count is taken after the launch, so the false invariant below breaks 600 frames into the
    // random play, whatever number of frames the launch used.
    const uint64_t until = rt.engine().director().frameCount() + 600;
    o.invariants.push_back({"ten seconds of play", [&] {
                                return rt.engine().director().frameCount() >= until
                                           ? std::string("time is up")
                                           : std::string();
                            }});
    mt::MonkeyReport r = mt::runMonkey(rt, o);
    ASSERT_TRUE(r.broken);
    EXPECT_EQ(r.brokenInvariant, "ten seconds of play");
    // The exact frame shows that invariants are tested on every frame, not just after an event.
    EXPECT_EQ(r.brokenFrame, until);
    EXPECT_GT(r.brokenEvent, 0);
    // Fewer events than asked for shows that the run stopped at the fault.
    EXPECT_LT(r.events, o.events);
    EXPECT_NE(r.summary().find("invariant broken: seed 5, event " + std::to_string(r.brokenEvent)),
              std::string::npos)
        << r.summary();
}

// A row goes through a fixed course: two clean frames, the fault, one checked frame, the optional
// later step, and up to three more checked frames. The fault's report may come on either side of
// the later step.
TEST(Toddler, EachGameCheckNamesItsFaultAndAllowsOneFrame) {
    struct Row {
        const char* name;
        std::function<void(mt::HeadlessRuntime&)> fault;  // made after the scene has settled
        const char* want;  // part of the report; empty: nothing breaks
        std::function<void(mt::HeadlessRuntime&)> later = {};  // one checked frame after `fault`
    };
    const Row rows[] = {
        {"a piano key lit by nobody",
         [](mt::HeadlessRuntime& rt) {
             running<PianoScene>(rt)->getWhiteKeys()[3]->setVisible(true);
         },
         "lit for 2 frames with no finger on it"},
        {"a piano key under a resting finger is fine",
         [](mt::HeadlessRuntime& rt) {
             auto* p = running<PianoScene>(rt);
             // Finger 7 is not lifted, so the key has a finger on it for all the checked frames.
             rt.down(7, p->getWhiteKeys()[3]->getWorldBox().center());
         },
         ""},
        {"a star falling on a keyboard at rest",
         [](mt::HeadlessRuntime& rt) {
             auto star = mt::Node::create();
             running<PianoScene>(rt)->addChild(star, 3, 239);  // tag of the piano's white stars
             // Five seconds of falling outlast the few frames checked, so the star is still moving
             // when the check looks at it.
             star->runAction(mt::moveBy(5.0f, {0, -300}));
         },
         "keyboard is at y"},
        {"two note chains on the memory game's stage",
         [](mt::HeadlessRuntime& rt) {
             // These frames run inside the fault and so go unchecked; the delay then counts as a
             // second chain beside the phrase.
             rt.runFrames(130);  // the first phrase plays
             rt.find("stage")->runAction(mt::delayTime(3.0f));
         },
         "2 note chains"},
        {"a stored result lowered",
         [](mt::HeadlessRuntime& rt) { rt.engine().store().setInt("HIGHSCOREM2", 3); },
         "HIGHSCOREM2 lowered from 3 to 1",
         [](mt::HeadlessRuntime& rt) { rt.engine().store().setInt("HIGHSCOREM2", 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This state lives outside the runtime and would otherwise pass from row to row.
        memory::resetMemoryState();
        piano::resetState();
        mt::HeadlessRuntime rt(options());
        std::string name = row.name;
        // The row's name picks the scene: with "memory" in it the memory game opens, otherwise the
        // piano. Rewording a name can therefore change what its row tests.
        bool memoryGame = name.find("memory") != std::string::npos;
        rt.engine().director().runWithScene(memoryGame ? SimonGame::createScene(1, 1)
                                                       : PianoScene::scene());
        // Made anew for each row because the checks hold what they saw in earlier frames, such as
        // the highest stored result.
        auto checks = app::toddlerChecks();
        EXPECT_EQ(firstBroken(rt, checks, 2), "");
        row.fault(rt);
        // One frame of a fault may pass, as with the lit key, which is reported at its second
        // frame. The lowered result needs this frame too: the check has to see 3 before it can
        // notice 1.
        std::string got = firstBroken(rt, checks, 1);
        if (row.later) row.later(rt);
        if (got.empty()) got = firstBroken(rt, checks, 3);
        if (*row.want == '\0')
            EXPECT_EQ(got, "");
        else
            EXPECT_NE(got.find(row.want), std::string::npos) << got;
    }
}
