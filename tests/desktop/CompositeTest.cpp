// Drawing into the window surface ourselves: the row kernels against the blend they stand for, at
// both SIMD widths, and a frame drawn in bands on several threads against the same requests drawn
// one after another over the whole surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "desktop/Compositor.h"
#include "desktop/QuadRaster.h"
#include "desktop/RowPool.h"
#include "desktop/Simd.h"

using mt::desktop::Compositor;
using mt::desktop::PictureView;
using mt::desktop::PixelRect;
using mt::desktop::QuadMap;
using mt::desktop::Rgba;
namespace blend = mt::desktop::blend;

namespace {

// Pixels are 32-bit words with blue at shift 0, green at 8, red at 16 and alpha at 24, so
// channel(0x80102030, 16) is 0x10.
uint32_t channel(uint32_t px, int shift) {
    return (px >> shift) & 0xFF;
}

// Straight-alpha "over" in floating point, as SDL's blend mode defines it.
uint32_t overReference(uint32_t d, uint32_t s, Rgba m) {
    // The two alphas multiply: a source alpha of 128 under a mod alpha of 128 covers 128 * 128 /
    // 255 / 255, about a quarter. The destination counts as opaque, so its own alpha is not read
    // and the result's is set to 255.
    const double a = channel(s, 24) * m.a / 255.0 / 255.0;
    // Blue comes first so that index i matches the channel at bit 8 * i.
    const int mods[3] = {m.b, m.g, m.r};
    uint32_t out = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const double c = channel(s, 8 * i) * mods[i] / 255.0;
        out |= static_cast<uint32_t>(std::lround(c * a + channel(d, 8 * i) * (1 - a))) << (8 * i);
    }
    return out;
}

// Largest difference over blue, green and red. Alpha is left out, so these checks say nothing
// about the alpha a kernel leaves behind.
int worstChannel(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::abs(static_cast<int>(channel(a, 8 * i)) -
                                         static_cast<int>(channel(b, 8 * i))));
    return worst;
}

// The SIMD width is a setting outside the fixture and outlasts a test, so the destructor turns the
// wide form back on for whichever test runs next.
struct SimdLevels : ::testing::Test {
    ~SimdLevels() override { mt::desktop::setWideSimd(true); }
    // The narrow form, then the wide one where the processor has it.
    template <typename F>
    void forEachWidth(F f) {
        for (bool wide : {false, true}) {
            mt::desktop::setWideSimd(wide);
            // Asking for the wide form is only a request: where wideSimd() stays false, going on
            // would test the narrow form twice under the wrong label.
            if (wide && !mt::desktop::wideSimd()) continue;
            SCOPED_TRACE(wide ? "AVX2" : "SSE2");
            // A failed ASSERT inside f returns from f alone, so the other width is still tried.
            f();
        }
    }
};

}  // namespace

TEST_F(SimdLevels, RowKernelsBlendLikeStraightAlphaOver) {
    // The fixed seed makes a failure repeatable. The generator runs on from one width to the next,
    // so the widths see different pixels and are held to the reference, not to each other.
    std::mt19937 rng(7);
    const Rgba mods[] = {{}, {255, 255, 255, 128}, {200, 90, 30, 255}, {10, 250, 120, 3}};
    forEachWidth([&] {
        // The lengths sit around multiples of 4 and 8, the pixels that fit a 128-bit and a 256-bit
        // register, so whole vectors and leftovers both occur: 33 is four wide steps and one pixel
        // over.
        for (const Rgba& m : mods)
            for (int n : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 33}) {
                std::vector<uint32_t> src(static_cast<size_t>(n)), dst(src.size());
                for (size_t i = 0; i < src.size(); ++i) {
                    src[i] = rng();
                    // Whole runs of clear and of opaque pixels take the kernels' short cuts.
                    if (i % 9 < 3) src[i] &= 0x00FFFFFFu;
                    // In each nine pixels, 0 to 2 are clear, 3 to 6 keep a random alpha and 7 and
                    // 8 are opaque. Nine shares no factor with 4 or 8, so the pattern shifts from
                    // one vector to the next.
                    if (i % 9 > 6) src[i] |= 0xFF000000u;
                    dst[i] = rng() | 0xFF000000u;
                }
                // The kernels write in place, while dst must stay as it was for the reference and
                // for the fills below.
                std::vector<uint32_t> got = dst;
                blend::over(got.data(), src.data(), n, m);
                for (size_t i = 0; i < src.size(); ++i)
                    ASSERT_LE(worstChannel(got[i], overReference(dst[i], src[i], m)), 1)
                        << "n " << n << " pixel " << i << " mod alpha " << int(m.a);
                for (uint8_t a : {0, 77, 255}) {
                    const Rgba c{30, 140, 250, a};
                    got = dst;
                    blend::fill(got.data(), n, c);
                    // The same colour as c in pixel order: 30, 140, 250 are 0x1E, 0x8C, 0xFA. A
                    // fill must equal blending a row of this one pixel with no modulation.
                    const uint32_t s = (uint32_t{a} << 24) | 0x1E8CFAu;
                    for (size_t i = 0; i < src.size(); ++i)
                        ASSERT_LE(worstChannel(got[i], overReference(dst[i], s, Rgba{})), 1)
                            << "fill alpha " << int(a) << " n " << n << " pixel " << i;
                }
            }
    });
}

// The expected frame uses the same blend kernels and quad raster, so the match must be exact. What
// is tested is the order, clipping and splitting of the work; the blend's accuracy is the test
// above.
TEST_F(SimdLevels, FrameDrawnInBandsMatchesTheRequestsDrawnInOrder) {
    // Requests reaching past every edge, an opaque copy hiding part of what came before, a
    // turned quad, a fade; on a surface with a pitch wider than its rows.
    constexpr int W = 150, H = 77, Pitch = 160;
    std::mt19937 rng(3);
    std::vector<uint32_t> picture(40 * 30);
    for (uint32_t& px : picture) px = rng() | (rng() % 3 == 0 ? 0xFF000000u : 0);
    std::vector<uint32_t> solid(picture.size());
    for (size_t i = 0; i < solid.size(); ++i) solid[i] = picture[i] | 0xFF000000u;
    const PictureView pic{picture.data(), 40, 30, 40}, opaque{solid.data(), 40, 30, 40};
    QuadMap turned;  // the picture turned by 30 degrees and doubled
    // The map leads from surface to picture, so halving its steps makes the picture twice as
    // large.
    const double c = std::cos(0.52) / 2, s = std::sin(0.52) / 2;
    // The offsets send surface point (60, 20) to the picture's corner (0, 0): c * 60 + s * 20 + s0
    // = 0, and likewise for t.
    turned.sx = c, turned.sy = s, turned.s0 = -c * 60 - s * 20;
    turned.tx = -s, turned.ty = c, turned.t0 = s * 60 - c * 20;
    turned.right = 40, turned.bottom = 30;

    struct Request {
        int kind;  // 0 copy, 1 opaque copy, 2 turn, 3 fill
        PixelRect dst;
        int sx, sy;
        Rgba mod;
    };
    // The small copy at (25, 15) lies wholly under the opaque one that follows, which spans 20..60
    // by 10..40. The opaque copy at (60, 40) starts at picture pixel (5, 3), so only 35 x 27 of
    // its 40 x 30 has picture behind it.
    const Request requests[] = {
        {3, {0, 0, W, H}, 0, 0, {20, 40, 60, 255}},
        {0, {-10, -5, 40, 30}, 0, 0, {}},
        {0, {130, 60, 40, 30}, 0, 0, {255, 128, 0, 200}},
        {2, {0, 0, W, H}, 0, 0, {}},
        {0, {25, 15, 10, 10}, 3, 3, {}},
        {1, {20, 10, 40, 30}, 0, 0, {}},
        {3, {0, 50, W, 20}, 0, 0, {90, 90, 90, 255}},
        {1, {60, 40, 40, 30}, 5, 3, {100, 255, 255, 255}},
        {0, {70, 30, 40, 30}, 0, 0, {255, 255, 255, 90}},
        {3, {0, 0, W, H}, 0, 0, {0, 0, 0, 100}},
    };

    forEachWidth([&] {
        for (unsigned threads : {0u, 3u}) {
            SCOPED_TRACE(std::to_string(threads) + " helper threads");
            std::vector<uint32_t> got(static_cast<size_t>(Pitch) * H, 0xFF000000u);
            std::vector<uint32_t> want = got;
            mt::desktop::RowPool pool(threads);
            Compositor comp(pool);
            // The compositor draws through this pointer and the views point into the picture
            // vectors, so none of them may be resized or freed before run().
            comp.begin({got.data(), W, H, Pitch});
            for (const Request& r : requests) {
                if (r.kind == 0) comp.copy(pic, r.sx, r.sy, r.dst, r.mod, false);
                if (r.kind == 1) comp.copy(opaque, r.sx, r.sy, r.dst, r.mod, true);
                if (r.kind == 2) comp.turn(pic, turned, r.dst, r.mod);
                if (r.kind == 3) comp.fill(r.dst, r.mod);
            }
            comp.run();

            // The same, one request at a time, each over all of its rows.
            for (const Request& r : requests) {
                const PictureView& src = r.kind == 1 ? opaque : pic;
                // Starts all zero, so pixels the turned quad misses have alpha 0 and leave the
                // surface as it was.
                std::vector<uint32_t> turnedRows(static_cast<size_t>(W) * H);
                if (r.kind == 2)
                    mt::desktop::rasterQuad(pic, turned, 0, 0, W, H, turnedRows.data(), W);
                // For the copy at (-10, -5) this gives rows 0 to 24 and columns 0 to 29, read from
                // picture pixel (10, 5) onwards.
                for (int y = std::max(0, r.dst.y); y < std::min(H, r.dst.y + r.dst.h); ++y) {
                    uint32_t* row = want.data() + static_cast<size_t>(y) * Pitch;
                    const int x0 = std::max(0, r.dst.x);
                    int x1 = std::min(W, r.dst.x + r.dst.w);
                    if (r.kind < 2) x1 = std::min(x1, r.dst.x + src.w - r.sx);
                    const int sy = r.sy + y - r.dst.y;
                    // Copies skip rows outside the picture; fills and turns have no source row, so
                    // that check is not for them.
                    if (x1 <= x0 || (r.kind < 2 && (sy < 0 || sy >= src.h))) continue;
                    if (r.kind == 2)
                        blend::over(row, turnedRows.data() + static_cast<size_t>(y) * W, W, r.mod);
                    else if (r.kind == 3)
                        blend::fill(row + x0, x1 - x0, r.mod);
                    else
                        blend::over(
                            row + x0,
                            src.px + static_cast<size_t>(sy) * src.pitch + r.sx + x0 - r.dst.x,
                            x1 - x0, r.mod);
                }
            }
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const size_t i = static_cast<size_t>(y) * Pitch + static_cast<size_t>(x);
                    // Only colour is compared, as the surface's alpha may differ between the two
                    // ways.
                    ASSERT_EQ(got[i] | 0xFF000000u, want[i] | 0xFF000000u)
                        << "pixel " << x << "," << y;
                }
            // Past the rows' end, the surface is not touched.
            for (int y = 0; y < H; ++y)
                ASSERT_EQ(got[static_cast<size_t>(y) * Pitch + W], 0xFF000000u) << "row " << y;
        }
    });
}

TEST_F(SimdLevels, TurningGivesTheSamePixelsAtBothWidths) {
    // Without the wide form both runs below would use the narrow one and agree whatever it drew.
    if (!mt::desktop::wideSimd()) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 rng(11);
    std::vector<uint32_t> picture(61 * 47);
    for (uint32_t& px : picture) px = rng();
    const PictureView pic{picture.data(), 61, 47, 61};
    struct Case {
        const char* name;
        double angle, scale;
        bool mirrored, hard;
    };
    // The scale is picture pixels per region pixel, so 1.7 shrinks and 0.45 grows. At 0.003
    // radians a row drifts by only 0.3 of a pixel over 100 columns.
    const Case cases[] = {
        {"turned and shrunk", 0.4, 1.7, false, false},
        {"turned and grown", -2.2, 0.45, false, false},
        {"mirrored, grown", 0, 0.6, true, true},
        {"nearly level", 0.003, 1.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadMap m;
        const double k = c.scale, cs = std::cos(c.angle) * k, sn = std::sin(c.angle) * k;
        // The picture's middle at the region's.
        m.sx = c.mirrored ? -cs : cs, m.sy = sn, m.s0 = 30 - m.sx * 43 - m.sy * 48;
        // The region starts at (-7, 3) and is 100 x 90, so its middle is (43, 48), which maps to
        // picture pixel (30, 23).
        m.tx = -sn, m.ty = cs, m.t0 = 23 - m.tx * 43 - m.ty * 48;
        // The source rectangle stops short of the 61 x 47 picture on all four sides, so its bounds
        // differ from the picture's own.
        m.left = 3, m.top = 2, m.right = 58, m.bottom = 45;
        m.hardEdges = c.hard;
        std::vector<uint32_t> narrow(100 * 90), wide(narrow.size());
        // Two ints for each of the 90 rows.
        std::vector<int> spansN(180), spansW(180);
        mt::desktop::setWideSimd(false);
        mt::desktop::rasterQuad(pic, m, -7, 3, 100, 90, narrow.data(), 100, spansN.data());
        mt::desktop::setWideSimd(true);
        mt::desktop::rasterQuad(pic, m, -7, 3, 100, 90, wide.data(), 100, spansW.data());
        EXPECT_EQ(spansN, spansW);
        size_t drawn = 0;
        for (size_t i = 0; i < narrow.size(); ++i) {
            ASSERT_EQ(narrow[i], wide[i]) << "pixel " << i % 100 << "," << i / 100;
            drawn += narrow[i] != 0;
        }
        // Two blank results would also match, so some of the 9000 pixels must have been drawn.
        EXPECT_GT(drawn, 500u);  // the quad is on the region
    }
}
