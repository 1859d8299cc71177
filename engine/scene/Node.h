#pragma once
// The scene graph node. See docs/architecture.md for the coordinate and drawing-order rules.
//
// Owns: its children, through RefPtr (a removed child lives on while someone else holds it). Its
//   actions, timers and touch listeners belong to it but are held by its engine's managers, which
//   keep a plain pointer to the node: cleanup() removes them without calling them, and so does the
//   destructor, so they never run on a node that is gone. Member fields of scenes that point at
//   nodes are plain pointers, valid while the node is in the tree.
// Callbacks: from inside an action, timer or listener callback it is safe to add and remove
//   children (the node itself too), stop actions, schedule and unschedule (the running timer too)
//   and ask for a scene change. getChildren() is a snapshot for the same reason.
// Misuse (null child, a node added to itself or below its own descendant, null actions or
//   callbacks) is refused with one log line (engine/core/Check.h).
// Threads: main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Geometry.h"
#include "engine/core/Ref.h"

namespace mt {

class Action;
class Engine;
class Scene;

// What a node draws: a rectangle of a picture (pixels, origin top-left), stretched over its
// content.
struct PictureRef {
    std::string path;
    Rect rect;
    bool flipX = false, flipY = false;
};

enum class NodeKind { Node, Sprite, Layer, Scene, Button, PictureButton, ButtonGroup, Video };
const char* nodeKindName(NodeKind k);

constexpr int kNoTag = -1;
using TimerFn = std::function<void(float dt)>;
constexpr unsigned kRepeatForever = 0xFFFFFFFFu;

class Node : public Ref {
  public:
    static RefPtr<Node> create() { return make<Node>(); }
    Node();
    ~Node() override;

    virtual NodeKind kind() const { return NodeKind::Node; }
    // The picture this node shows now (sprites and buttons); empty otherwise.
    virtual std::string shownPicture() const { return {}; }
    // The picture to draw now; false when the node draws nothing of its own.
    virtual bool pictureToDraw(PictureRef& out) const { return false; }
    // Every picture the node can show (a button's other states too), for loading ahead.
    virtual void picturesShown(std::vector<std::string>& out) const {
        PictureRef p;
        if (pictureToDraw(p)) out.push_back(p.path);
    }

    // --- tree -----------------------------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int z);
    void addChild(Node* child, int z, int tag);
    void addChild(Node* child, int z, const std::string& name);
    // The same, straight from a factory's result.
    void addChild(const RefPtr<Node>& child) { addChild(child.get()); }
    void addChild(const RefPtr<Node>& child, int z) { addChild(child.get(), z); }
    void addChild(const RefPtr<Node>& child, int z, int tag) { addChild(child.get(), z, tag); }
    void addChild(const RefPtr<Node>& child, int z, const std::string& name) {
        addChild(child.get(), z, name);
    }
    // Detaches from the parent. With cleanup, the node's actions, timers and listeners go too.
    void removeFromParent(bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    Node* getParent() const { return parent_; }
    // The children in drawing order, as a snapshot: safe to iterate while the tree changes.
    std::vector<RefPtr<Node>> getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    // The child at an index of the drawing order; null when out of range.
    Node* getChildAt(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    // Depth-first search below this node (this node excluded).
    Node* findByTag(int tag) const;
    Node* findByName(const std::string& name) const;
    // The scene this node belongs to, if it is in one.
    Scene* getScene() const;

    // --- properties -----------------------------------------------------------------------
    void setPosition(Vec2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Vec2 getPosition() const { return position_; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setAnchorPoint(Vec2 a) { anchor_ = a; }
    Vec2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s) { contentSize_ = s; }
    Size getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    void setRotation(float deg) { rotation_ = deg; }
    float getRotation() const { return rotation_; }
    void setOpacity(int o) { opacity_ = o < 0 ? 0 : (o > 255 ? 255 : o); }
    int getOpacity() const { return opacity_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(const std::string& n) { name_ = n; }
    const std::string& getName() const { return name_; }
    void setColor(Color c) { color_ = c; }
    Color getColor() const { return color_; }

    // --- geometry -------------------------------------------------------------------------
    Affine2D nodeToParentTransform() const;
    Affine2D nodeToWorldTransform() const;
    Affine2D worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }
    Vec2 convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }
    // Own content rectangle in the parent's coordinates; empty at scale 0.
    Rect getBoundingBox() const;
    // Own content rectangle in world coordinates.
    Rect getWorldBox() const;
    // This node and all its ancestors visible.
    bool isVisibleInTree() const;
    // Opacity after cascading through the ancestors.
    int displayedOpacity() const;

    // --- actions --------------------------------------------------------------------------
    Action* runAction(const RefPtr<Action>& action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    size_t getNumberOfRunningActions() const;

    // --- timers (keyed: scheduling a key again replaces its timer) ------------------------
    void schedule(std::string_view key, float interval, TimerFn fn,
                  unsigned repeat = kRepeatForever, float delay = 0.0f);
    void scheduleOnce(std::string_view key, float delay, TimerFn fn);
    // Per-frame update, run after the actions of the frame.
    void scheduleUpdate(TimerFn fn);
    void unscheduleUpdate();
    void unschedule(std::string_view key);
    void unscheduleAll();
    bool isScheduled(std::string_view key) const;

    // --- lifecycle ------------------------------------------------------------------------
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    // Removes the actions, timers and listeners of this node and its subtree, without calling them.
    virtual void cleanup();
    // Nodes alive in the process (for leak checks and statistics).
    static size_t liveNodeCount();

  protected:
    // The children in drawing order, without a copy (for subclasses that only read them).
    const std::vector<RefPtr<Node>>& children() const { return children_; }

  private:
    void adopt(Node* child, int z, const int* tag, const std::string* name);
    bool isAncestorOf(const Node* n) const;
    // The engine this node was made under, while it lives.
    Engine* ownEngine() const;
    void insertChild(Node* child, int z);
    // Moves a child whose z changed to its place in the drawing order.
    void reorderChild(Node* child);
    friend class DrawOrder;

    Engine* engine_;
    Node* parent_ = nullptr;
    std::vector<RefPtr<Node>> children_;  // kept in drawing order at every change
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
    int opacity_ = 255;
    bool visible_ = true;
    int z_ = 0;
    unsigned orderOfArrival_ = 0;
    int tag_ = kNoTag;
    std::string name_;
    Color color_;
    bool running_ = false;
};

// Demangled dynamic type name of a node.
std::string typeName(const Node* n);

}  // namespace mt
