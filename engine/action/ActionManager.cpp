#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/scene/Node.h"

namespace mt {

Action* ActionManager::add(Node* target, const ActionPtr& action) {
    if (!target || !action) return nullptr;
    action->startWithTarget(target);
    entries_.push_back(std::make_unique<Entry>(Entry{target, action, frame_}));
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

void ActionManager::update(float dt) {
    ++depth_;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || e->addedFrame >= frame_ || !e->target->isRunning()) continue;
        ActionPtr keep = e->action;  // a callback may stop or release it
        keep->step(dt);
        if (!e->dead && keep->isDone()) {
            e->dead = true;
            keep->stop();
        }
    }
    --depth_;
    if (depth_ == 0) compact();
}

}  // namespace mt
