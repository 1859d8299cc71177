#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/time/GameTime.h"

namespace mt {

namespace {
// FNV-1a: keys are short names, hashed once per call.
uint64_t hashKey(std::string_view key) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return h;
}
}  // namespace

Scheduler::~Scheduler() {
    // A node released from here finds no index (its engine is going): nothing calls back in.
    byTarget_ = {};
    std::vector<Timer*> timers = std::move(timers_);
    std::vector<Update*> updates = std::move(updates_);
    for (Timer* t : timers) timerPool_.destroy(t);
    for (Update* u : updates) updatePool_.destroy(u);
}

Scheduler::Timer* Scheduler::find(const Node* target, uint64_t hash, std::string_view key) const {
    const Owned* o = byTarget_.find(target);
    for (Timer* t = o ? o->timers : nullptr; t; t = t->next)
        if (t->keyHash == hash && t->key == key) return t;
    return nullptr;
}

void Scheduler::link(Timer* t) {
    Owned& o = byTarget_.get(t->target);
    if (!o.timers) {
        o.timers = t;
        t->prev = t;
        return;
    }
    Timer* last = o.timers->prev;
    last->next = t;
    t->prev = last;
    o.timers->prev = t;
}

void Scheduler::unlink(Timer* t) {
    Owned* o = byTarget_.find(t->target);
    if (!o || !o->timers) return;
    Timer* head = o->timers;
    if (t == head) {
        if (t->next) t->next->prev = t->prev;
        o->timers = t->next;
        if (!o->timers && !o->update) byTarget_.erase(t->target);
    } else {
        t->prev->next = t->next;
        (t->next ? t->next : head)->prev = t->prev;
    }
    t->next = t->prev = nullptr;
}

void Scheduler::schedule(Node* target, std::string_view key, float interval, TimerFn fn,
                         unsigned repeat, float delay, bool once) {
    const uint64_t hash = hashKey(key);
    if (Timer* old = find(target, hash, key)) kill(old);
    Timer* t = timerPool_.create(
        Timer{target, hash, std::string(key), std::max(0.0, seconds(interval)),
              std::max(0.0, seconds(delay)), repeat, once, std::move(fn), frame_});
    link(t);
    timers_.push_back(t);
    compactIfSparse();
}

void Scheduler::scheduleUpdate(Node* target, TimerFn fn) {
    unscheduleUpdate(target);
    Update* u = updatePool_.create(Update{target, std::move(fn), frame_});
    updates_.push_back(u);
    byTarget_.get(target).update = u;
}

void Scheduler::unscheduleUpdate(Node* target) {
    Owned* o = byTarget_.find(target);
    if (!o || !o->update) return;
    Update* u = o->update;
    // Callbacks go now, not at the next sweep, and only once the lists are consistent: a release
    // may destroy nodes, which call back in here.
    TimerFn released = u->running ? TimerFn() : std::move(u->fn);
    u->dead = true;
    ++deadUpdates_;
    o->update = nullptr;
    if (!o->timers) byTarget_.erase(target);
    compactIfSparse();
}

void Scheduler::kill(Timer* t) {
    // A callback on the stack stays until it returns; any other is released now.
    TimerFn released = t->running ? TimerFn() : std::move(t->fn);
    t->dead = true;
    ++deadTimers_;
    unlink(t);
}

void Scheduler::unschedule(Node* target, std::string_view key) {
    Timer* t = find(target, hashKey(key), key);
    if (!t) return;
    kill(t);
    compactIfSparse();
}

void Scheduler::unscheduleAll(Node* target) {
    Owned* o = byTarget_.find(target);
    if (!o) return;
    Timer* head = o->timers;
    o->timers = nullptr;
    if (!o->update) byTarget_.erase(target);
    // Every timer is dead before any callback is released: a release may destroy nodes that call
    // back in. The entries stay until the releases are over.
    for (Timer* t = head; t; t = t->next) {
        t->dead = true;
        ++deadTimers_;
    }
    ++releasing_;
    for (Timer* t = head; t;) {
        Timer* next = t->next;
        t->next = t->prev = nullptr;
        if (!t->running) {
            TimerFn released = std::move(t->fn);
            t->fn = nullptr;
        }
        t = next;
    }
    --releasing_;
    unscheduleUpdate(target);
    compactIfSparse();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
    return find(target, hashKey(key), key) != nullptr;
}

size_t Scheduler::timerCount() const {
    return timers_.size() - deadTimers_;
}
size_t Scheduler::updateCount() const {
    return updates_.size() - deadUpdates_;
}

void Scheduler::compactIfSparse() {
    // Sweeping on every removal would make a tree's teardown quadratic; sweep once half is dead.
    if (depth_ != 0) return;
    if ((deadTimers_ > 32 && deadTimers_ * 2 > timers_.size()) ||
        (deadUpdates_ > 32 && deadUpdates_ * 2 > updates_.size()))
        compact();
}

void Scheduler::compact() {
    if (releasing_ > 0) return;
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [this](Timer* t) {
                                     if (!t->dead) return false;
                                     timerPool_.destroy(t);
                                     return true;
                                 }),
                  timers_.end());
    updates_.erase(std::remove_if(updates_.begin(), updates_.end(),
                                  [this](Update* u) {
                                      if (!u->dead) return false;
                                      updatePool_.destroy(u);
                                      return true;
                                  }),
                   updates_.end());
    deadTimers_ = deadUpdates_ = 0;
}

void Scheduler::run(Timer* t, float dt) {
    // Entries are freed only by the sweep after the frame, so `t` outlives its own callback.
    t->running = true;
    t->fn(dt);
    t->running = false;
    if (t->dead) t->fn = nullptr;
}

void Scheduler::update(double dt, uint64_t frame) {
    frame_ = frame;
    ++depth_;
    // Index loops: callbacks may add entries (they wait for the next frame) or kill any entry.
    for (size_t i = 0; i < updates_.size(); ++i) {
        Update* u = updates_[i];
        if (u->dead || u->addedFrame >= frame || !u->target->isRunning()) continue;
        u->running = true;
        u->fn(static_cast<float>(dt));
        u->running = false;
        if (u->dead) u->fn = nullptr;
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* t = timers_[i];
        if (t->dead || t->addedFrame >= frame || !t->target->isRunning()) continue;
        t->elapsed += dt;
        if (t->interval <= 0 && !t->once) {
            // Every frame, after the first delay.
            if (t->first && !reached(t->elapsed, t->delay)) continue;
            t->first = false;
            run(t, static_cast<float>(dt));
            if (!t->dead && t->repeat != kRepeatForever && t->repeat-- == 0) kill(t);
            continue;
        }
        // Catch-up: one run per whole interval that has passed. The remainder keeps its sign (a
        // run within the slack leaves a tiny debt), so runs stay on the interval's grid.
        while (!t->dead) {
            double due = t->first ? (t->once ? t->delay : (t->delay > 0 ? t->delay : t->interval))
                                  : t->interval;
            if (!reached(t->elapsed, due)) break;
            t->elapsed -= due;
            t->first = false;
            bool last = t->once || (t->repeat != kRepeatForever && t->repeat == 0);
            if (!last && t->repeat != kRepeatForever) --t->repeat;
            // A last run is no longer scheduled while it runs: it may schedule its key again.
            t->running = true;
            if (last) kill(t);
            run(t, static_cast<float>(t->once ? due : t->interval));
        }
    }
    --depth_;
    if (depth_ == 0 && (deadTimers_ > 0 || deadUpdates_ > 0)) compact();
}

}  // namespace mt
