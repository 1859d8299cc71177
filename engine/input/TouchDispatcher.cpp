/*
 * Collects touch events in a queue and hands them to listeners in batches of one phase, front-most
 * node first. Each batch goes first to the one-by-one listeners, which may claim and swallow
 * single touches, and what remains goes to the multi-touch listeners. Active touches are tracked
 * across deliveries to fill in their previous and start points. Callbacks may add or remove
 * listeners: removal only marks an entry dead while a dispatch is running, and the list is swept
 * when the outermost one ends.
 */
#include "engine/input/TouchDispatcher.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "engine/core/Check.h"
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
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // about a phase added without a name.
    return "?";
}

ListenerId TouchDispatcher::add(Node* node, OneByOneListener l) {
    MT_FAIL_COND_V(!node, 0);
    auto p = std::make_unique<Listener>();
    p->id = next_++;
    p->node = node;
    p->multi = false;
    p->one = std::move(l);
    ++perNode_[node];
    // Entries are held by pointer, so growing the list inside a callback leaves the Listener
    // pointers of a running dispatch valid.
    listeners_.push_back(std::move(p));
    return listeners_.back()->id;
}

ListenerId TouchDispatcher::add(Node* node, MultiTouchListener l) {
    MT_FAIL_COND_V(!node, 0);
    auto p = std::make_unique<Listener>();
    p->id = next_++;
    p->node = node;
    p->multi = true;
    p->many = std::move(l);
    ++perNode_[node];
    listeners_.push_back(std::move(p));
    return listeners_.back()->id;
}

// Marks a listener dead and moves its callbacks into `released`, which the caller must keep alive
// until its loop over listeners_ is done. Destroying a callback can run code that calls back into
// this class. A second call on the same listener does nothing, so the counts stay right.
void TouchDispatcher::kill(Listener& l, std::vector<Listener>& released) {
    if (l.dead) return;
    l.dead = true;
    ++dead_;
    auto it = perNode_.find(l.node);
    if (it != perNode_.end() && --it->second <= 0) perNode_.erase(it);
    // The callbacks go now, not at the next sweep: they may hold what the node's owner let go.
    Listener gone{};
    gone.one = std::move(l.one);
    gone.many = std::move(l.many);
    released.push_back(std::move(gone));
}

void TouchDispatcher::remove(ListenerId id) {
    std::vector<Listener> released;
    for (auto& l : listeners_)
        if (l->id == id) kill(*l, released);
    // During a dispatch the entry must stay, since the dispatch still holds a pointer to it;
    // dispatchBatch sweeps at its end.
    if (depth_ == 0) compact();
}  // released here, once the list is consistent: a release may remove other listeners

void TouchDispatcher::removeAll(Node* node) {
    // perNode_ counts live listeners, so a node without one returns here without a scan of the
    // list.
    if (!perNode_.count(node)) return;
    std::vector<Listener> released;
    for (auto& l : listeners_)
        if (l->node == node) kill(*l, released);
    // Sweeping on every removal would make a tree's teardown quadratic; sweep once half is dead.
    if (depth_ == 0 && dead_ * 2 > listeners_.size()) compact();
}

size_t TouchDispatcher::listenerCount() const {
    return listeners_.size() - dead_;
}

void TouchDispatcher::compact() {
    listeners_.erase(
        std::remove_if(listeners_.begin(), listeners_.end(), [](auto& l) { return l->dead; }),
        listeners_.end());
    dead_ = 0;
}

bool TouchDispatcher::hasQueuedDown() const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [](const Event& e) { return e.phase == TouchPhase::Began; });
}

void TouchDispatcher::queue(TouchPhase phase, int id, Vec2 location) {
    queue_.push_back({phase, id, location});
}

void TouchDispatcher::cancelActive(int belowId) {
    // The bound is exclusive: with belowId 1000, touch 999 is cancelled and touch 1000 stays down.
    // active_ itself changes only when deliver processes the queued events.
    for (const auto& [id, touch] : active_)
        if (id < belowId) queue(TouchPhase::Cancelled, id, touch.location);
}

std::vector<TouchDispatcher::Queued> TouchDispatcher::takeQueued() {
    std::vector<Queued> out;
    out.reserve(queue_.size());
    for (const Event& e : queue_) out.push_back({e.phase, e.id, e.location});
    queue_.clear();
    return out;
}

void TouchDispatcher::deliver(Node* root, bool ignore) {
    std::vector<Event> events;
    // Events queued by a callback land in the emptied queue_ and wait for the next deliver, so
    // this loop cannot be extended from inside.
    events.swap(queue_);
    size_t i = 0;
    while (i < events.size()) {
        // Consecutive events of one phase form a batch.
        TouchPhase phase = events[i].phase;
        std::vector<Touch> batch;
        // Began 1, Began 2, Moved 1 gives two batches: touches 1 and 2 together, then touch 1
        // alone.
        for (; i < events.size() && events[i].phase == phase; ++i) {
            const Event& e = events[i];
            Touch t;
            t.id = e.id;
            t.location = e.location;
            auto it = active_.find(e.id);
            if (phase == TouchPhase::Began || it == active_.end()) {
                if (phase != TouchPhase::Began) continue;  // no such touch down
                // An Ended that arrived under `ignore` or held_ never reached dispatchBatch, so a
                // claim on this id may be left over. Without this, its listener would get moves of
                // the new touch without having accepted it.
                for (auto& l : listeners_) std::erase(l->claimed, e.id);
                t.previous = t.start = e.location;
                active_[e.id] = t;
            } else {
                // The stored touch advances with each event, even within a batch: down at x 10,
                // then moves to 12 and 15, gives the second move previous 12 and start 10.
                t.previous = it->second.location;
                t.start = it->second.start;
                it->second.previous = t.previous;
                it->second.location = t.location;
            }
            batch.push_back(t);
        }
        // Only the callbacks are skipped here; active_ is kept up to date either way, so later
        // events still find their touch.
        if (!ignore && !held_ && root && !batch.empty()) dispatchBatch(phase, batch, root);
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
            for (auto& t : batch) active_.erase(t.id);
        }
    }
}

namespace {
// Places of listener nodes in the drawing order below a root, worked out from their ancestors
// only: a key compares like the drawing order (a node's own slot sits after its children with
// z < 0 and before the rest), so no walk of the whole tree is needed.
class DrawKeys {
  public:
    explicit DrawKeys(const Node* root) : root_(root) {}
    // False when the node is not below the root.
    bool key(const Node* n, std::vector<uint32_t>& out) {
        out.clear();
        uint32_t below = 0;
        while (below < n->getChildrenCount() && n->getChildAt(below)->getLocalZOrder() < 0) ++below;
        // Own slots are even, children with negative z odd. For children with z -1, 0 and 3 in
        // that order, the child keys are 1, 4 and 6 and the node's own is 2, so it sorts after the
        // first child and before the others.
        out.push_back(2 * below);
        for (const Node* c = n; c != root_; c = c->getParent()) {
            const Node* p = c->getParent();
            if (!p) return false;
            uint32_t i = slot(p, c);
            out.push_back(c->getLocalZOrder() < 0 ? 2 * i + 1 : 2 * i + 2);
        }
        // The walk went from the node up to the root, but comparison has to start at the root's
        // level.
        std::reverse(out.begin(), out.end());
        return true;
    }

  private:
    uint32_t slot(const Node* parent, const Node* child) {
        const size_t count = parent->getChildrenCount();
        if (count <= 16) {
            for (uint32_t i = 0; i < count; ++i)
                if (parent->getChildAt(i) == child) return i;
            return 0;
        }
        // A wide parent is indexed once per batch.
        auto& index = wide_[parent];
        // The index cannot go stale: a DrawKeys serves one dispatchBatch, which computes every key
        // before it runs a callback.
        if (index.empty())
            for (uint32_t i = 0; i < count; ++i) index[parent->getChildAt(i)] = i;
        return index[child];
    }
    const Node* root_;
    std::unordered_map<const Node*, std::unordered_map<const Node*, uint32_t>> wide_;
};
}  // namespace

void TouchDispatcher::dispatchBatch(TouchPhase phase, std::vector<Touch>& touches, Node* root) {
    // Later-drawn nodes are in front.
    DrawKeys keys(root);
    std::vector<std::pair<std::vector<uint32_t>, Listener*>> ordered;
    std::vector<uint32_t> k;
    for (auto& l : listeners_) {
        // `dead` is tested first because the node of a dead listener may no longer exist.
        if (l->dead || !l->node->isRunning() || !keys.key(l->node, k)) continue;
        ordered.emplace_back(k, l.get());
    }
    // Larger keys are drawn later, so they come first. Listeners on the same node have equal keys:
    // one-by-one goes before multi-touch, and otherwise the order of adding is kept.
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return !a.second->multi && b.second->multi;
    });
    // A snapshot: a listener added by a callback is not in it and gets its first events with a
    // later batch.
    std::vector<Listener*> live;
    live.reserve(ordered.size());
    for (auto& [key, l] : ordered) live.push_back(l);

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
                // Calls a copy, because the callback may remove its own listener, which moves the
                // stored function away while it runs.
                auto fn = l->one.onBegan;
                if (fn(t)) {
                    // A listener removed inside its own onBegan gets no claim, but its `swallow`
                    // flag is still readable and still counts.
                    if (!l->dead) l->claimed.push_back(t.id);
                    if (l->one.swallow) {
                        swallowed[ti] = true;
                        break;
                    }
                }
            } else if (claimed) {
                bool swallow = l->one.swallow;
                // The claim ends before the callback runs, since a callback that changes `claimed`
                // could invalidate the iterator. A move keeps the claim.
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
            // Checked again because an earlier callback in this batch may have removed the
            // listener or stopped its node.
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
