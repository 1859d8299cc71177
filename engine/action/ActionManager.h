#pragma once
// Runs every node's actions, in the order they were started.
//
// Owns: the running actions (RefPtr), each with a plain pointer to its node, removed by the node's
//   cleanup and destructor. An action finished or stopped is stopped once and let go.
// Callbacks: actions may be added and removed from inside a step; an action added from a call
//   inside a running action starts at once with the rest of the step (Action.h). Removed entries
//   are swept after the step.
// Threads: main thread only.
#include <cstdint>
#include <vector>

#include "engine/action/Action.h"
#include "engine/core/Pool.h"
#include "engine/core/PtrMap.h"

namespace mt {

class ActionManager {
  public:
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
    ~ActionManager();
    Action* add(Node* target, const ActionPtr& action);
    void removeAll(Node* target);
    void remove(Action* action);
    void removeByTag(Node* target, int tag);
    size_t count(const Node* target) const;
    size_t total() const { return entries_.size() - dead_; }
    void beginFrame(uint64_t frame) { frame_ = frame; }
    void update(double dt);
    // End of the frame: actions started this frame outside the step (from touches, updates or
    // timers) that begin with instant work take a step of zero, so a call at their head runs in
    // the frame they were started, not a frame later. Their first timed step is still the next
    // frame's.
    void settle();
    // Time left in the current step when an instant action runs: an action started from it is
    // credited with that time in its first step (at once, in this frame), so chains started from
    // calls do not drift. It may be zero or a debt within the time slack.
    void noteLeftover(double dt) { leftover_ = dt; }

  private:
    struct Entry {
        Node* target;
        ActionPtr action;
        uint64_t addedFrame;
        double credit = 0;
        bool immediate = false;
        bool stepped = false;
        bool dead = false;
        // The target's live entries in start order: `prev` of the first is the last.
        Entry* next = nullptr;
        Entry* prev = nullptr;
    };
    // Marks an entry dead and hands back its action, released by the caller once the lists are
    // consistent again (a release may destroy nodes, which call back in here).
    ActionPtr kill(Entry* e);
    void link(Entry* e);
    void unlink(Entry* e);
    Entry* first(const Node* target) const;
    void compactIfSparse();
    void compact();
    void run(Entry* e, double step);
    Pool<Entry> pool_;
    // Start order, for stepping; dead entries are skipped and swept in bulk.
    std::vector<Entry*> entries_;
    // Each node's first live entry, so removing a node costs what it owns.
    PtrMap<const Node*, Entry*> byTarget_;
    size_t dead_ = 0;
    uint64_t frame_ = 0;
    int depth_ = 0;
    int releasing_ = 0;  // actions being released: entries are not swept under them
    double leftover_ = 0;
    int immediate_ = 0;
    static constexpr int kMaxImmediate = 10000;  // a runaway chain of instant calls waits a frame
};

}  // namespace mt
