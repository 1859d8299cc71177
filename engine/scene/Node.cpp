/*
 * Keeps the scene tree and forwards actions, timers and touch clean-up to the managers of the
 * engine the node was made under. The addChild overloads all go through adopt, which checks,
 * detaches, inserts in drawing order and then enters the child if this node is running. Removal
 * goes the other way: exit, optional cleanup, then the parent link is cleared. Callbacks may
 * change the tree at any of these points, so the code holds references, iterates over copies and
 * looks positions up again. Transforms, boxes and opacity are computed on request from the parent
 * chain, not cached.
 */
#include "engine/scene/Node.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <typeinfo>

#include "engine/Engine.h"
#include "engine/action/ActionManager.h"
#include "engine/core/Check.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/time/Scheduler.h"

namespace mt {

namespace {
std::atomic<size_t> g_liveNodes{0};
// Shared by all nodes and raised at each insertion, so among siblings a higher number means added
// later. Adding a node again gives it a new number.
unsigned g_arrival = 0;
}  // namespace

const char* nodeKindName(NodeKind k) {
    switch (k) {
        case NodeKind::Node:
            return "node";
        case NodeKind::Sprite:
            return "sprite";
        case NodeKind::Layer:
            return "layer";
        case NodeKind::Scene:
            return "scene";
        case NodeKind::Button:
            return "button";
        case NodeKind::PictureButton:
            return "picture-button";
        case NodeKind::ButtonGroup:
            return "button-group";
        case NodeKind::Video:
            return "video";
    }
    return "?";
}

size_t Node::liveNodeCount() {
    return g_liveNodes.load();
}

Node::Node() : engine_(Engine::current()) {
    ++g_liveNodes;
}

// A node can outlive its engine, so the stored pointer passes through isAlive before each use. On
// null, the stop and unschedule calls do nothing, while starting an action or timer is refused.
Engine* Node::ownEngine() const {
    return Engine::isAlive(engine_) ? engine_ : nullptr;
}

Node::~Node() {
    --g_liveNodes;
    // The managers hold plain pointers to this node: take them out before it goes.
    if (Engine* e = ownEngine()) {
        e->actions().removeAll(this);
        e->scheduler().unscheduleAll(this);
        e->touches().removeAll(this);
    }
    // Children held elsewhere live on after this node, so their parent pointer must not keep
    // pointing at it.
    for (auto& c : children_) c->parent_ = nullptr;
}

void Node::addChild(Node* child) {
    MT_FAIL_COND(!child);
    adopt(child, child->z_, nullptr, nullptr);
}
void Node::addChild(Node* child, int z) {
    adopt(child, z, nullptr, nullptr);
}
void Node::addChild(Node* child, int z, int tag) {
    adopt(child, z, &tag, nullptr);
}
void Node::addChild(Node* child, int z, const std::string& name) {
    adopt(child, z, nullptr, &name);
}

// Counts the node as its own ancestor. adopt uses this to refuse an insertion that would close a
// loop, which the walks up the parent chain would never leave.
bool Node::isAncestorOf(const Node* n) const {
    for (const Node* p = n; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void Node::adopt(Node* child, int z, const int* tag, const std::string* name) {
    MT_FAIL_COND(!child);
    MT_FAIL_COND(child == this);
    MT_FAIL_COND(child->isAncestorOf(this));
    // Null means the caller gave no tag or name, and the child keeps the one it has.
    if (tag) child->tag_ = *tag;
    if (name) child->name_ = *name;
    // The old parent may hold the last reference; this one bridges the gap until insertChild
    // stores its own.
    RefPtr<Node> keep(child);
    // Moves without cleanup, so actions, timers and listeners survive a change of parent. A
    // running child still gets onExit here.
    if (child->parent_) child->removeFromParent(false);
    insertChild(child, z);
    // Comes last so that onEnter finds the parent and the place in the list already set.
    if (running_) child->onEnter();
}

void Node::insertChild(Node* child, int z) {
    child->z_ = z;
    child->orderOfArrival_ = ++g_arrival;
    child->parent_ = this;
    // upper_bound lands after equal values: adding z 0 to children with z 0, 0, 5 inserts at index
    // 2.
    auto pos = std::upper_bound(children_.begin(), children_.end(), z,
                                [](int zz, const RefPtr<Node>& n) { return zz < n->z_; });
    children_.insert(pos, RefPtr<Node>(child));
}

void Node::setLocalZOrder(int z) {
    if (z_ == z) return;
    z_ = z;
    if (parent_) parent_->reorderChild(this);
}

void Node::reorderChild(Node* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const RefPtr<Node>& n) { return n.get() == child; });
    if (it == children_.end()) return;
    // The child leaves the list before the search: its changed z would break the sorted order the
    // binary search needs, and the moved-from slot is no longer a usable reference.
    RefPtr<Node> keep = std::move(*it);
    children_.erase(it);
    // Equal z keeps the order of arrival.
    auto before = [](const Node* a, const Node* b) {
        return a->z_ != b->z_ ? a->z_ < b->z_ : a->orderOfArrival_ < b->orderOfArrival_;
    };
    auto pos =
        std::upper_bound(children_.begin(), children_.end(), child,
                         [&](const Node* c, const RefPtr<Node>& n) { return before(c, n.get()); });
    children_.insert(pos, std::move(keep));
}

void Node::removeFromParent(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    MT_FAIL_COND(!child);
    if (child->parent_ != this) return;
    // From the back: the newest children (stars, sparks) are the ones removed most often.
    auto find = [&] {
        auto r = std::find_if(children_.rbegin(), children_.rend(),
                              [&](const RefPtr<Node>& n) { return n.get() == child; });
        return r == children_.rend() ? children_.end() : std::prev(r.base());
    };
    auto it = find();
    if (it == children_.end()) return;
    RefPtr<Node> keep = *it;  // released when this function returns
    // The parent link is still set during onExit and cleanup, so their callbacks can reach the
    // tree.
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    child->parent_ = nullptr;
    // Find again: onExit or cleanup callbacks may have changed the list.
    it = find();
    if (it != children_.end()) children_.erase(it);
}

void Node::removeAllChildren(bool cleanup) {
    std::vector<RefPtr<Node>> old;
    // Empties the list before any callback runs. A child added by onExit or cleanup goes into the
    // new list and is not removed by this loop.
    old.swap(children_);
    for (auto& c : old) {
        if (c->running_) c->onExit();
        if (cleanup) c->cleanup();
        c->parent_ = nullptr;
    }
}

Node* Node::getChildByTag(int tag) const {
    for (auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::findByTag(int tag) const {
    // Each child's whole subtree is searched before its next sibling, so a deep match under the
    // first child wins over a direct match on the second.
    for (auto& c : children_) {
        if (c->tag_ == tag) return c.get();
        if (Node* f = c->findByTag(tag)) return f;
    }
    return nullptr;
}

Node* Node::findByName(const std::string& name) const {
    for (auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* f = c->findByName(name)) return f;
    }
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return n->kind() == NodeKind::Scene ? static_cast<Scene*>(const_cast<Node*>(n)) : nullptr;
}

Affine2D Node::nodeToParentTransform() const {
    // Applies right to left: anchor shift, scale, rotation, position. Unrotated, with size 100x50,
    // anchor 0.5, 0.5, scale 2 and position 200, 100, the local origin goes to -50, -25, then
    // -100, -50, then 100, 50.
    return Affine2D::translation(position_.x, position_.y) * Affine2D::rotation(-rotation_) *
           Affine2D::scaling(scaleX_, scaleY_) *
           Affine2D::translation(-anchor_.x * contentSize_.width, -anchor_.y * contentSize_.height);
}

Affine2D Node::nodeToWorldTransform() const {
    Affine2D t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return {position_, Size(0, 0)};
    return nodeToParentTransform().applyRect({0, 0, contentSize_.width, contentSize_.height});
}

Rect Node::getWorldBox() const {
    if (scaleX_ == 0 || scaleY_ == 0) return {convertToWorldSpace({0, 0}), Size(0, 0)};
    return nodeToWorldTransform().applyRect({0, 0, contentSize_.width, contentSize_.height});
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

int Node::displayedOpacity() const {
    int o = opacity_;
    // Truncates at each step going up: 200 under 100 under 50 gives 78, then 15.
    // DrawOrder::visitVisible multiplies from the top down and gets 14 for the same chain, so the
    // two can differ slightly.
    for (const Node* p = parent_; p; p = p->parent_) o = o * p->opacity_ / 255;
    return o;
}

Action* Node::runAction(const RefPtr<Action>& action) {
    MT_FAIL_COND_V(!action, nullptr);
    Engine* e = ownEngine();
    MT_FAIL_COND_V(!e, nullptr);
    return e->actions().add(this, action);
}
void Node::stopAllActions() {
    if (Engine* e = ownEngine()) e->actions().removeAll(this);
}
void Node::stopAction(Action* action) {
    MT_FAIL_COND(!action);
    if (Engine* e = ownEngine()) e->actions().remove(action);
}
void Node::stopActionByTag(int tag) {
    if (Engine* e = ownEngine()) e->actions().removeByTag(this, tag);
}
size_t Node::getNumberOfRunningActions() const {
    Engine* e = ownEngine();
    return e ? e->actions().count(this) : 0;
}

void Node::schedule(std::string_view key, float interval, TimerFn fn, unsigned repeat,
                    float delay) {
    MT_FAIL_COND(!fn);
    Engine* e = ownEngine();
    MT_FAIL_COND(!e);
    e->scheduler().schedule(this, key, interval, std::move(fn), repeat, delay, false);
}
void Node::scheduleOnce(std::string_view key, float delay, TimerFn fn) {
    MT_FAIL_COND(!fn);
    Engine* e = ownEngine();
    MT_FAIL_COND(!e);
    e->scheduler().schedule(this, key, 0, std::move(fn), 0, delay, true);
}
void Node::scheduleUpdate(TimerFn fn) {
    MT_FAIL_COND(!fn);
    Engine* e = ownEngine();
    MT_FAIL_COND(!e);
    e->scheduler().scheduleUpdate(this, std::move(fn));
}
void Node::unscheduleUpdate() {
    if (Engine* e = ownEngine()) e->scheduler().unscheduleUpdate(this);
}
void Node::unschedule(std::string_view key) {
    if (Engine* e = ownEngine()) e->scheduler().unschedule(this, key);
}
void Node::unscheduleAll() {
    if (Engine* e = ownEngine()) e->scheduler().unscheduleAll(this);
}
bool Node::isScheduled(std::string_view key) const {
    Engine* e = ownEngine();
    return e && e->scheduler().isScheduled(this, key);
}

void Node::onEnter() {
    // Set before the children enter, so that a child added during their callbacks is entered by
    // adopt.
    running_ = true;
    // Copy: an onEnter may add children, which enter by themselves.
    std::vector<RefPtr<Node>> kids = children_;
    // An earlier sibling's onEnter may have entered, moved or removed this child; the test keeps
    // it from entering twice or under the wrong parent.
    for (auto& c : kids)
        if (!c->running_ && c->parent_ == this) c->onEnter();
}

void Node::onExit() {
    running_ = false;
    std::vector<RefPtr<Node>> kids = children_;
    for (auto& c : kids)
        if (c->running_) c->onExit();
}

// Leaves the tree links and running_ alone: the children stay attached, and removal is up to the
// caller.
void Node::cleanup() {
    if (Engine* e = ownEngine()) {
        e->actions().removeAll(this);
        e->scheduler().unscheduleAll(this);
        e->touches().removeAll(this);
    }
    std::vector<RefPtr<Node>> kids = children_;
    for (auto& c : kids) c->cleanup();
}

// Needs a non-null node. "mt::Layer" becomes "Layer"; if demangling fails, the mangled name is
// used.
std::string typeName(const Node* n) {
    const char* mangled = typeid(*n).name();
    int status = 0;
    char* d = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string s = (status == 0 && d) ? d : mangled;
    // __cxa_demangle allocates its result with malloc, so it is released with free, which accepts
    // null.
    std::free(d);
    auto colon = s.rfind("::");
    return colon == std::string::npos ? s : s.substr(colon + 2);
}

}  // namespace mt
