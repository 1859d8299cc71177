#pragma once
// The base of every scene class: a node as large as the design size.
//
// Owns: its children, like any node.
// Set-up: the constructor sizes the layer, so `make<Layer>()` and `Layer::create()` give the same
//   object. Scene classes add their own `init(args...)`, called once by `sceneWith` right after
//   construction; they call `Layer::init()` first and report success.
// Threads: main thread only.
#include <functional>

#include "engine/scene/Node.h"

namespace mt {

class Layer : public Node {
  public:
    static RefPtr<Layer> create();
    Layer();
    NodeKind kind() const override { return NodeKind::Layer; }
    // Set-up hook of scene classes; the base layer's part has nothing left to do.
    virtual bool init();
    // What the device's back key does in this scene (the scene's own back button, for instance);
    // returns whether it did something. None: the back key does nothing here.
    void setBackAction(std::function<bool()> action) { back_ = std::move(action); }
    bool hasBackAction() const { return static_cast<bool>(back_); }
    bool back();
    void cleanup() override;

  private:
    std::function<bool()> back_;
};

}  // namespace mt
