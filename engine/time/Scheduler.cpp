#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/time/GameTime.h"

namespace mt {

void Scheduler::schedule(Node* target, const std::string& key, float interval, TimerFn fn,
                         unsigned repeat, float delay, bool once) {
    unschedule(target, key);
    auto t = std::make_unique<Timer>(Timer{target, key, std::max(0.0, seconds(interval)),
                                           std::max(0.0, seconds(delay)), repeat, once,
                                           std::move(fn), frame_});
    byTarget_[target][key] = t.get();
    timers_.push_back(std::move(t));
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
    TimerFn released = std::move(it->second->fn);
    it->second->dead = true;
    ++deadUpdates_;
    updateOf_.erase(it);
    compactIfSparse();
}

void Scheduler::kill(Timer* t) {
    TimerFn released = std::move(t->fn);
    t->dead = true;
    ++deadTimers_;
    auto it = byTarget_.find(t->target);
    if (it == byTarget_.end()) return;
    auto k = it->second.find(t->key);
    if (k != it->second.end() && k->second == t) it->second.erase(k);
    if (it->second.empty()) byTarget_.erase(it);
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    auto k = it->second.find(key);
    if (k == it->second.end()) return;
    kill(k->second);
    compactIfSparse();
}

void Scheduler::unscheduleAll(Node* target) {
    std::vector<TimerFn> released;
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) {
        for (auto& [key, t] : it->second) {
            t->dead = true;
            ++deadTimers_;
            released.push_back(std::move(t->fn));
        }
        byTarget_.erase(it);
    }
    unscheduleUpdate(target);
    compactIfSparse();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    auto it = byTarget_.find(target);
    return it != byTarget_.end() && it->second.count(key) > 0;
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

void Scheduler::update(double dt, uint64_t frame) {
    frame_ = frame;
    ++depth_;
    // Index loops: callbacks may add entries (they wait for the next frame) or kill any entry.
    for (size_t i = 0; i < updates_.size(); ++i) {
        Update* u = updates_[i].get();
        if (u->dead || u->addedFrame >= frame || !u->target->isRunning()) continue;
        TimerFn fn = u->fn;  // the callback may unschedule itself
        fn(static_cast<float>(dt));
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer* t = timers_[i].get();
        if (t->dead || t->addedFrame >= frame || !t->target->isRunning()) continue;
        t->elapsed += dt;
        if (t->interval <= 0 && !t->once) {
            // Every frame, after the first delay.
            if (t->first && !reached(t->elapsed, t->delay)) continue;
            t->first = false;
            TimerFn fn = t->fn;  // the callback may unschedule itself
            fn(static_cast<float>(dt));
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
            TimerFn fn = t->fn;
            if (last) kill(t);
            fn(static_cast<float>(t->once ? due : t->interval));
        }
    }
    --depth_;
    if (depth_ == 0 && (deadTimers_ > 0 || deadUpdates_ > 0)) compact();
}

}  // namespace mt
