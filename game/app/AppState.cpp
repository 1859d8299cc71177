/*
 * Defines the application shell's one loader hook and its reset to empty.
 */
#include "game/app/AppState.h"

namespace app {

std::function<void(const std::string& path)> loaderHook;

void resetAppState() {
    loaderHook = nullptr;
}

}  // namespace app
