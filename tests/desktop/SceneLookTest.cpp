// Every scene of the game in a busy moment, drawn by the software renderer twice: with SDL turning
// and scaling whole pictures, and with the renderer's own turned copies of the on-screen parts.
// The two pictures must agree (mean difference per channel within 2 of 255).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "desktop/DesktopRuntime.h"
#include "desktop/Renderer.h"
#include "engine/scene/Director.h"
#include "game/app/AppState.h"
#include "game/band/RecordScene.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/info/InfoState.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/MemoryState.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"
#include "game/piano/PianoState.h"
#include "tests/desktop/DesktopFixture.h"

namespace {

struct SceneCase {
    const char* name;
    std::function<mt::RefPtr<mt::Scene>()> make;
    double seconds;
};

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (i % 4 == 3) continue;
        sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        ++n;
    }
    return n ? sum / static_cast<double>(n) : 0;
}

}  // namespace

TEST(DesktopSceneLook, TurnedCopiesLookLikeWholeTurnedPictures) {
    const SceneCase cases[] = {
        {"menu", [] { return MenuScene::scene(); }, 3.0},
        {"piano", [] { return PianoScene::scene(); }, 2.0},
        {"memory", [] { return SimonGame::createScene(1, 1); }, 2.2},
        {"band", [] { return RecordScene::scene(); }, 2.0},
        {"chooser", [] { return SequenceMemory::createScene(); }, 1.0},
        {"lesson", [] { return LearnScene::scene(); }, 3.0},
        {"info", [] { return InfoScene::scene(); }, 3.0},
    };
    for (auto [w, h] : {std::pair{1350, 768}, std::pair{1920, 1080}}) {
        for (const SceneCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(w) + "x" +
                         std::to_string(h));
            app::resetAppState();
            chooser::resetChooserState();
            info::resetInfoState();
            memory::resetMemoryState();
            piano::resetState();
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
            setenv("SDL_RENDER_DRIVER", "software", 0);
            setenv("SDL_AUDIODRIVER", "dummy", 0);
            fixture::TempDir dir;
            mt::desktop::Options o;
            o.assets = MT_ASSET_DIR;
            o.store = dir / "store.json";
            o.windowW = w;
            o.windowH = h;
            o.fixedStep = true;
            o.seed = 1;
            mt::desktop::DesktopRuntime rt(o);
            ASSERT_TRUE(rt.ok()) << rt.error();
            rt.setPaced(false);
            rt.engine().log().setSink([](const std::string&) {});
            rt.engine().director().runWithScene(c.make());
            // Stepped without drawing; only the two frames compared are drawn.
            for (int i = 0; i < static_cast<int>(c.seconds * 60); ++i)
                rt.engine().director().frame(1.0 / 60);
            ASSERT_TRUE(rt.renderer().turnedCopies());
            // The first frame turns every quad as it draws it; by the third, those that held
            // still come from their copies.
            std::vector<uint8_t> ours, still, whole;
            int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
            ASSERT_TRUE(rt.capture(ours, w1, h1));
            EXPECT_GT(rt.renderer().lastStats().turned + rt.renderer().lastStats().blits, 0);
            ASSERT_TRUE(rt.capture(still, w2, h2));
            ASSERT_TRUE(rt.capture(still, w2, h2));
            // The same, but for the last bit of an edge pixel where a copy's rows start elsewhere.
            // (Two train wheels of the menu at one angle once shared a copy: the second showed
            // the first's spokes.)
            EXPECT_LE(meanDifference(ours, still), 0.01) << "drawn from still copies";
            rt.renderer().setTurnedCopies(false);
            ASSERT_TRUE(rt.capture(whole, w2, h2));
            ASSERT_EQ(w1, w2);
            ASSERT_EQ(h1, h2);
            double diff = meanDifference(ours, whole);
            EXPECT_LE(diff, 2.0);
            if (const char* out = std::getenv("MT_LOOK_DIR")) {
                std::string base = std::string(out) + "/" + c.name + "-" + std::to_string(w);
                rt.renderer().setTurnedCopies(true);
                rt.screenshot(base + "-ours.png");
                rt.renderer().setTurnedCopies(false);
                rt.screenshot(base + "-whole.png");
                std::printf("%s %dx%d mean difference %.3f\n", c.name, w, h, diff);
            }
        }
    }
}
