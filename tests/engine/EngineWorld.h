#pragma once
// A fresh engine running one scene with one layer, stepped by whole 1/60 s frames.
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

struct EngineWorld {
    mt::Engine e;
    mt::RefPtr<mt::Scene> scene = mt::Scene::create();
    mt::RefPtr<mt::Layer> layer = mt::Layer::create();
    std::vector<std::string> lines;  // the log, when captureLog() was called
    EngineWorld() {
        scene->addChild(layer);
        e.director().runWithScene(scene);
        frames(1);
    }
    void captureLog() {
        e.log().setSink([this](const std::string& l) { lines.push_back(l); });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.director().frame(1.0 / 60.0);
    }
};
