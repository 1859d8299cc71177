#include "desktop/QuadRaster.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mt::desktop {

namespace {

// a * (256 - f) + b * f, over 256, on all four channels at once (two per 32-bit lane pair).
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    uint32_t rb = (((a & 0xFF00FFu) * g + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    uint32_t ag = ((((a >> 8) & 0xFF00FFu) * g + ((b >> 8) & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
    return rb | (ag << 8);
}

// Bilinear blend of the texel pairs (c00, c10) at p and (c01, c11) at p + pitch, weights out of
// 256; the four channels in 16-bit lanes.
inline uint32_t bilinear(const uint32_t* p, size_t pitch, uint32_t fx, uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bot =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + pitch)), zero);
    const __m128i wx = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(256 - fx)),
                                          _mm_set1_epi16(static_cast<short>(fx)));
    __m128i t = _mm_mullo_epi16(top, wx);  // left texel in the low half, right in the high
    __m128i b = _mm_mullo_epi16(bot, wx);
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_unpackhi_epi64(t, t)), 8);
    b = _mm_srli_epi16(_mm_add_epi16(b, _mm_unpackhi_epi64(b, b)), 8);
    const __m128i v =
        _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<short>(256 - fy))),
                      _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<short>(fy))));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_srli_epi16(v, 8), zero)));
}

// Narrows [from, to) to the columns where lo <= a + b * x < hi (with a pixel of slack), within
// [xs, xe).
void span(double a, double b, double lo, double hi, int xs, int xe, int& from, int& to) {
    if (std::fabs(b) < 1e-12) {
        if (a < lo || a >= hi) from = to = xs;
        return;
    }
    double x0 = (lo - a) / b, x1 = (hi - a) / b;
    if (x0 > x1) std::swap(x0, x1);
    // Clamped before the cast: a nearly level edge puts the crossings far away.
    x0 = std::clamp(std::floor(x0) - 1, xs - 1.0, xe + 1.0);
    x1 = std::clamp(std::ceil(x1) + 1, xs - 1.0, xe + 1.0);
    from = std::clamp(std::max(from, static_cast<int>(x0)), xs, xe);
    to = std::clamp(std::min(to, static_cast<int>(x1)), from, xe);
}

constexpr double kOne = 65536.0;

}  // namespace

void rasterQuad(const PictureView& pic, const QuadMap& m, int x0, int y0, int w, int h,
                uint32_t* out, int outPitch, int* spans) {
    if (spans)
        for (int row = 0; row < h; ++row) spans[2 * row] = spans[2 * row + 1] = 0;
    const int left = std::max(0, m.left), top = std::max(0, m.top);
    const int right = std::min(pic.w, m.right), bottom = std::min(pic.h, m.bottom);
    const size_t pitch = static_cast<size_t>(pic.pitch);
    if (right <= left || bottom <= top) {
        for (int row = 0; row < h; ++row)
            std::memset(out + static_cast<size_t>(row) * static_cast<size_t>(outPitch), 0,
                        static_cast<size_t>(w) * 4);
        return;
    }
    const int32_t dsx = static_cast<int32_t>(std::lround(m.sx * kOne));
    const int32_t dtx = static_cast<int32_t>(std::lround(m.tx * kOne));
    // Picture pixels per window pixel across each pair of edges: turned edges fade over one
    // window pixel, whatever the scale.
    const double gs = std::max(1e-6, std::hypot(m.sx, m.sy));
    const double gt = std::max(1e-6, std::hypot(m.tx, m.ty));
    const double padS = m.hardEdges ? 0.0 : 0.5 * gs, padT = m.hardEdges ? 0.0 : 0.5 * gt;
    // Sample positions count from texel centres and are clamped into the rectangle.
    const int32_t half = 1 << 15;
    const int32_t sLo = (left << 16) + half, sHi = ((right - 1) << 16) + half;
    const int32_t tLo = (top << 16) + half, tHi = ((bottom - 1) << 16) + half;
    auto sample = [&](int32_t s, int32_t t) {
        const int32_t fs = std::clamp(s, sLo, sHi) - half, ft = std::clamp(t, tLo, tHi) - half;
        const int ix = fs >> 16, iy = ft >> 16;
        const uint32_t fx = static_cast<uint32_t>(fs >> 8) & 0xFFu;
        const uint32_t fy = static_cast<uint32_t>(ft >> 8) & 0xFFu;
        const uint32_t* p = pic.px + static_cast<size_t>(iy) * pitch + static_cast<size_t>(ix);
        // At the last column or row the second texel is the same one (weight 0 would still read
        // past the end).
        const size_t dx = ix + 1 < right ? 1 : 0, dy = iy + 1 < bottom ? pitch : 0;
        return lerp(lerp(p[0], p[dx], fx), lerp(p[dy], p[dy + dx], fx), fy);
    };
    auto doRow = [&](int row, int xs, int xe) {
        uint32_t* dst = out + static_cast<size_t>(row) * static_cast<size_t>(outPitch);
        // The picture position at the centre of this row's first pixel.
        const double cy = y0 + row + 0.5, cx = x0 + 0.5;
        const double sRow = m.s0 + m.sx * cx + m.sy * cy;
        const double tRow = m.t0 + m.tx * cx + m.ty * cy;
        int from = xs, to = xe;
        span(sRow, m.sx, left - padS, right + padS, xs, xe, from, to);
        span(tRow, m.tx, top - padT, bottom + padT, xs, xe, from, to);
        std::memset(dst + xs, 0, static_cast<size_t>(from - xs) * 4);
        std::memset(dst + to, 0, static_cast<size_t>(xe - to) * 4);
        if (from >= to) return;
        if (spans) {
            int* sp = spans + 2 * row;
            if (sp[0] == sp[1]) sp[0] = from;
            sp[0] = std::min(sp[0], from);
            sp[1] = std::max(sp[1], to);
        }
        auto sAt = [&](int x) { return sRow + m.sx * x; };
        auto tAt = [&](int x) { return tRow + m.tx * x; };
        // Inside by at least half a window pixel and with both texel pairs in the picture: the
        // fast path. A row meets that region in one run, found from both ends of the span.
        // The margin covers the fixed-point steps' drift over a tile's width.
        constexpr double kMargin = 1.0 / 256;
        const double inS = std::max(0.5, padS) + kMargin, inT = std::max(0.5, padT) + kMargin;
        auto inner = [&](int x) {
            const double s = sAt(x), t = tAt(x);
            return s >= left + inS && s <= right - inS && t >= top + inT && t <= bottom - inT &&
                   s - 0.5 + kMargin < right - 1 && t - 0.5 + kMargin < bottom - 1;
        };
        int a = from, b = to;
        while (a < b && !inner(a)) ++a;
        while (b > a && !inner(b - 1)) --b;
        auto edge = [&](int x) {
            const double s = sAt(x), t = tAt(x);
            double cover;
            if (m.hardEdges) {
                cover = s >= left && s < right && t >= top && t < bottom ? 1.0 : 0.0;
            } else {
                auto part = [](double d, double g) { return std::clamp(d / g + 0.5, 0.0, 1.0); };
                cover = part(s - left, gs) * part(right - s, gs) * part(t - top, gt) *
                        part(bottom - t, gt);
            }
            if (cover <= 0) {
                dst[x] = 0;
                return;
            }
            uint32_t c = sample(static_cast<int32_t>(std::lround(s * kOne)),
                                static_cast<int32_t>(std::lround(t * kOne)));
            if (cover < 1) {
                uint32_t alpha = static_cast<uint32_t>(std::lround((c >> 24) * cover));
                c = (c & 0x00FFFFFFu) | (alpha << 24);
            }
            dst[x] = c;
        };
        for (int x = from; x < a; ++x) edge(x);
        int32_t fs = static_cast<int32_t>(std::lround(sAt(a) * kOne)) - half;
        int32_t ft = static_cast<int32_t>(std::lround(tAt(a) * kOne)) - half;
        for (int x = a; x < b; ++x, fs += dsx, ft += dtx) {
            const uint32_t* p =
                pic.px + static_cast<size_t>(ft >> 16) * pitch + static_cast<size_t>(fs >> 16);
            dst[x] = bilinear(p, pitch, static_cast<uint32_t>(fs >> 8) & 0xFFu,
                              static_cast<uint32_t>(ft >> 8) & 0xFFu);
        }
        for (int x = b; x < to; ++x) edge(x);
    };
    // In tiles, so that a turned picture is read a few rows at a time rather than across its
    // whole height for every row of the window.
    constexpr int kTileRows = 16, kTileCols = 128;
    for (int band = 0; band < h; band += kTileRows)
        for (int xs = 0; xs < w; xs += kTileCols)
            for (int row = band; row < std::min(h, band + kTileRows); ++row)
                doRow(row, xs, std::min(w, xs + kTileCols));
}

}  // namespace mt::desktop
