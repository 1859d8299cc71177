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

Scheduler::Timer* Scheduler::find(const Node* target, uint64_t hash, std::string_view key) const {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return nullptr;
    for (Timer* t : it->second)
        if (t->keyHash == hash && t->key == key) return t;
    return nullptr;
}

void Scheduler::schedule(Node* target, std::string_view key, float interval, TimerFn fn,
                         unsigned repeat, float delay, bool once) {
    const uint64_t hash = hashKey(key);
    if (Timer* old = find(target, hash, key)) kill(old);
    auto t = std::make_unique<Timer>(
        Timer{target, hash, std::string(key), std::max(0.0, seconds(interval)),
              std::max(0.0, seconds(delay)), repeat, once, std::move(fn), frame_});
    byTarget_[target].push_back(t.get());
    timers_.push_back(std::move(t));
    compactIfSparse();
}

void Scheduler::scheduleUpdate(Node* target, TimerFn fn) {
    unscheduleUpdate(target);
    updates_.push_back(std::make_unique<Update>(Update{target, std::move(fn), frame_}));
    updateOf_[target] = updates_.back().get();
}

void Scheduler::unscheduleUpdate(Node* target) {
    auto it = updateOf_.find(target);
    if (it == updateOf_.end()) return;
    // Callbacks go now, not at the next sweep, and only once the lists are consistent: a release
    // may destroy nodes, which call back in here.
    TimerFn released = it->second->running ? TimerFn() : std::move(it->second->fn);
    it->second->dead = true;
    ++deadUpdates_;
    updateOf_.erase(it);
    compactIfSparse();
}

void Scheduler::kill(Timer* t) {
    // A callback on the stack stays until it returns; any other is released now.
    TimerFn released = t->running ? TimerFn() : std::move(t->fn);
    t->dead = true;
    ++deadTimers_;
    auto it = byTarget_.find(t->target);
    if (it == byTarget_.end()) return;
    std::erase(it->second, t);
    if (it->second.empty()) byTarget_.erase(it);
}

void Scheduler::unschedule(Node* target, std::string_view key) {
    Timer* t = find(target, hashKey(key), key);
    if (!t) return;
    kill(t);
    compactIfSparse();
}

void Scheduler::unscheduleAll(Node* target) {
    std::vector<TimerFn> released;
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) {
        for (Timer* t : it->second) {
            t->dead = true;
            ++deadTimers_;
            if (!t->running) released.push_back(std::move(t->fn));
        }
        byTarget_.erase(it);
    }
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
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->dead; }),
                  timers_.end());
    updates_.erase(
        std::remove_if(updates_.begin(), updates_.end(), [](auto& u) { return u->dead; }),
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
        Update* u = updates_[i].get();
        if (u->dead || u->addedFrame >= frame || !u->target->isRunning()) continue;
        u->running = true;
        u->fn(static_cast<float>(dt));
        u->running = false;
        if (u->dead) u->fn = nullptr;
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* t = timers_[i].get();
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
