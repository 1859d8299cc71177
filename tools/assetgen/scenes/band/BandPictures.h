#pragma once
// The band game's pictures; written before its layouts, which ask for some of their sizes.
#include <string>

#include "tools/assetgen/kit/Pack.h"

namespace assetgen::band {

struct BoyLook {
    std::string legs, body, arm, head;
};
BoyLook boyLook();
BoyLook recordBoyLook();
std::string padOnPicture(int pad);  // pads 0..4 of kPads

void writeBandPictures(Pack& pack);

}  // namespace assetgen::band
