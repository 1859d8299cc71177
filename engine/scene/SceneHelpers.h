#pragma once
// The scene factory convention and the way back from a scene to its scene class.
//
// Threads: main thread only. A factory builds its scene at once: the layer's set-up runs inside
// sceneWith; its timers and actions start counting when the director lets the scene enter.
#include <utility>

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace mt {

// A new layer of class L after its set-up `init(args...)`; null when the set-up fails.
template <class L, class... Args>
RefPtr<L> makeLayer(Args&&... args) {
    RefPtr<L> layer = make<L>();
    if (!layer->init(std::forward<Args>(args)...)) return nullptr;
    return layer;
}

// A new scene holding one set-up layer of class L. When set-up fails the layer is discarded and
// the scene stays empty.
template <class L, class... Args>
RefPtr<Scene> sceneWith(Args&&... args) {
    RefPtr<Scene> scene = Scene::create();
    if (RefPtr<L> layer = makeLayer<L>(std::forward<Args>(args)...)) scene->addChild(layer.get());
    return scene;
}

// The scene class of a scene (its first child) when it is an L; null otherwise.
template <class L>
L* layerOf(const Scene* scene) {
    if (!scene || scene->getChildrenCount() == 0) return nullptr;
    return dynamic_cast<L*>(scene->getChildAt(0));
}

}  // namespace mt
