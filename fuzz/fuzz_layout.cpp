// Layout files and their timelines from arbitrary bytes: no crash, no hang, a tree or one log line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/layout/Layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static mt::Engine* engine = [] {
        auto* e = new mt::Engine();
        e->log().setSink([](const std::string&) {});
        return e;
    }();
    engine->assets().setRoot("/nonexistent");  // forget the paths of earlier inputs
    std::string text(reinterpret_cast<const char*>(data), size);
    auto tree = mt::layout::parse(text, "fuzz.csb");
    auto tl = mt::layout::parseTimeline(text, "fuzz.csb");
    if (tree && tl) {
        tree->runAction(tl);
        tl->setFrameEventCallback([](const std::string&, int) {});
        tl->gotoFrameAndPlay(0, tl->getDuration(), true);
        for (int i = 0; i < 4; ++i) tl->step(0.37f);
    }
    return 0;
}
