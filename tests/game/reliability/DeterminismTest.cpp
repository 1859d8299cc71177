#include <gtest/gtest.h>

#include "engine/headless/Headless.h"
#include "game/app/GameApplication.h"

using namespace mt;

namespace {
std::vector<std::string> play(uint32_t seed) {
    HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    o.seed = seed;
    HeadlessRuntime rt(o);
    GameApplication app;
    EXPECT_TRUE(rt.launch(app));
    std::string err;
    // Launch with the loader thread, the menu's random frame events, a drag and the info screen.
    EXPECT_EQ(rt.run("wait 6\ndrag 300 400 900 420 0.5\nwait 4\ntap 60 720\nwait 2\ndump-tree\n"
                     "tap 60 720\nwait 3\ndump-tree\n",
                     err),
              0)
        << err;
    return rt.lines();
}
}  // namespace

TEST(Determinism, SameScriptAndSeedGiveTheSameTraceFromLaunch) {
    auto a = play(11), b = play(11);
    EXPECT_GT(a.size(), 20u);
    EXPECT_EQ(a, b);
}
