#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/core/Check.h"
#include "engine/scene/Node.h"

namespace mt {

Action* ActionManager::add(Node* target, const ActionPtr& action) {
    MT_FAIL_COND_V(!target || !action, nullptr);
    // One action object runs on one node at a time; run a clone() to start it again elsewhere.
    MT_FAIL_COND_V(action->target() != nullptr, nullptr);
    action->startWithTarget(target);
    auto e = std::make_unique<Entry>(Entry{target, action, frame_});
    // Started from a call inside a running action: it starts at that moment, with the rest of the
    // step, so chains of actions started from each other's calls keep time.
    if (depth_ > 0 && immediate_ < kMaxImmediate) {
        e->credit = leftover_;
        e->immediate = true;
        ++immediate_;
    }
    byTarget_[target].push_back(e.get());
    entries_.push_back(std::move(e));
    return action.get();
}

ActionPtr ActionManager::kill(Entry* e) {
    e->dead = true;
    ++dead_;
    ActionPtr a = std::move(e->action);
    a->stop();
    auto it = byTarget_.find(e->target);
    if (it != byTarget_.end()) {
        auto& list = it->second;
        list.erase(std::find(list.begin(), list.end(), e));
        if (list.empty()) byTarget_.erase(it);
    }
    return a;
}

void ActionManager::removeAll(Node* target) {
    auto it = byTarget_.find(target);
    if (it == byTarget_.end()) return;
    std::vector<Entry*> list = std::move(it->second);
    byTarget_.erase(it);
    // Every entry is dead before any action is released: a release may sweep the entries.
    ActionPtr first;
    std::vector<ActionPtr> rest;
    for (Entry* e : list) {
        e->dead = true;
        ++dead_;
        e->action->stop();
        if (!first)
            first = std::move(e->action);
        else
            rest.push_back(std::move(e->action));
    }
    compactIfSparse();
}

void ActionManager::remove(Action* action) {
    if (!action) return;
    ActionPtr released;
    // Its target leads to its entry; an action already stopped has no live entry.
    if (Node* t = action->target()) {
        auto it = byTarget_.find(t);
        if (it != byTarget_.end()) {
            for (Entry* e : it->second) {
                if (e->action.get() == action) {
                    released = kill(e);
                    break;
                }
            }
        }
    }
    compactIfSparse();
}

void ActionManager::removeByTag(Node* target, int tag) {
    ActionPtr released;
    auto it = byTarget_.find(target);
    if (it != byTarget_.end()) {
        for (Entry* e : it->second) {
            if (e->action->getTag() == tag) {
                released = kill(e);
                break;
            }
        }
    }
    compactIfSparse();
}

size_t ActionManager::count(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? 0 : it->second.size();
}

void ActionManager::compactIfSparse() {
    // Sweeping on every removal would make a tree's teardown quadratic; sweep once half is dead.
    if (depth_ == 0 && dead_ > 32 && dead_ * 2 > entries_.size()) compact();
}

void ActionManager::compact() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [](auto& e) { return e->dead; }),
        entries_.end());
    dead_ = 0;
}

void ActionManager::run(Entry* e, double step) {
    ActionPtr keep = e->action;  // a callback may stop or release it
    e->stepped = true;
    leftover_ = step;
    keep->step(step);
    if (!e->dead && keep->isDone()) kill(e);
}

void ActionManager::update(double dt) {
    ++depth_;
    immediate_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || !e->target->isRunning()) continue;
        if (e->addedFrame >= frame_ && !e->immediate) continue;
        double step = e->immediate ? e->credit : dt;
        e->immediate = false;
        e->credit = 0;
        run(e, step);
    }
    --depth_;
    if (depth_ == 0 && dead_ > 0) compact();
}

void ActionManager::settle() {
    ++depth_;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || e->stepped || e->addedFrame != frame_ || !e->target->isRunning() ||
            !e->action->instantHead())
            continue;
        e->immediate = false;
        e->credit = 0;
        run(e, 0);
    }
    --depth_;
    if (depth_ == 0 && dead_ > 0) compact();
}

}  // namespace mt
