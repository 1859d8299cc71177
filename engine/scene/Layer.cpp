/*
 * A node sized to the design area, with an optional back action.
 */
#include "engine/scene/Layer.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

namespace mt {

Layer::Layer() {
    if (Engine* e = Engine::current()) setContentSize(e->director().getWinSize());
}

RefPtr<Layer> Layer::create() {
    return make<Layer>();
}

bool Layer::init() {
    return true;
}

bool Layer::back() {
    if (!back_) return false;
    // The action may release this layer or replace back_, so both are held during the call.
    RefPtr<Node> keep(this);
    auto action = back_;
    return action();
}

void Layer::cleanup() {
    // The action may hold the scene's buttons.
    back_ = nullptr;
    Node::cleanup();
}

}  // namespace mt
