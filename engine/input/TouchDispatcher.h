#pragma once
// Touch delivery: events queue up as they arrive and are delivered at the start of the next frame,
// front to back in the drawing order of the listeners' nodes.
//
// Guarantees for several fingers at once:
// - once the running scene has asked for a scene change, touches go nowhere: the rest of the batch
//   being delivered and every later batch until the director has applied the change (the director
//   sets and clears the hold);
// - a touch id that begins again is taken off every listener that still counted it as claimed, so a
//   touch lost while its scene was covered cannot reach a listener later.
//
// Owns: the listeners, each bound to a node by a plain pointer (removed by the node's cleanup and
//   destructor), and the queue of raw events.
// Callbacks: a listener may add or remove listeners (its own too), remove nodes and ask for a scene
//   change; once a change is asked for, the rest of the batch and later batches go nowhere until it
//   is applied. A listener on a null node is refused with one log line.
// Threads: main thread only; runtimes queue events from their event loop on the main thread.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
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
    // Queues a cancel for every touch down now with an id below `belowId` (the app went to the
    // background: fingers lifted meanwhile are never reported).
    void cancelActive(int belowId = std::numeric_limits<int>::max());
    // A touch going down waits in the queue (the desktop then starts the next frame at once).
    bool hasQueuedDown() const;
    struct Queued {
        TouchPhase phase;
        int id;
        Vec2 location;
    };
    // Hands over what is queued without delivering it: a host's dialog over the game takes it.
    std::vector<Queued> takeQueued();
    // Delivers what is queued to the listeners below `root` (the running scene). With `ignore`
    // (a transition runs), the events are dropped.
    void deliver(Node* root, bool ignore);
    // Set while a scene change is asked and not yet applied: nothing is delivered, even in the
    // middle of a batch.
    void holdUntilSceneChange(bool on) { held_ = on; }
    bool held() const { return held_; }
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
    void kill(Listener& l, std::vector<Listener>& released);
    void compact();
    std::vector<std::unique_ptr<Listener>> listeners_;
    // Live listeners per node: most nodes have none, and removing those must not scan the list.
    std::unordered_map<const Node*, int> perNode_;
    size_t dead_ = 0;
    std::vector<Event> queue_;
    std::map<int, Touch> active_;
    ListenerId next_ = 1;
    int depth_ = 0;
    bool held_ = false;
};

}  // namespace mt
