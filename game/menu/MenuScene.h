#pragma once
#include "engine/scene/Node.h"

// Placeholder until this scene is built: an empty layer.
class MenuScene : public mt::Layer {
public:
    static mt::RefPtr<mt::Scene> scene();
    bool init() override;
};
