#pragma once
// Scenes a runtime can open directly instead of the splash: splash, menu, piano, band, chooser,
// lesson, info, memory:SONG:INSTRUMENT (song 1-6, instrument 1 strings, 2 wind).
#include <functional>
#include <string>

#include "engine/scene/Node.h"

namespace app {

// The factory for a scene name; empty with `error` set when the name is unknown or out of range.
std::function<mt::RefPtr<mt::Scene>()> startScene(const std::string& name, std::string& error);

}  // namespace app
