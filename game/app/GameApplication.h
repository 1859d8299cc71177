#pragma once
// The application object the runtime calls: surface attributes, launch, background, foreground.
#include <functional>

#include "engine/Application.h"
#include "engine/scene/Node.h"

class GameApplication : public mt::Application {
  public:
    mt::SurfaceAttributes surfaceAttributes() const override;
    // Sets up the view (1350 x 768, exact fit, 60 frames per second) and runs the first scene.
    bool applicationDidFinishLaunching() override;
    // Stops drawing and pauses the background music; effects are left alone.
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // Set by the executable (its --start option) to open another scene than the splash. Called once
    // at launch; when it gives no scene the splash runs after all.
    std::function<mt::RefPtr<mt::Scene>()> firstScene;
};
