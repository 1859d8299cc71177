#pragma once
// The game's invariants for the toddler mode of random play, checked after every frame.
#include <vector>

#include "engine/headless/Monkey.h"

namespace app {

// No key, pad or string lit for more than one frame with no finger on it; while stars fall the
// piano's cover is transparent and its keyboard at play height; the memory game runs at most one
// note chain; a stored result is never lowered.
std::vector<mt::Invariant> toddlerChecks();

}  // namespace app
