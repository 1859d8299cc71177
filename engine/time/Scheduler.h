#pragma once
// Timers in game time, owned by nodes. Per-frame updates run before interval and one-shot timers.
// A timer's time is summed in double and left-over time is carried with its sign (GameTime.h), so a
// timer of delay d scheduled in frame n runs in the first frame whose summed time reaches d.
//
// Owns: every timer and per-frame update with its callback, keyed per node (a plain Node*, removed
//   by the node's cleanup and destructor). Keys are compared by hash, then by text.
// Callbacks run in place, not copied: from inside one it is safe to schedule or cancel any timer,
//   its own included (cancelling stops catch-up at once; its callback is released when it returns),
//   and to remove nodes. Timers added during a frame start counting in the next frame.
// Threads: main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Pool.h"
#include "engine/core/PtrMap.h"
#include "engine/scene/Node.h"

namespace mt {

class Scheduler {
  public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();
    void schedule(Node* target, std::string_view key, float interval, TimerFn fn, unsigned repeat,
                  float delay, bool once);
    void scheduleUpdate(Node* target, TimerFn fn);
    void unscheduleUpdate(Node* target);
    void unschedule(Node* target, std::string_view key);
    void unscheduleAll(Node* target);
    bool isScheduled(const Node* target, std::string_view key) const;
    // Called at the start of each frame: timers scheduled from now on start counting next frame.
    void beginFrame(uint64_t frame) { frame_ = frame; }
    // Runs the frame's updates, then its timers. `frame` is the number of the frame being run.
    void update(double dt, uint64_t frame);
    size_t timerCount() const;
    size_t updateCount() const;

  private:
    struct Timer {
        Node* target;
        uint64_t keyHash;
        std::string key;
        double interval;
        double delay;
        unsigned repeat;  // runs left after the first, kRepeatForever for endless
        bool once;
        TimerFn fn;
        uint64_t addedFrame;
        double elapsed = 0;
        bool first = true;
        bool dead = false;
        bool running = false;   // its callback is on the stack: released when it returns
        Timer* next = nullptr;  // the target's next live timer
        Timer* prev = nullptr;  // its previous; the first's is the last
    };
    struct Update {
        Node* target;
        TimerFn fn;
        uint64_t addedFrame;
        bool dead = false;
        bool running = false;
    };
    // What a node owns: its first live timer and its update.
    struct Owned {
        Timer* timers = nullptr;
        Update* update = nullptr;
    };
    void kill(Timer* t);
    void link(Timer* t);
    void unlink(Timer* t);
    Timer* find(const Node* target, uint64_t hash, std::string_view key) const;
    // Runs a timer's callback in place; a kill from inside it releases the callback afterwards.
    void run(Timer* t, float dt);
    void compactIfSparse();
    void compact();
    Pool<Timer> timerPool_;
    Pool<Update> updatePool_;
    // Run order; dead entries are skipped and swept in bulk.
    std::vector<Timer*> timers_;
    std::vector<Update*> updates_;
    // Each node's live timers and its update, so removing a node costs what it owns. Keys are
    // compared by hash, then by text; a node has a handful, so a short list beats a map.
    PtrMap<const Node*, Owned> byTarget_;
    size_t deadTimers_ = 0, deadUpdates_ = 0;
    uint64_t frame_ = 0;
    int depth_ = 0;
    int releasing_ = 0;  // callbacks being released: entries are not swept under them
};

}  // namespace mt
