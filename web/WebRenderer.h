#pragma once
// Draws the frame's quads with WebGL: consecutive quads of one texture go in one draw call, with
// the desktop's blending (source alpha over) and opacity. Pictures are decoded by the browser;
// one still loading is left out until it is ready. Pictures that no scene of the stack shows are
// given back to the page a while after they were last drawn, as on the desktop.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Geometry.h"

namespace mt {
class Director;
}

namespace mt::web {

class WebRenderer {
  public:
    void drawFrame(Director& d, Size design);
    int quads() const { return quads_; }
    int batches() const { return static_cast<int>(batches_.size() / 3); }
    size_t textureCount() const { return textures_.size(); }

  private:
    struct Texture {
        int id = 0, w = 0, h = 0;
        uint64_t lastDrawn = 0;
    };
    void releaseUnused(Director& d);
    const Texture& picture(const std::string& path);
    void add(int tex, const Vec2 corners[4], const float uv[4], Color c);

    std::unordered_map<std::string, Texture> textures_;
    std::vector<float> verts_;
    std::vector<int> batches_;  // (texture, first vertex, count) triples
    std::vector<int> videos_;
    int quads_ = 0;
    uint64_t frame_ = 0, lastSweep_ = 0;
};

}  // namespace mt::web
