#pragma once
// Touch delivery: events queue up as they arrive and are delivered at the start of the next frame,
// front to back in the drawing order of the listeners' nodes.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/input/Touch.h"

namespace mt {

class Node;
using ListenerId = uint64_t;

class TouchDispatcher {
public:
    ListenerId add(Node* node, OneByOneListener l);
    ListenerId add(Node* node, MultiTouchListener l);
    void remove(ListenerId id);
    void removeAll(Node* node);
    size_t listenerCount() const;

    // Raw input from the runtime, in design points.
    void queue(TouchPhase phase, int id, Vec2 location);
    bool hasQueued() const { return !queue_.empty(); }
    // Delivers what is queued to the listeners below `root` (the running scene). With `ignore`
    // (a transition runs), the events are dropped.
    void deliver(Node* root, bool ignore);
    // Locations of the touches that are down now.
    const std::map<int, Touch>& activeTouches() const { return active_; }

private:
    struct Listener {
        ListenerId id;
        Node* node;
        bool multi;
        OneByOneListener one;
        MultiTouchListener many;
        std::vector<int> claimed;
        bool dead = false;
    };
    struct Event {
        TouchPhase phase;
        int id;
        Vec2 location;
    };
    void dispatchBatch(TouchPhase phase, std::vector<Touch>& touches, Node* root);
    void compact();
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::vector<Event> queue_;
    std::map<int, Touch> active_;
    ListenerId next_ = 1;
    int depth_ = 0;
};

}  // namespace mt
