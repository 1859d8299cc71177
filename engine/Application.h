#pragma once
// What a runtime calls on the game: surface attributes before the drawing surface exists, then
// launch, background and foreground.
// Owns: nothing of the engine. Threads: the runtime calls these on the main thread, between frames.
namespace mt {

struct SurfaceAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    virtual ~Application() = default;
    virtual SurfaceAttributes surfaceAttributes() const { return {}; }
    // Returns true when the game is up.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
};

}  // namespace mt
