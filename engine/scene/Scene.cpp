/*
 * Sizes a new scene to the current engine's window, if an engine exists, and names a scene after
 * its first Layer child, else its first child, else "Scene".
 */
#include "engine/scene/Scene.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

namespace mt {

Scene::Scene() {
    if (Engine* e = Engine::current()) setContentSize(e->director().getWinSize());
}

RefPtr<Scene> Scene::create() {
    return make<Scene>();
}

std::string Scene::className() const {
    const auto& kids = children();
    for (auto& c : kids)
        if (c->kind() == NodeKind::Layer) return typeName(c.get());
    return kids.empty() ? "Scene" : typeName(kids.front().get());
}

}  // namespace mt
