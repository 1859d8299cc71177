#pragma once
// The first scene: the intro video while a loader thread preloads the sounds the piano and band
// games need first; after four seconds it hands over to the main menu.
#include "engine/scene/Node.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/services/Worker.h"

class SplashScene : public mt::Layer {
  public:
    static mt::RefPtr<mt::Scene> scene();
    SplashScene();
    // Joins a loader thread still running (the app closed during the splash).
    ~SplashScene() override;
    bool init() override;

    // The loader thread's body: only sound preloads and log lines.
    void loadResources();
    // Four seconds after set-up: waits for the loader, then fades to the menu.
    void viewMenuScene(float dt);

  private:
    float w = 0, h = 0;
    mt::Worker loader;
};
