#include "tools/assetgen/audio/Sounds.h"

namespace assetgen {

void generateSounds(Pack&, TaskPool&) {}

}  // namespace assetgen
