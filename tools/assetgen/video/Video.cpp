#include "tools/assetgen/video/Video.h"

namespace assetgen {

void generateVideo(Pack&) {}

}  // namespace assetgen
