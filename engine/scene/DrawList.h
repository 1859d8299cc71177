#pragma once
// The frame as a list of quads in design points: what a drawing backend puts on the screen. Walks
// the running scene (both scenes and the black veil while a transition runs) in drawing order.
// Owns: the quads it built (copies of what the nodes show). Threads: main thread, between frames.
#include <functional>
#include <string>

#include "engine/core/Geometry.h"

namespace mt {

class Director;
class Node;
class VideoNode;

struct DrawQuad {
    enum class Kind { Picture, Video, Colour };
    Kind kind = Kind::Colour;
    const std::string* picture = nullptr;  // Picture: the asset path
    VideoNode* video = nullptr;            // Video: the node playing
    Vec2 corners[4];                       // bl, br, tr, tl in design points (y up)
    // Texture coordinates u0, vBottom, u1, vTop as fractions of the picture (v counts down from
    // the top). Pictures need their size: the backend gives it through `pictureSize`.
    float uv[4] = {0, 1, 1, 0};
    Color color;  // colour modulation; a = drawn opacity
};

struct DrawListSource {
    // Size in pixels of a picture, false while it cannot be drawn (missing or not loaded yet).
    std::function<bool(const std::string& path, int& w, int& h)> pictureSize;
    std::function<void(const DrawQuad&)> quad;
};

void buildDrawList(Director& d, Size design, const DrawListSource& out);

}  // namespace mt
