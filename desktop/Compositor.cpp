/*
 * Blends lists of rectangles and turned quads into a 32-bit pixel surface, splitting the work by
 * bands of rows. The queueing calls only record parts: each goes through add(), which clips it to
 * the target given to begin(), so begin() has to come first. run() then has every band replay the
 * whole list in order through drawBand(), which skips hidden parts and hands rows to the blend
 * kernels. Bands share no target rows, and each worker slot has its own scratch buffers, so
 * drawing takes no locks. The scalar, SSE2 and AVX2 kernels use the same rounding, so a pixel's
 * result does not depend on which one handled it.
 */
#include "desktop/Compositor.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "desktop/RowPool.h"
#include "desktop/Simd.h"

// Compiles just the marked functions for AVX2, so the rest still runs on processors without it.
// Marked functions may therefore be called only after wideSimd() has said yes.
#define MT_AVX2 __attribute__((target("avx2")))

namespace mt::desktop {

namespace {

constexpr int kBandRows = 16;
// A part is looked for under this many later opaque copies at most.
constexpr int kCoverChecks = 8;

// Scaling by 255 gives back the same value under div255, so the kernels can skip the modulation
// for white without changing a pixel.
bool white(Rgba m) {
    return m.r == 255 && m.g == 255 && m.b == 255 && m.a == 255;
}

// x / 255, rounded, for x <= 255 * 255.
inline uint32_t div255(uint32_t x) {
    // For the largest input, 65025, the sum is 65153, plus 254 makes 65407, and the shift gives
    // 255. No step passes 65535, which is what lets the vector forms work in 16-bit lanes.
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline uint32_t overPixel(uint32_t d, uint32_t s, Rgba mod) {
    uint32_t a = s >> 24, r = (s >> 16) & 0xFF, g = (s >> 8) & 0xFF, b = s & 0xFF;
    if (!white(mod)) {
        a = div255(a * mod.a);
        r = div255(r * mod.r);
        g = div255(g * mod.g);
        b = div255(b * mod.b);
    }
    // The two weights add up to 255, so each weighted sum stays within the 255 * 255 that div255
    // accepts. Red 255 at alpha 128 over black gives 32640, which becomes 128.
    const uint32_t ia = 255 - a;
    r = div255(r * a + ((d >> 16) & 0xFF) * ia);
    g = div255(g * a + ((d >> 8) & 0xFF) * ia);
    b = div255(b * a + (d & 0xFF) * ia);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// --- SSE2: four pixels at a time, two per register in 16-bit lanes ----------------------------

inline __m128i div255x(__m128i x) {
    x = _mm_add_epi16(x, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

inline __m128i over2(__m128i s, __m128i d, __m128i mod, bool modulate) {
    if (modulate) s = div255x(_mm_mullo_epi16(s, mod));
    // Copies lane 3 of each pixel, its alpha, over all four of that pixel's lanes. This comes
    // after the modulation so that the weight already includes mod's alpha. The result's own alpha
    // lane is meaningless; callers overwrite it with amask.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    return div255x(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, ia)));
}

void overSse2(uint32_t* dst, const uint32_t* src, int n, Rgba mod) {
    const bool modulate = !white(mod);
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // The arguments run from the highest lane down, so blue lands in lane 0, matching the byte
    // order of a pixel in memory.
    const __m128i m = _mm_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i sa = _mm_and_si128(s, amask);
        // Four fully transparent pixels leave dst untouched. A mixed group takes the blend below,
        // where alpha 0 gives d the full weight of 255 and so keeps it.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
        __m128i* out = reinterpret_cast<__m128i*>(dst + i);
        // Valid only without modulation, since mod could lower the alpha of an opaque source or
        // tint its colour.
        if (!modulate && _mm_movemask_epi8(_mm_cmpeq_epi32(sa, amask)) == 0xFFFF) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        const __m128i lo =
            over2(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), m, modulate);
        const __m128i hi =
            over2(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), m, modulate);
        _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(lo, hi), amask));
    }
    for (; i < n; ++i)
        if (src[i] >> 24) dst[i] = overPixel(dst[i], src[i], mod);
}

void fillSse2(uint32_t* dst, int n, Rgba c) {
    const uint32_t solid = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    if (c.a == 255) {
        std::fill(dst, dst + n, solid);
        return;
    }
    const short a = c.a;
    // The colour's share is the same for every pixel, so it is multiplied once. Products above
    // 32767 turn negative as a short but keep their bits: 255 * 200 = 51000 is stored as -14536,
    // and the lane arithmetic reads it as 51000 again.
    const __m128i ca = _mm_set_epi16(0, static_cast<short>(c.r * a), static_cast<short>(c.g * a),
                                     static_cast<short>(c.b * a), 0, static_cast<short>(c.r * a),
                                     static_cast<short>(c.g * a), static_cast<short>(c.b * a));
    const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - a));
    const __m128i zero = _mm_setzero_si128();
    const __m128i amask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        const __m128i d = _mm_loadu_si128(p);
        const __m128i lo =
            div255x(_mm_add_epi16(ca, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), ia)));
        const __m128i hi =
            div255x(_mm_add_epi16(ca, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ia)));
        _mm_storeu_si128(p, _mm_or_si128(_mm_packus_epi16(lo, hi), amask));
    }
    // The last one to three pixels use the colour as a straight-alpha source pixel; the default
    // Rgba is white, so it is not scaled a second time.
    const uint32_t s = (uint32_t{c.a} << 24) | (solid & 0xFFFFFFu);
    for (; i < n; ++i) dst[i] = overPixel(dst[i], s, Rgba{});
}

// --- AVX2: eight pixels at a time ----------------------------------------------------------------

MT_AVX2 inline __m256i div255y(__m256i x) {
    x = _mm256_add_epi16(x, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

MT_AVX2 inline __m256i over4(__m256i s, __m256i d, __m256i mod, bool modulate) {
    if (modulate) s = div255y(_mm256_mullo_epi16(s, mod));
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m256i ia = _mm256_sub_epi16(_mm256_set1_epi16(255), a);
    return div255y(_mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, ia)));
}

MT_AVX2 void overAvx2(uint32_t* dst, const uint32_t* src, int n, Rgba mod) {
    const bool modulate = !white(mod);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i m = _mm256_set_epi16(mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b,
                                       mod.a, mod.r, mod.g, mod.b, mod.a, mod.r, mod.g, mod.b);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i sa = _mm256_and_si256(s, amask);
        // The mask has one bit for each of the 32 bytes, so all set reads as -1 in an int.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) continue;
        __m256i* out = reinterpret_cast<__m256i*>(dst + i);
        if (!modulate && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, amask)) == -1) {
            _mm256_storeu_si256(out, s);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        // Unpacking works inside each 128-bit half: lo gets pixels 0, 1, 4, 5 and hi gets 2, 3, 6,
        // 7. The pack below works by halves too, which puts them back in order.
        const __m256i lo =
            over4(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), m, modulate);
        const __m256i hi =
            over4(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), m, modulate);
        _mm256_storeu_si256(out, _mm256_or_si256(_mm256_packus_epi16(lo, hi), amask));
    }
    // With n = 15, eight pixels are done above, four in the SSE2 loop and three one by one.
    if (i < n) overSse2(dst + i, src + i, n - i, mod);
}

MT_AVX2 void fillAvx2(uint32_t* dst, int n, Rgba c) {
    if (c.a == 255) {
        fillSse2(dst, n, c);
        return;
    }
    const short a = c.a, r = static_cast<short>(c.r * a), g = static_cast<short>(c.g * a),
                b = static_cast<short>(c.b * a);
    const __m256i ca = _mm256_set_epi16(0, r, g, b, 0, r, g, b, 0, r, g, b, 0, r, g, b);
    const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - a));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i amask = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(p);
        const __m256i lo =
            div255y(_mm256_add_epi16(ca, _mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ia)));
        const __m256i hi =
            div255y(_mm256_add_epi16(ca, _mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), ia)));
        _mm256_storeu_si256(p, _mm256_or_si256(_mm256_packus_epi16(lo, hi), amask));
    }
    if (i < n) fillSse2(dst + i, n - i, c);
}

bool covers(const PixelRect& outer, int x, int y, int w, int h) {
    return outer.x <= x && outer.y <= y && outer.x + outer.w >= x + w && outer.y + outer.h >= y + h;
}

}  // namespace

namespace blend {
// An empty run is normal here: a turned quad may touch no pixel of a row. Neither pointer needs
// any alignment beyond that of a pixel, as the kernels use unaligned loads and stores.
void over(uint32_t* dst, const uint32_t* src, int n, Rgba mod) {
    if (n <= 0) return;
    if (wideSimd())
        overAvx2(dst, src, n, mod);
    else
        overSse2(dst, src, n, mod);
}
void fill(uint32_t* dst, int n, Rgba c) {
    if (n <= 0) return;
    if (wideSimd())
        fillAvx2(dst, n, c);
    else
        fillSse2(dst, n, c);
}
}  // namespace blend

// One buffer pair per slot, sized once, so slot numbers passed to drawBand() must stay below the
// slots() seen here.
Compositor::Compositor(RowPool& pool) : pool_(pool) {
    scratch_.resize(static_cast<size_t>(pool_.slots()));
    spans_.resize(static_cast<size_t>(pool_.slots()));
}

void Compositor::begin(const Target& t) {
    t_ = t;
    ops_.clear();
}

// Cuts the part to the target and moves the source start by the same amount: x = -10, w = 50, sx =
// 0 becomes x = 0, w = 40, sx = 10. Parts left empty or with alpha 0 are dropped, so drawBand()
// can index rows without further checks on the sides.
void Compositor::add(Op op) {
    PixelRect& d = op.dst;
    const int x0 = std::max(d.x, 0), y0 = std::max(d.y, 0);
    const int x1 = std::min(d.x + d.w, t_.w), y1 = std::min(d.y + d.h, t_.h);
    if (x1 <= x0 || y1 <= y0 || op.mod.a == 0) return;
    op.sx += x0 - d.x;
    op.sy += y0 - d.y;
    d = {x0, y0, x1 - x0, y1 - y0};
    ops_.push_back(op);
}

void Compositor::copy(const PictureView& src, int sx, int sy, PixelRect dst, Rgba mod,
                      bool opaque) {
    // Clipped to the source too, so that a rectangle reaching past it reads nothing outside.
    const int cx = std::max(0, -sx), cy = std::max(0, -sy);
    // A negative source start skips that many target pixels: sx = -3 with x = 5, w = 10 becomes sx
    // = 0, x = 8, w = 7. Pixels are read in run(), so src must still hold them then.
    dst.x += cx, dst.y += cy, dst.w -= cx, dst.h -= cy, sx += cx, sy += cy;
    dst.w = std::min(dst.w, src.w - sx);
    dst.h = std::min(dst.h, src.h - sy);
    if (!src.px || dst.w <= 0 || dst.h <= 0) return;
    Op op{};
    op.kind = Kind::Copy;
    // A tint does not stop a part from hiding what is below it, but a lowered alpha does.
    op.opaque = opaque && mod.a == 255;
    op.dst = dst;
    op.mod = mod;
    op.src = src;
    op.sx = sx;
    op.sy = sy;
    add(op);
}

void Compositor::turn(const PictureView& pic, const QuadMap& m, PixelRect dst, Rgba mod) {
    if (!pic.px) return;
    Op op{};
    op.kind = Kind::Turn;
    // A turned quad need not fill its bounding rectangle, so it never counts as cover.
    op.opaque = false;
    op.dst = dst;
    op.mod = mod;
    op.src = pic;
    op.map = m;
    add(op);
}

void Compositor::fill(PixelRect dst, Rgba c) {
    Op op{};
    op.kind = Kind::Fill;
    op.opaque = c.a == 255;
    op.dst = dst;
    op.mod = c;
    add(op);
}

void Compositor::run() {
    if (ops_.empty() || !t_.px) {
        ops_.clear();
        return;
    }
    // Rounded up: 100 rows make 7 bands, the last with 4 rows.
    const int bands = (t_.h + kBandRows - 1) / kBandRows;
    pool_.run(bands, [this](int band, int slot) {
        const int y0 = band * kBandRows;
        drawBand(y0, std::min(t_.h, y0 + kBandRows), slot);
    });
    // The bands read ops_ while they draw, so the list may be cleared only after the pool has
    // finished them all.
    ops_.clear();
}

void Compositor::drawBand(int y0, int y1, int slot) {
    const size_t n = ops_.size();
    // Opaque parts that cover the band from edge to edge: nothing under the last one shows.
    size_t first = 0;
    std::vector<size_t> opaque;
    for (size_t i = 0; i < n; ++i) {
        const Op& o = ops_[i];
        if (!o.opaque) continue;
        if (covers(o.dst, 0, y0, t_.w, y1 - y0)) {
            // Earlier covers are forgotten, but this part itself is kept in the list and drawn
            // first.
            first = i;
            opaque.clear();
        }
        opaque.push_back(i);
    }
    for (size_t i = first; i < n; ++i) {
        const Op& o = ops_[i];
        const int r0 = std::max(y0, o.dst.y), r1 = std::min(y1, o.dst.y + o.dst.h);
        if (r0 >= r1) continue;
        bool hidden = false;
        int checks = 0;
        // Goes from the newest cover back to the part itself. Only a single cover hiding the whole
        // of the part's rows in this band counts; one missed through the limit costs time, not
        // correctness, because it is still painted over later.
        for (auto j = opaque.rbegin(); j != opaque.rend() && *j > i && checks < kCoverChecks;
             ++j, ++checks)
            if (covers(ops_[*j].dst, o.dst.x, r0, o.dst.w, r1 - r0)) {
                hidden = true;
                break;
            }
        if (hidden) continue;
        uint32_t* row = t_.px + static_cast<size_t>(r0) * static_cast<size_t>(t_.pitch) +
                        static_cast<size_t>(o.dst.x);
        const size_t pitch = static_cast<size_t>(t_.pitch);
        switch (o.kind) {
            case Kind::Copy: {
                const size_t sp = static_cast<size_t>(o.src.pitch);
                // Skips the source rows that belong to earlier bands: with sy = 5, dst.y = 20 and
                // r0 = 32 it starts at source row 17.
                const uint32_t* src = o.src.px + static_cast<size_t>(o.sy + (r0 - o.dst.y)) * sp +
                                      static_cast<size_t>(o.sx);
                // A tinted opaque copy still has to go through the blend to get its colour.
                const bool plain = o.opaque && white(o.mod);
                for (int r = r0; r < r1; ++r, row += pitch, src += sp) {
                    if (plain)
                        std::memcpy(row, src, static_cast<size_t>(o.dst.w) * 4);
                    else
                        blend::over(row, src, o.dst.w, o.mod);
                }
                break;
            }
            case Kind::Turn: {
                const int rows = r1 - r0, w = o.dst.w;
                std::vector<uint32_t>& buf = scratch_[static_cast<size_t>(slot)];
                std::vector<int>& spans = spans_[static_cast<size_t>(slot)];
                // The buffer may hold pixels of an earlier part, so only the span reported for
                // each row is read from it. Spans count from o.dst.x.
                buf.resize(static_cast<size_t>(w) * static_cast<size_t>(rows));
                spans.resize(static_cast<size_t>(rows) * 2);
                rasterQuad(o.src, o.map, o.dst.x, r0, w, rows, buf.data(), w, spans.data());
                for (int r = 0; r < rows; ++r, row += pitch) {
                    const int from = spans[2 * r], to = spans[2 * r + 1];
                    blend::over(row + from,
                                buf.data() + static_cast<size_t>(r) * static_cast<size_t>(w) + from,
                                to - from, o.mod);
                }
                break;
            }
            case Kind::Fill:
                for (int r = r0; r < r1; ++r, row += pitch) blend::fill(row, o.dst.w, o.mod);
                break;
        }
    }
}

}  // namespace mt::desktop
