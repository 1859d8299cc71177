#pragma once
// Touch values and the two kinds of listener (what the dispatcher calls, see TouchDispatcher.h).
// Owns: plain values and the callbacks given to it. Threads: main thread only.
#include <functional>
#include <vector>

#include "engine/core/Geometry.h"

namespace mt {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* touchPhaseName(TouchPhase p);

struct Touch {
    int id = 0;
    Vec2 location;       // design points, y up
    Vec2 previous;       // location at the previous event of this touch
    Vec2 start;          // location when it began
    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previous; }
    Vec2 getStartLocation() const { return start; }
    int getId() const { return id; }
};

// Takes one touch at a time; `onBegan` claims it. With `swallow`, a claimed touch reaches no later
// listener.
struct OneByOneListener {
    std::function<bool(const Touch&)> onBegan;
    std::function<void(const Touch&)> onMoved;
    std::function<void(const Touch&)> onEnded;
    std::function<void(const Touch&)> onCancelled;
    bool swallow = false;
};

// Receives each batch's touches that no one swallowed.
struct MultiTouchListener {
    std::function<void(const std::vector<Touch>&)> onBegan;
    std::function<void(const std::vector<Touch>&)> onMoved;
    std::function<void(const std::vector<Touch>&)> onEnded;
    std::function<void(const std::vector<Touch>&)> onCancelled;
};

}  // namespace mt
