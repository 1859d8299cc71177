#include <gtest/gtest.h>

#include <memory>

#include "tests/engine/EngineWorld.h"

using namespace mt;

// Callbacks run in place (not copied): one that cancels or replaces its own timer keeps what it
// captured until it returns, and that is released right after.
TEST(Reentrancy, ATimerThatCancelsOrReplacesItselfKeepsItsCaptureUntilItReturns) {
    enum class Then { Cancel, Reschedule, RemoveNode, LastRun };
    for (Then then : {Then::Cancel, Then::Reschedule, Then::RemoveNode, Then::LastRun}) {
        SCOPED_TRACE(static_cast<int>(then));
        EngineWorld w;
        auto held = std::make_shared<int>(7);
        std::weak_ptr<int> watch = held;
        int seen = 0, reruns = 0;
        auto fn = [&, held](float) {
            switch (then) {
                case Then::Cancel:
                    w.layer->unschedule("k");
                    break;
                case Then::Reschedule:
                    w.layer->schedule("k", 0.1f, [&](float) { ++reruns; });
                    break;
                case Then::RemoveNode:
                    w.layer->removeFromParent();
                    break;
                case Then::LastRun:
                    break;
            }
            seen = *held;  // still alive after the cancel
        };
        if (then == Then::LastRun) {
            w.layer->scheduleOnce("k", 0.0f, std::move(fn));
        } else {
            w.layer->schedule("k", 0.002f, std::move(fn));  // several runs due in one frame
        }
        held.reset();
        w.frames(1);
        EXPECT_EQ(seen, 7);
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(w.layer->isScheduled("k"), then == Then::Reschedule);
        w.frames(12);
        EXPECT_EQ(reruns, then == Then::Reschedule ? 2 : 0);
    }
}
