#pragma once
// Random play: taps, several fingers, drags, long holds, touches on and off buttons, background and
// foreground, following wherever they lead, with jumps to given scenes every few thousand events.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Node.h"

namespace mt {

struct MonkeyReport {
    long events = 0;
    std::set<std::string> scenes;
    std::string lastScene;  // running when the events ran out
    size_t liveNodes = 0, actions = 0, timers = 0, listeners = 0;
    double gameSeconds = 0;
    std::string summary() const;
};

struct MonkeyOptions {
    long events = 1000;
    uint32_t seed = 1;
    long jumpEvery = 3000;  // 0: never jump
    std::vector<std::function<RefPtr<Scene>()>> jumps;
};

MonkeyReport runMonkey(HeadlessRuntime& rt, const MonkeyOptions& o);

}  // namespace mt
