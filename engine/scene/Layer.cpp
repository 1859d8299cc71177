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

}  // namespace mt
