#pragma once
// Turns and scales a rectangle of a picture into window pixels on the CPU, only over a given
// region: the software renderer's own rotation turns whole pictures into fresh surfaces, which
// costs the full turned size even when a sliver is on screen.
#include <cstdint>

namespace mt::desktop {

// A picture in ARGB8888 (straight alpha), rows `pitch` pixels apart.
struct PictureView {
    const uint32_t* px = nullptr;
    int w = 0, h = 0, pitch = 0;
};

// Where a window pixel's centre falls in the picture: s = s0 + sx * x + sy * y, t likewise, with
// (x, y) the pixel's column and row and (s, t) picture pixels (origin top-left, pixel i covers
// [i, i + 1)). The quad shows the picture rectangle [left, right) x [top, bottom).
struct QuadMap {
    double s0 = 0, sx = 1, sy = 0;
    double t0 = 0, tx = 0, ty = 1;
    int left = 0, top = 0, right = 0, bottom = 0;
    // Hard edges (pixel centres in or out, as a plain scaled blit draws) for quads that sit on
    // the pixel grid; otherwise the edges fade over one picture pixel, as a smooth rotation does.
    bool hardEdges = false;
};

// Fills the w x h pixels at window position (x0, y0) with what the quad shows there (bilinear,
// transparent outside the quad) into `out`, rows `outPitch` pixels apart. With `spans`, row r's
// pixels outside columns [spans[2r], spans[2r + 1]) are transparent.
void rasterQuad(const PictureView& pic, const QuadMap& m, int x0, int y0, int w, int h,
                uint32_t* out, int outPitch, int* spans = nullptr);

}  // namespace mt::desktop
