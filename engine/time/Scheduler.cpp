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
    byKey_[{target, key}] = t.get();
    timers_.push_back(std::move(t));
}

void Scheduler::scheduleUpdate(Node* target, TimerFn fn) {
    unscheduleUpdate(target);
    updates_.push_back(std::make_unique<Update>(Update{target, std::move(fn), frame_}));
}

void Scheduler::unscheduleUpdate(Node* target) {
    for (auto& u : updates_)
        if (u->target == target) u->dead = true;
    if (depth_ == 0) compact();
}

void Scheduler::unschedule(Node* target, const std::string& key) {
    auto it = byKey_.find({target, key});
    if (it == byKey_.end()) return;
    it->second->dead = true;
    byKey_.erase(it);
    if (depth_ == 0) compact();
}

void Scheduler::unscheduleAll(Node* target) {
    for (auto& t : timers_) {
        if (t->target == target && !t->dead) {
            t->dead = true;
            byKey_.erase({target, t->key});
        }
    }
    unscheduleUpdate(target);
    if (depth_ == 0) compact();
}

bool Scheduler::isScheduled(const Node* target, const std::string& key) const {
    return byKey_.count({target, key}) > 0;
}

size_t Scheduler::timerCount() const {
    return static_cast<size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t->dead; }));
}
size_t Scheduler::updateCount() const {
    return static_cast<size_t>(
        std::count_if(updates_.begin(), updates_.end(), [](auto& u) { return !u->dead; }));
}

void Scheduler::compact() {
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](auto& t) { return t->dead; }),
                  timers_.end());
    updates_.erase(
        std::remove_if(updates_.begin(), updates_.end(), [](auto& u) { return u->dead; }),
        updates_.end());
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
            TimerFn fn = t->fn;
            fn(static_cast<float>(dt));
            if (!t->dead && t->repeat != kRepeatForever && t->repeat-- == 0) {
                t->dead = true;
                byKey_.erase({t->target, t->key});
            }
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
            if (last) {
                t->dead = true;
                byKey_.erase({t->target, t->key});
            }
            TimerFn fn = t->fn;
            fn(static_cast<float>(t->once ? due : t->interval));
        }
    }
    --depth_;
    if (depth_ == 0) compact();
}

}  // namespace mt
