/*
 * Sets up the view at launch and runs the first scene, then stops and restarts drawing and music
 * as the application leaves and returns to the foreground.
 */
#include "game/app/GameApplication.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "game/app/SplashScene.h"
#include "game/platform/InstrumentKeys.h"

mt::SurfaceAttributes GameApplication::surfaceAttributes() const {
    mt::SurfaceAttributes a;
    a.red = 8;
    a.green = 8;
    a.blue = 8;
    a.alpha = 8;
    a.depth = 24;
    a.stencil = 8;
    return a;
}

bool GameApplication::applicationDidFinishLaunching() {
    mt::Director& d = mt::director();
    // Must come before a scene is built: the splash, for one, reads the window size while it
    // initialises.
    d.setDesignResolutionSize(1350, 768, mt::ResolutionPolicy::ExactFit);
    d.setDisplayStats(false);
    d.setAnimationInterval(1.0 / 60);
    platform::bindInstrumentKeys();

    mt::RefPtr<mt::Scene> first;
    // An unset factory leads to the splash silently; one that returns null leads there with a log
    // line.
    if (firstScene) {
        first = firstScene();
        if (!first)
            mt::log().write("the requested first scene could not be built; showing the splash");
    }
    if (!first) first = SplashScene::scene();
    d.runWithScene(first);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    mt::director().stopAnimation();
    mt::sound().pauseMusic();
}

void GameApplication::applicationWillEnterForeground() {
    mt::director().startAnimation();
    mt::sound().resumeMusic();
}
