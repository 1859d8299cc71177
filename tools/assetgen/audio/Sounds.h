#pragma once
#include "tools/assetgen/kit/Pack.h"
#include "tools/assetgen/kit/Tasks.h"

namespace assetgen {

// Queues every sound of the pack on the pool (one job per file or small group of files).
void generateSounds(Pack& pack, TaskPool& pool);

}  // namespace assetgen
