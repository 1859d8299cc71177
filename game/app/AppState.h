#pragma once
// Process-wide state of the application shell. Everything starts empty when the process starts.
#include <functional>
#include <string>

namespace app {

// Run by the splash's loader thread before each preload, with the file about to be preloaded.
// Empty in the game; tests set it to make loading slow. Set it before the splash is built: the
// loader thread reads it without a lock.
extern std::function<void(const std::string& path)> loaderHook;

// Everything back to process start, for tests.
void resetAppState();

}  // namespace app
