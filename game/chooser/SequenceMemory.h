#pragma once
#include "engine/scene/Node.h"

// Placeholder until this scene is built: an empty layer.
class SequenceMemory : public mt::Layer {
public:
    static mt::RefPtr<mt::Scene> createScene();
    bool init() override;
};
