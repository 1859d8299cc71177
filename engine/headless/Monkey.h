#pragma once
// Random play: taps, several fingers, drags, long holds, touches on and off buttons, background and
// foreground, following wherever they lead, with jumps to given scenes every few thousand events.
//
// Toddler mode plays like a small child as well: palm presses of 3 to 5 fingers, several buttons
// pressed and released in one frame, the same button tapped again 1 to 6 frames later, and taps
// all through transitions and animations. After every frame it checks invariants: the engine's own
// (scene stack depth, at most one scene change applied per frame) and those the game registers. The
// first broken one stops the run and is reported with the seed and the event number.
// Owns: nothing beyond its report; drives a HeadlessRuntime. Threads: main thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Node.h"

namespace mt {

// A property of the running game that holds after every frame: `check` returns what is wrong, or
// an empty string. Checks may keep state between frames (a light left on for two frames).
struct Invariant {
    std::string name;
    std::function<std::string()> check;
};

struct MonkeyReport {
    long events = 0;
    // The first invariant that broke, if one did.
    bool broken = false;
    uint32_t seed = 0;
    long brokenEvent = 0;
    uint64_t brokenFrame = 0;
    std::string brokenInvariant, brokenDetail;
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
    bool toddler = false;
    size_t maxSceneDepth = 0;           // toddler mode: 0 leaves the depth unchecked
    std::vector<Invariant> invariants;  // toddler mode: checked after every frame
};

MonkeyReport runMonkey(HeadlessRuntime& rt, const MonkeyOptions& o);

}  // namespace mt
