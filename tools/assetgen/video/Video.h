#pragma once
#include "tools/assetgen/kit/Pack.h"

namespace assetgen {

// The intro video "fundobranco.mp4".
void generateVideo(Pack& pack);

}  // namespace assetgen
