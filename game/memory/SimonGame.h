#pragma once
#include "engine/scene/Node.h"

// Placeholder until this scene is built: an empty layer.
class SimonGame : public mt::Layer {
public:
    static mt::RefPtr<mt::Scene> createScene(int song, int instrument);
    bool init() override;
};
