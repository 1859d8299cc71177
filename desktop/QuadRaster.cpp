#include "desktop/QuadRaster.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "desktop/Simd.h"

#define MT_AVX2 __attribute__((target("avx2")))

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

// Two texel pairs (p[0], p[1]) and (q[0], q[1]) side by side.
MT_AVX2 inline __m128i pairs(const uint32_t* p, const uint32_t* q) {
    const __m128d lo = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    return _mm_castpd_si128(_mm_loadh_pd(lo, reinterpret_cast<const double*>(q)));
}

// Texel pairs (left, right) of pixels 0 1 | 4 5 into lo and of 2 3 | 6 7 into hi, from the row
// `off` below the pixels' top-left texels.
MT_AVX2 inline void texelRows(const uint32_t* const* p, size_t off, __m256& lo, __m256& hi) {
    lo = _mm256_castsi256_ps(_mm256_inserti128_si256(
        _mm256_castsi128_si256(pairs(p[0] + off, p[1] + off)), pairs(p[4] + off, p[5] + off), 1));
    hi = _mm256_castsi256_ps(_mm256_inserti128_si256(
        _mm256_castsi128_si256(pairs(p[2] + off, p[3] + off)), pairs(p[6] + off, p[7] + off), 1));
}

// l * (256 - f) + r * f, over 256, in 16-bit lanes.
MT_AVX2 inline __m256i lerp16(__m256i l, __m256i r, __m256i f) {
    const __m256i g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(l, g), _mm256_mullo_epi16(r, f)),
                             8);
}

// The inner run of a row eight pixels at a time, with bilinear()'s sums, so its results; returns
// where it stopped, fs and ft moved on. Unpacked from bytes, the pixels sit in the order 0 1 | 4 5
// in one register and 2 3 | 6 7 in the other, each over four 16-bit channel lanes; the weights
// are kept in that order.
MT_AVX2 int bilinearRun(uint32_t* dst, int x, int end, int32_t& fsIo, int32_t& ftIo, int32_t dsx,
                        int32_t dtx, const uint32_t* px, size_t pitch) {
    // Kept in registers: dst's pixels could otherwise be taken for them.
    int32_t fs = fsIo, ft = ftIo;
    // The low 16 bits of each pixel's position; the top 8 of them are its weight. Stepped on
    // modulo 2^16 they stay exact.
    const __m256i orderA = _mm256_setr_epi16(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5);
    const __m256i orderB = _mm256_setr_epi16(2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i ds = _mm256_set1_epi16(static_cast<short>(dsx));
    const __m256i dt = _mm256_set1_epi16(static_cast<short>(dtx));
    const __m256i s0 = _mm256_set1_epi16(static_cast<short>(fs));
    const __m256i t0 = _mm256_set1_epi16(static_cast<short>(ft));
    __m256i sA = _mm256_add_epi16(s0, _mm256_mullo_epi16(orderA, ds));
    __m256i sB = _mm256_add_epi16(s0, _mm256_mullo_epi16(orderB, ds));
    __m256i tA = _mm256_add_epi16(t0, _mm256_mullo_epi16(orderA, dt));
    __m256i tB = _mm256_add_epi16(t0, _mm256_mullo_epi16(orderB, dt));
    const __m256i stepS = _mm256_set1_epi16(static_cast<short>(static_cast<uint32_t>(8 * dsx)));
    const __m256i stepT = _mm256_set1_epi16(static_cast<short>(static_cast<uint32_t>(8 * dtx)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i offS = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dsx));
    const __m256i offT = _mm256_mullo_epi32(lane, _mm256_set1_epi32(dtx));
    const __m256i rowStep = _mm256_set1_epi32(static_cast<int>(pitch));
    for (; x + 8 <= end; x += 8) {
        // Each pixel's top-left texel, as an offset into the picture.
        alignas(32) int32_t at[8];
        const __m256i sv = _mm256_add_epi32(_mm256_set1_epi32(fs), offS);
        const __m256i tv = _mm256_add_epi32(_mm256_set1_epi32(ft), offT);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(tv, 16), rowStep),
                                            _mm256_srai_epi32(sv, 16)));
        fs += 8 * dsx;
        ft += 8 * dtx;
        const uint32_t* p[8];
        for (int i = 0; i < 8; ++i) p[i] = px + at[i];
        __m256 a, b, c, d;
        texelRows(p, 0, a, b);
        texelRows(p, pitch, c, d);
        // Left and right texels of pixels 0 1 2 3 | 4 5 6 7.
        const __m256i tl = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        const __m256i tr = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
        const __m256i bl = _mm256_castps_si256(_mm256_shuffle_ps(c, d, 0x88));
        const __m256i br = _mm256_castps_si256(_mm256_shuffle_ps(c, d, 0xDD));
        const __m256i fxA = _mm256_srli_epi16(sA, 8), fxB = _mm256_srli_epi16(sB, 8);
        const __m256i fyA = _mm256_srli_epi16(tA, 8), fyB = _mm256_srli_epi16(tB, 8);
        const __m256i vA = lerp16(
            lerp16(_mm256_unpacklo_epi8(tl, zero), _mm256_unpacklo_epi8(tr, zero), fxA),
            lerp16(_mm256_unpacklo_epi8(bl, zero), _mm256_unpacklo_epi8(br, zero), fxA), fyA);
        const __m256i vB = lerp16(
            lerp16(_mm256_unpackhi_epi8(tl, zero), _mm256_unpackhi_epi8(tr, zero), fxB),
            lerp16(_mm256_unpackhi_epi8(bl, zero), _mm256_unpackhi_epi8(br, zero), fxB), fyB);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_packus_epi16(vA, vB));
        sA = _mm256_add_epi16(sA, stepS);
        sB = _mm256_add_epi16(sB, stepS);
        tA = _mm256_add_epi16(tA, stepT);
        tB = _mm256_add_epi16(tB, stepT);
    }
    fsIo = fs;
    ftIo = ft;
    return x;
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
    const bool wide = wideSimd();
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
        int x = a;
        if (wide) x = bilinearRun(dst, x, b, fs, ft, dsx, dtx, pic.px, pitch);
        for (; x < b; ++x, fs += dsx, ft += dtx) {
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
