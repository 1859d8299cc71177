#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/core/Check.h"
#include "engine/scene/Node.h"

namespace mt {

ActionManager::~ActionManager() {
    // A node released from here finds no index (its engine is going): nothing calls back in.
    byTarget_ = {};
    std::vector<Entry*> all = std::move(entries_);
    for (Entry* e : all) pool_.destroy(e);
}

ActionManager::Entry* ActionManager::first(const Node* target) const {
    Entry* const* head = byTarget_.find(target);
    return head ? *head : nullptr;
}

void ActionManager::link(Entry* e) {
    Entry*& head = byTarget_.get(e->target);
    if (!head) {
        head = e;
        e->prev = e;
        return;
    }
    Entry* last = head->prev;
    last->next = e;
    e->prev = last;
    head->prev = e;
}

void ActionManager::unlink(Entry* e) {
    Entry** headp = byTarget_.find(e->target);
    if (!headp) return;
    Entry* head = *headp;
    if (e == head) {
        if (e->next) {
            e->next->prev = e->prev;
            *headp = e->next;
        } else {
            byTarget_.erase(e->target);
        }
    } else {
        e->prev->next = e->next;
        (e->next ? e->next : head)->prev = e->prev;
    }
    e->next = e->prev = nullptr;
}

Action* ActionManager::add(Node* target, const ActionPtr& action) {
    MT_FAIL_COND_V(!target || !action, nullptr);
    // One action object runs on one node at a time; run a clone() to start it again elsewhere.
    MT_FAIL_COND_V(action->target() != nullptr, nullptr);
    action->startWithTarget(target);
    Entry* e = pool_.create(Entry{target, action, frame_});
    // Started from a call inside a running action: it starts at that moment, with the rest of the
    // step, so chains of actions started from each other's calls keep time.
    if (depth_ > 0 && immediate_ < kMaxImmediate) {
        e->credit = leftover_;
        e->immediate = true;
        ++immediate_;
    }
    link(e);
    entries_.push_back(e);
    return action.get();
}

ActionPtr ActionManager::kill(Entry* e) {
    e->dead = true;
    ++dead_;
    ActionPtr a = std::move(e->action);
    a->stop();
    unlink(e);
    return a;
}

void ActionManager::removeAll(Node* target) {
    Entry* head = first(target);
    if (!head) return;
    byTarget_.erase(target);
    // Every entry is dead and stopped before any action is released: a release may destroy nodes
    // that call back in. The entries stay until the releases are over.
    for (Entry* e = head; e; e = e->next) {
        e->dead = true;
        ++dead_;
        e->action->stop();
    }
    ++releasing_;
    for (Entry* e = head; e;) {
        Entry* next = e->next;
        e->next = e->prev = nullptr;
        e->action = nullptr;
        e = next;
    }
    --releasing_;
    compactIfSparse();
}

void ActionManager::remove(Action* action) {
    if (!action) return;
    ActionPtr released;
    // Its target leads to its entry; an action already stopped has no live entry.
    if (Node* t = action->target()) {
        for (Entry* e = first(t); e; e = e->next) {
            if (e->action.get() == action) {
                released = kill(e);
                break;
            }
        }
    }
    compactIfSparse();
}

void ActionManager::removeByTag(Node* target, int tag) {
    ActionPtr released;
    for (Entry* e = first(target); e; e = e->next) {
        if (e->action->getTag() == tag) {
            released = kill(e);
            break;
        }
    }
    compactIfSparse();
}

size_t ActionManager::count(const Node* target) const {
    size_t n = 0;
    for (const Entry* e = first(target); e; e = e->next) ++n;
    return n;
}

void ActionManager::compactIfSparse() {
    // Sweeping on every removal would make a tree's teardown quadratic; sweep once half is dead.
    if (depth_ == 0 && dead_ > 32 && dead_ * 2 > entries_.size()) compact();
}

void ActionManager::compact() {
    if (releasing_ > 0) return;
    auto live = std::remove_if(entries_.begin(), entries_.end(), [this](Entry* e) {
        if (!e->dead) return false;
        pool_.destroy(e);
        return true;
    });
    entries_.erase(live, entries_.end());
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
        Entry* e = entries_[i];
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
        Entry* e = entries_[i];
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
