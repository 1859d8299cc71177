#pragma once
// The root of a tree the director runs. It holds one layer, the scene class (see sceneWith in
// engine/scene/SceneHelpers.h).
//
// Owns: its layer and everything below it. The director's stack owns the scene.
// Threads: main thread only.
#include <string>

#include "engine/scene/Node.h"

namespace mt {

class Scene : public Node {
  public:
    static RefPtr<Scene> create();
    Scene();
    NodeKind kind() const override { return NodeKind::Scene; }
    // The class name of the scene's layer (its first child), for traces and logs.
    std::string className() const;
};

}  // namespace mt
