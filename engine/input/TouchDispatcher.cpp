#include "engine/input/TouchDispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/DrawOrder.h"
#include "engine/scene/Node.h"

namespace mt {

const char* touchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

ListenerId TouchDispatcher::add(Node* node, OneByOneListener l) {
    auto p = std::make_unique<Listener>();
    p->id = next_++;
    p->node = node;
    p->multi = false;
    p->one = std::move(l);
    listeners_.push_back(std::move(p));
    return listeners_.back()->id;
}

ListenerId TouchDispatcher::add(Node* node, MultiTouchListener l) {
    auto p = std::make_unique<Listener>();
    p->id = next_++;
    p->node = node;
    p->multi = true;
    p->many = std::move(l);
    listeners_.push_back(std::move(p));
    return listeners_.back()->id;
}

void TouchDispatcher::remove(ListenerId id) {
    for (auto& l : listeners_)
        if (l->id == id) l->dead = true;
    if (depth_ == 0) compact();
}

void TouchDispatcher::removeAll(Node* node) {
    for (auto& l : listeners_)
        if (l->node == node) l->dead = true;
    if (depth_ == 0) compact();
}

size_t TouchDispatcher::listenerCount() const {
    return static_cast<size_t>(
        std::count_if(listeners_.begin(), listeners_.end(), [](auto& l) { return !l->dead; }));
}

void TouchDispatcher::compact() {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](auto& l) { return l->dead; }),
        listeners_.end());
}

void TouchDispatcher::queue(TouchPhase phase, int id, Vec2 location) {
    queue_.push_back({phase, id, location});
}

void TouchDispatcher::deliver(Node* root, bool ignore) {
    std::vector<Event> events;
    events.swap(queue_);
    size_t i = 0;
    while (i < events.size()) {
        // Consecutive events of one phase form a batch.
        TouchPhase phase = events[i].phase;
        std::vector<Touch> batch;
        for (; i < events.size() && events[i].phase == phase; ++i) {
            const Event& e = events[i];
            Touch t;
            t.id = e.id;
            t.location = e.location;
            auto it = active_.find(e.id);
            if (phase == TouchPhase::Began || it == active_.end()) {
                if (phase != TouchPhase::Began) continue;  // no such touch down
                for (auto& l : listeners_) std::erase(l->claimed, e.id);
                t.previous = t.start = e.location;
                active_[e.id] = t;
            } else {
                t.previous = it->second.location;
                t.start = it->second.start;
                it->second.previous = t.previous;
                it->second.location = t.location;
            }
            batch.push_back(t);
        }
        if (!ignore && !held_ && root && !batch.empty()) dispatchBatch(phase, batch, root);
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
            for (auto& t : batch) active_.erase(t.id);
        }
    }
}

void TouchDispatcher::dispatchBatch(TouchPhase phase, std::vector<Touch>& touches, Node* root) {
    // Drawing order of the running tree: later-drawn nodes are in front.
    std::unordered_map<const Node*, size_t> order;
    size_t n = 0;
    DrawOrder::visit(root, [&](Node* node) { order[node] = n++; });
    std::vector<Listener*> live;
    for (auto& l : listeners_) {
        if (l->dead || !l->node->isRunning() || !order.count(l->node)) continue;
        live.push_back(l.get());
    }
    std::stable_sort(live.begin(), live.end(), [&](Listener* a, Listener* b) {
        size_t oa = order[a->node], ob = order[b->node];
        if (oa != ob) return oa > ob;
        return !a->multi && b->multi;
    });

    ++depth_;
    std::vector<bool> swallowed(touches.size(), false);
    for (size_t ti = 0; ti < touches.size() && !held_; ++ti) {
        const Touch& t = touches[ti];
        for (Listener* l : live) {
            if (held_) break;
            if (l->multi || l->dead) continue;
            auto claimedIt = std::find(l->claimed.begin(), l->claimed.end(), t.id);
            bool claimed = claimedIt != l->claimed.end();
            if (phase == TouchPhase::Began) {
                if (!l->one.onBegan) continue;
                auto fn = l->one.onBegan;
                if (fn(t)) {
                    if (!l->dead) l->claimed.push_back(t.id);
                    if (l->one.swallow) {
                        swallowed[ti] = true;
                        break;
                    }
                }
            } else if (claimed) {
                bool swallow = l->one.swallow;
                if (phase != TouchPhase::Moved) l->claimed.erase(claimedIt);
                std::function<void(const Touch&)> fn = phase == TouchPhase::Moved ? l->one.onMoved
                                                       : phase == TouchPhase::Ended
                                                           ? l->one.onEnded
                                                           : l->one.onCancelled;
                if (fn) fn(t);
                if (swallow) {
                    swallowed[ti] = true;
                    break;
                }
            }
        }
    }
    std::vector<Touch> rest;
    for (size_t ti = 0; ti < touches.size(); ++ti)
        if (!swallowed[ti]) rest.push_back(touches[ti]);
    if (!rest.empty() && !held_) {
        for (Listener* l : live) {
            if (held_) break;
            if (!l->multi || l->dead || !l->node->isRunning()) continue;
            auto fn = phase == TouchPhase::Began   ? l->many.onBegan
                      : phase == TouchPhase::Moved ? l->many.onMoved
                      : phase == TouchPhase::Ended ? l->many.onEnded
                                                   : l->many.onCancelled;
            if (fn) fn(rest);
        }
    }
    --depth_;
    if (depth_ == 0) compact();
}

}  // namespace mt
