#pragma once
#include "engine/core/Geometry.h"
#include "engine/scene/Node.h"

// Placeholder until this scene is built: an empty layer.
class SequenceMemory : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> createScene();
    // Back from the game's song list: the chooser showing `song`.
    static mt::RefPtr<mt::Scene> createCustomScene(int song, mt::Size size);
    // Back from the game's instrument button: the instrument choice of `song` reopened.
    static mt::RefPtr<mt::Scene> createScene(int song, int instrument, bool reopen);
    bool init() override;
};
