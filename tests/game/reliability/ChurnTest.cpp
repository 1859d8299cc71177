/*
 * Looks for leaks by leaving the menu for an activity and returning many times, then comparing the
 * engine's live counts with those taken at the start. Each activity is visited once beforehand so
 * that state created on first use is already part of the starting counts. Both sides of a
 * comparison are measured on a menu that is three frames old.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "engine/action/ActionManager.h"
#include "engine/headless/Headless.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"
#include "game/band/RecordScene.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"

using namespace mt;

namespace {

struct Counts {
    size_t nodes, actions, timers, listeners;
    // Compares all four fields, so growth in any one of them fails the test.
    bool operator==(const Counts&) const = default;
};

Counts counts(Engine& e) {
    // The values fill the fields of Counts by position, so the two orders must match. Timers and
    // per-frame updates are added into one number.
    return {Node::liveNodeCount(), e.actions().total(),
            e.scheduler().timerCount() + e.scheduler().updateCount(), e.touches().listenerCount()};
}

// GoogleTest prints a failed comparison through this operator. It has to stay in the same
// namespace as Counts to be found.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "nodes " << c.nodes << ", actions " << c.actions << ", timers " << c.timers
             << ", listeners " << c.listeners;
}

int rounds() {
    const char* r = std::getenv("MT_CHURN_ROUNDS");
    // Unset means 1000 rounds. Text that is not a number reads as 0 and is raised to 1, so the
    // loop runs at least once.
    return r ? std::max(1, std::atoi(r)) : 1000;
}

struct Trip {
    const char* name;
    std::function<void(HeadlessRuntime&)> go;  // from the menu to the activity and back
};

void replace(HeadlessRuntime& rt, RefPtr<Scene> s, int frames = 3) {
    rt.engine().director().replaceScene(s);
    rt.runFrames(frames);
}

}  // namespace

// Round trips between the menu and every activity leave the engine's live counts where they
// started.
TEST(Churn, RoundTripsLeaveTheCountsWhereTheyStarted) {
    HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    o.keepLines = false;
    HeadlessRuntime rt(o);
    rt.engine().director().setDesignResolutionSize(1350, 768, ResolutionPolicy::ExactFit);
    std::vector<Trip> trips = {
        {"piano", [](HeadlessRuntime& r) { replace(r, PianoScene::scene(), 30); }},
        {"piano-watch",
         [](HeadlessRuntime& r) { replace(r, PianoScene::scene(false, true, 0, {}, {}), 30); }},
        {"piano-again", [](HeadlessRuntime& r) { replace(r, PianoScene::scene(true, 1), 30); }},
        {"band", [](HeadlessRuntime& r) { replace(r, RecordScene::scene(), 30); }},
        {"chooser", [](HeadlessRuntime& r) { replace(r, SequenceMemory::createScene(), 30); }},
        {"memory", [](HeadlessRuntime& r) { replace(r, SimonGame::createScene(1, 1), 30); }},
        {"lesson", [](HeadlessRuntime& r) { replace(r, LearnScene::scene(), 30); }},
        {"info",
         [](HeadlessRuntime& r) {
             // The menu stays on the stack below the info scene and returns with popScene, so the
             // same menu lives through all the info trips.
             r.engine().director().pushScene(InfoScene::scene());
             r.runFrames(30);
             r.engine().director().popScene();
             r.runFrames(3);
         }},
    };
    replace(rt, MenuScene::scene());
    // One warm-up trip each: process-wide state (recorded performances, flags) settles first.
    for (auto& t : trips) {
        t.go(rt);
        replace(rt, MenuScene::scene());
    }
    // Counts are compared on a menu just built, as the menu's own animations vary with its age.
    Counts start = counts(rt.engine());
    int n = rounds();
    for (auto& t : trips) {
        for (int i = 0; i < n; ++i) {
            t.go(rt);
            // The info trip has already returned by itself; the other trips end inside their
            // activity and are brought back here.
            if (std::string(t.name) != "info") replace(rt, MenuScene::scene());
        }
        // Builds a new menu once more, which matters for info, whose menu has aged over all the
        // rounds.
        replace(rt, MenuScene::scene());
        // One node left behind per trip shows as 1000 extra nodes after 1000 rounds. The start is
        // shared by all trips, so a leak also shows in the activities after it: look at the first
        // one reported.
        EXPECT_EQ(counts(rt.engine()), start) << "after " << n << " round trips to " << t.name;
    }
}
