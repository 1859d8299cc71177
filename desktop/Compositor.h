#pragma once
// Draws a frame's pictures straight into the software renderer's window surface, in bands of rows
// shared over the drawing threads: opaque copies as row copies, the rest blended with their colour
// and alpha, quads turned as they are drawn (QuadRaster) and colour fills. Parts hidden under an
// opaque copy drawn later are not drawn. SDL's own blitter does this a quad at a time on one
// thread, and a turned quad there first needs a copy of its own.
#include <cstdint>
#include <vector>

#include "desktop/QuadRaster.h"

namespace mt::desktop {

class RowPool;

struct Rgba {
    uint8_t r = 255, g = 255, b = 255, a = 255;
};

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The surface drawn into: 32 bits a pixel, red in bits 16-23, rows `pitch` pixels apart; its
// alpha is left opaque.
struct Target {
    uint32_t* px = nullptr;
    int w = 0, h = 0, pitch = 0;
};

class Compositor {
  public:
    explicit Compositor(RowPool& pool);

    // Starts a frame into `t`; what is asked for is drawn by run(), in the order asked.
    void begin(const Target& t);
    bool pending() const { return !ops_.empty(); }
    // The pixels of `src` from (sx, sy) onwards into `dst`, with colour and alpha `mod`.
    // `opaque`: every source pixel there is opaque.
    void copy(const PictureView& src, int sx, int sy, PixelRect dst, Rgba mod, bool opaque);
    // A quad turned as it is drawn, over `dst` only.
    void turn(const PictureView& pic, const QuadMap& m, PixelRect dst, Rgba mod);
    // A colour over `dst` (blended unless opaque).
    void fill(PixelRect dst, Rgba c);
    // Draws what was asked for since begin() or the last run.
    void run();

  private:
    enum class Kind : uint8_t { Copy, Turn, Fill };
    struct Op {
        Kind kind;
        bool opaque;  // covers every pixel of `dst` with an opaque one
        PixelRect dst;
        Rgba mod;
        PictureView src;
        int sx = 0, sy = 0;
        QuadMap map;
    };
    void add(Op op);
    void drawBand(int y0, int y1, int slot);

    RowPool& pool_;
    Target t_;
    std::vector<Op> ops_;
    std::vector<std::vector<uint32_t>> scratch_;  // turned rows, per thread
    std::vector<std::vector<int>> spans_;
};

// Row kernels, exposed for tests and benchmarks. The wide forms are used where the processor
// has them.
namespace blend {
// dst = src over dst, `src` straight alpha, scaled by `mod`; dst's alpha set opaque.
void over(uint32_t* dst, const uint32_t* src, int n, Rgba mod);
// dst = c over dst.
void fill(uint32_t* dst, int n, Rgba c);
}  // namespace blend

}  // namespace mt::desktop
