#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace mt {

Action* ActionManager::add(Node* target, const ActionPtr& action) {
    if (!target || !action) return nullptr;
    action->startWithTarget(target);
    auto e = std::make_unique<Entry>(Entry{target, action, frame_});
    // Started from a call inside a running action: it starts at that moment, with the rest of the
    // step, so chains of actions started from each other's calls keep time.
    if (depth_ > 0 && immediate_ < kMaxImmediate) {
        e->credit = leftover_;
        e->immediate = true;
        ++immediate_;
    }
    entries_.push_back(std::move(e));
    return action.get();
}

void ActionManager::removeAll(Node* target) {
    for (auto& e : entries_) {
        if (e->target == target && !e->dead) {
            e->dead = true;
            e->action->stop();
        }
    }
    if (depth_ == 0) compact();
}

void ActionManager::remove(Action* action) {
    for (auto& e : entries_) {
        if (e->action.get() == action && !e->dead) {
            e->dead = true;
            e->action->stop();
        }
    }
    if (depth_ == 0) compact();
}

void ActionManager::removeByTag(Node* target, int tag) {
    for (auto& e : entries_) {
        if (e->target == target && !e->dead && e->action->getTag() == tag) {
            e->dead = true;
            e->action->stop();
            break;
        }
    }
    if (depth_ == 0) compact();
}

size_t ActionManager::count(const Node* target) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [&](auto& e) {
        return e->target == target && !e->dead;
    }));
}

size_t ActionManager::total() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](auto& e) { return !e->dead; }));
}

void ActionManager::compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e->dead; }),
        entries_.end());
}

void ActionManager::update(double dt) {
    ++depth_;
    immediate_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || !e->target->isRunning()) continue;
        if (e->addedFrame >= frame_ && !e->immediate) continue;
        ActionPtr keep = e->action;  // a callback may stop or release it
        double step = e->immediate ? e->credit : dt;
        e->immediate = false;
        e->credit = 0;
        leftover_ = step;
        keep->step(step);
        if (!e->dead && keep->isDone()) {
            e->dead = true;
            keep->stop();
        }
    }
    --depth_;
    if (depth_ == 0) compact();
}

}  // namespace mt
