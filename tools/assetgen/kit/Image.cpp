/*
 * Draws anti-aliased shapes, text and pictures into an 8-bit RGBA buffer with straight (not
 * premultiplied) alpha, and encodes that buffer as PNG bytes. A shape method passes fillShape a
 * bounding box and a signed distance function, negative inside; fillShape turns the distance at a
 * pixel's centre into coverage and blend composites the paint there. Text takes another route to
 * the same blend: FreeType glyphs are gathered into one coverage mask, which dilate can grow into
 * an outline. Drawing takes effect at once, so a later call covers an earlier one. Shape
 * coordinates are in pixels with y growing downwards, and pixel (0, 0) has its centre at (0.5,
 * 0.5).
 */
#include "tools/assetgen/kit/Image.h"
#include "tools/assetgen/kit/Language.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace assetgen {

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
// Clamps before converting, because a float outside the range of uint8_t has no defined
// conversion. Rounding instead of truncating keeps repeated blends from drifting darker.
uint8_t toByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distance from p to a box centred at the origin with half sizes hx, hy and corner radius r.
float sdRoundBox(float px, float py, float hx, float hy, float r) {
    // A radius larger than the half size would turn the corner arcs inside out, so it is capped;
    // the box then becomes a pill or a circle. Zero gives square corners.
    r = std::min({r, hx, hy});
    // Folds the point into one quadrant and measures it from the centre of the corner arc. With hx
    // = hy = 10 and r = 2, the point (13, 0) gives qx = 5 and qy = -8, so outside is 5, inside is
    // 0 and the result is 3.
    float qx = std::fabs(px) - hx + r, qy = std::fabs(py) - hy + r;
    float outside = length(std::max(qx, 0.0f), std::max(qy, 0.0f));
    float inside = std::min(std::max(qx, qy), 0.0f);
    return outside + inside - r;
}

float sdEllipse(float px, float py, float rx, float ry) {
    // Cheap approximation (exact on the axes), good enough for anti-aliasing an edge.
    float k0 = length(px / rx, py / ry);
    float k1 = length(px / (rx * rx), py / (ry * ry));
    // k1 is zero at the centre, where the formula below would divide by zero; the nearest edge
    // there is at the smaller radius.
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
}

float sdSegment(float px, float py, float ax, float ay, float bx, float by) {
    float pax = px - ax, pay = py - ay, bax = bx - ax, bay = by - ay;
    float len2 = bax * bax + bay * bay;
    // Projects the point onto the segment and clamps to its ends, which is what gives lines their
    // round caps. A zero-length segment has no direction, so h = 0 measures to the point a.
    float h = len2 > 0 ? clamp01((pax * bax + pay * bay) / len2) : 0.0f;
    return length(pax - bax * h, pay - bay * h);
}

// Even-odd signed distance to a closed polygon.
float sdPolygon(float px, float py, const std::vector<Point>& v) {
    float d = 1e30f;
    bool inside = false;
    // j trails i by one and starts at the last vertex, so the closing edge is included without the
    // caller repeating the first point.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        d = std::min(d, sdSegment(px, py, v[j].x, v[j].y, v[i].x, v[i].y));
        // Counts an edge when its ends lie on different sides of the horizontal line through py.
        // The mix of > on both ends counts a shared vertex once, and a horizontal edge never
        // passes, so the division below cannot be by zero.
        bool cross = (v[i].y > py) != (v[j].y > py);
        if (cross && px < (v[j].x - v[i].x) * (py - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside ? -d : d;
}

std::vector<Point> starPoints(float cx, float cy, float outer, float inner, int tips, float rot) {
    std::vector<Point> pts;
    const float pi = 3.14159265358979f;
    for (int i = 0; i < tips * 2; ++i) {
        // Subtracting 90 degrees puts the first tip straight up when rot is 0. Outer and inner
        // points alternate: 5 tips give 10 points, 36 degrees apart.
        float a = (rot - 90.0f) * pi / 180.0f + float(i) * pi / float(tips);
        float r = (i % 2 == 0) ? outer : inner;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// --- fonts ------------------------------------------------------------------------------------

const char* fontPath(FontFace face) {
    switch (face) {
        case FontFace::Sans:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        case FontFace::SansBold:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
        case FontFace::Serif:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
        case FontFace::SerifBold:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
        case FontFace::Mono:
            return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    }
    return "";
}

// FreeType faces are not thread safe, so every thread opens its own.
class Fonts {
  public:
    Fonts() {
        if (FT_Init_FreeType(&lib_)) throw std::runtime_error("freetype: cannot initialise");
    }
    ~Fonts() {
        // Faces belong to the library object, so they are released before it.
        for (auto& [k, f] : faces_) FT_Done_Face(f);
        FT_Done_FreeType(lib_);
    }
    // Opens a face on first use and caches it by typeface, not by size. The same FT_Face is
    // therefore shared by different sizes, and a later call with another size changes the one
    // already handed out. Fetch it again just before use instead of keeping it.
    FT_Face get(FontFace face, float size) {
        auto it = faces_.find(face);
        if (it == faces_.end()) {
            FT_Face f = nullptr;
            if (FT_New_Face(lib_, fontPath(face), 0, &f))
                throw std::runtime_error(std::string("freetype: cannot open font ") +
                                         fontPath(face) + " (install fonts-dejavu-core)");
            it = faces_.emplace(face, f).first;
        }
        // FreeType takes the size in 1/64 points, and at 72 dpi a point is one pixel, so size
        // means pixels per em: 12.5 becomes 800. The zero width means "same as the height".
        FT_Set_Char_Size(it->second, 0, FT_F26Dot6(std::lround(size * 64)), 72, 72);
        return it->second;
    }

  private:
    FT_Library lib_ = nullptr;
    std::map<FontFace, FT_Face> faces_;
};

Fonts& fonts() {
    // Built on a thread's first use and destroyed when that thread ends, so a face must not be
    // passed to another thread.
    thread_local Fonts f;
    return f;
}

std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c >> 3) == 30) {
            cp = c & 0x07;
            n = 4;
        } else {
            // A byte that cannot start a sequence becomes one replacement character, and decoding
            // resumes at the next byte.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // A sequence cut off by the end of the string yields a single replacement character and
        // ends the decoding, so the loop below never reads past the end.
        if (i + n > s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        // Each further byte adds six bits. For C3 A9 the lead byte leaves 3, and (3 << 6) | 0x29
        // is 233, which is U+00E9.
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// A string's coverage, rendered once: mask pixels with the pen origin at (originX, baseline).
struct TextMask {
    int w = 0, h = 0;
    int originX = 0, baseline = 0;  // where the pen started, in mask pixels
    float advance = 0;
    std::vector<float> cov;
};

// Works in two passes, since the mask's size depends on the ink of the whole string: the first
// renders the glyphs and tracks their bounds, the second adds them into a mask of that size. pad
// leaves empty pixels on each side, which dilate needs as room to grow.
TextMask renderMask(std::string_view utf8, const TextStyle& style, int pad) {
    FT_Face face = fonts().get(style.face, style.size);
    auto cps = decodeUtf8(utf8);
    struct Glyph {
        int x, y, w, h;
        std::vector<uint8_t> bits;
    };
    std::vector<Glyph> glyphs;
    // Kept in 1/64 pixel so that fractional advances add up without rounding; 640 is 10 pixels.
    long pen = 0;  // 26.6
    FT_UInt prev = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;  // y up from baseline
    bool any = false;
    for (char32_t cp : cps) {
        FT_UInt gi = FT_Get_Char_Index(face, cp);
        if (prev && gi && FT_HAS_KERNING(face)) {
            FT_Vector k;
            FT_Get_Kerning(face, prev, gi, FT_KERNING_DEFAULT, &k);
            pen += k.x;
        }
        // A glyph that fails to load is left out and adds no advance; prev stays at the last glyph
        // that did load.
        if (FT_Load_Glyph(face, gi, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) continue;
        FT_GlyphSlot g = face->glyph;
        Glyph gl;
        // Rounds the pen to a whole pixel for this bitmap alone: a pen of 100 (1.56 pixels) gives
        // 2. The pen itself keeps its fraction, so the error does not build up along the line.
        gl.x = int((pen + 32) >> 6) + g->bitmap_left;
        gl.y = g->bitmap_top;
        gl.w = int(g->bitmap.width);
        gl.h = int(g->bitmap.rows);
        gl.bits.resize(size_t(gl.w) * gl.h);
        // Copies the bitmap out because the next FT_Load_Glyph reuses the face's glyph slot. Rows
        // are copied one by one since FreeType's pitch can be wider than the glyph.
        for (int r = 0; r < gl.h; ++r)
            std::memcpy(gl.bits.data() + size_t(r) * gl.w, g->bitmap.buffer + r * g->bitmap.pitch,
                        size_t(gl.w));
        // A space has no bitmap: it moves the pen but must not stretch the ink bounds.
        if (gl.w > 0 && gl.h > 0) {
            if (!any) {
                minX = gl.x;
                maxX = gl.x + gl.w;
                minY = gl.y - gl.h;
                maxY = gl.y;
                any = true;
            } else {
                minX = std::min(minX, gl.x);
                maxX = std::max(maxX, gl.x + gl.w);
                minY = std::min(minY, gl.y - gl.h);
                maxY = std::max(maxY, gl.y);
            }
        }
        glyphs.push_back(std::move(gl));
        pen += g->advance.x;
        prev = gi;
    }
    TextMask m;
    m.advance = float(pen) / 64.0f;
    // Text without ink returns an empty mask that still carries its advance; text() tests w for
    // this, and measure() still gets a width.
    if (!any) return m;
    m.w = maxX - minX + 2 * pad;
    m.h = maxY - minY + 2 * pad;
    // Shifts the leftmost ink to column pad: with minX = -1 and pad = 2 the origin is column 3,
    // and ink at -1 lands in column 2. The baseline likewise puts the highest ink in row pad.
    m.originX = pad - minX;
    m.baseline = pad + maxY;
    m.cov.assign(size_t(m.w) * m.h, 0.0f);
    for (const auto& gl : glyphs) {
        for (int r = 0; r < gl.h; ++r) {
            int my = m.baseline - gl.y + r;
            for (int c = 0; c < gl.w; ++c) {
                int mx = m.originX + gl.x + c;
                float v = gl.bits[size_t(r) * gl.w + c] / 255.0f;
                float& d = m.cov[size_t(my) * m.w + mx];
                d = std::min(1.0f, d + v);  // overlapping glyphs add up
            }
        }
    }
    return m;
}

// Coverage grown by radius (max over a disc), for outlines.
std::vector<float> dilate(const TextMask& m, float radius) {
    std::vector<float> out(m.cov.size(), 0.0f);
    int r = int(std::ceil(radius));
    std::vector<std::array<float, 3>> disc;  // dx, dy, weight at the disc's edge
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // The weight falls from 1 to 0 across one pixel at the rim, which keeps the outline
            // smooth. For radius 2, an offset of 1 weighs 1 and an offset of 2 weighs 0.5.
            float w = clamp01(radius + 0.5f - length(float(dx), float(dy)));
            if (w > 0) disc.push_back({float(dx), float(dy), w});
        }
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float best = 0;
            for (const auto& d : disc) {
                int sx = x + int(d[0]), sy = y + int(d[1]);
                if (sx < 0 || sy < 0 || sx >= m.w || sy >= m.h) continue;
                best = std::max(best, m.cov[size_t(sy) * m.w + sx] * d[2]);
                // Coverage cannot exceed 1, so the rest of the disc could not change the result.
                if (best >= 1) break;
            }
            out[size_t(y) * m.w + x] = best;
        }
    return out;
}

float capHeight(const TextStyle& style) {
    FT_Face face = fonts().get(style.face, style.size);
    FT_UInt gi = FT_Get_Char_Index(face, 'H');
    // FT_Load_Glyph returns zero on success. The glyph is loaded without rendering, since its
    // metrics suffice; if there is no usable 'H', a fixed share of the size stands in.
    if (gi && !FT_Load_Glyph(face, gi, FT_LOAD_NO_HINTING)) {
        return float(face->glyph->metrics.horiBearingY) / 64.0f;
    }
    return style.size * 0.73f;
}

}  // namespace

// --- colours and paints -----------------------------------------------------------------------

Color mix(Color a, Color b, float t) {
    // Clamping t makes gradients hold their end colours beyond their end points.
    t = clamp01(t);
    auto m = [t](uint8_t x, uint8_t y) { return toByte(float(x) + (float(y) - float(x)) * t); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}
Color lighter(Color c, float amount) {
    // mix() blends alpha along with the colour, so the original alpha is put back afterwards.
    return withAlpha(mix(c, colors::white, amount), c.a);
}
Color darker(Color c, float amount) {
    return withAlpha(mix(c, colors::black, amount), c.a);
}

Paint Paint::linear(Point from, Color a, Point to, Color b) {
    Paint p;
    p.kind = Kind::Linear;
    p.c0 = a;
    p.c1 = b;
    p.p0 = from;
    p.p1 = to;
    return p;
}
Paint Paint::vertical(float top, Color a, float bottom, Color b) {
    // Both points share x = 0, so only y affects the gradient: from 0 to 150, y = 75 gives t =
    // 0.5.
    return linear({0, top}, a, {0, bottom}, b);
}
Paint Paint::radial(Point centre, float r, Color inner, Color outer) {
    Paint p;
    p.kind = Kind::Radial;
    p.c0 = inner;
    p.c1 = outer;
    p.p0 = centre;
    p.radius = r;
    return p;
}
// Takes canvas coordinates, not coordinates relative to the shape, so a gradient stays put when
// the shape painted with it moves.
Color Paint::at(float x, float y) const {
    switch (kind) {
        case Kind::Solid:
            return c0;
        case Kind::Linear: {
            float dx = p1.x - p0.x, dy = p1.y - p0.y;
            float l2 = dx * dx + dy * dy;
            // Projects the point onto the line from p0 to p1. When the two coincide, t is 0 and
            // the paint is c0, whereas a radial paint without a radius gives c1.
            float t = l2 > 0 ? ((x - p0.x) * dx + (y - p0.y) * dy) / l2 : 0.0f;
            return mix(c0, c1, t);
        }
        case Kind::Radial:
            return mix(c0, c1, radius > 0 ? length(x - p0.x, y - p0.y) / radius : 1.0f);
    }
    return c0;
}

// --- canvas -----------------------------------------------------------------------------------

Image::Image(int width, int height, Color fill) : width_(width), height_(height) {
    // Must come before the resize, where a negative size would turn into a huge unsigned one. The
    // upper limit keeps the buffer to at most 1 GiB (16384 * 16384 * 4 bytes).
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        throw std::invalid_argument("image size out of range: " + std::to_string(width) + "x" +
                                    std::to_string(height));
    px_.resize(size_t(width) * height * 4);
    clear(fill);
}

Color Image::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return colors::transparent;
    const uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Puts c over the pixel, with coverage scaling its alpha. Positions outside the image are ignored,
// so callers can let shapes hang over the edge.
void Image::blend(int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float sa = float(c.a) / 255.0f * clamp01(coverage);
    if (sa <= 0) return;
    uint8_t* p = &px_[(size_t(y) * width_ + x) * 4];
    float da = float(p[3]) / 255.0f;
    float oa = sa + da * (1 - sa);
    // Weighs both colours by their alpha, then divides by the resulting alpha to get back to
    // straight colour. White at coverage 0.5 over opaque black gives 128 with alpha 255; over a
    // transparent pixel it stays white with alpha 128. oa is at least sa, which is above zero
    // here.
    auto ch = [&](float s, float d) { return (s * sa + d * da * (1 - sa)) / oa; };
    p[0] = toByte(ch(c.r, p[0]));
    p[1] = toByte(ch(c.g, p[1]));
    p[2] = toByte(ch(c.b, p[2]));
    p[3] = toByte(oa * 255.0f);
}

void Image::clear(Color c) {
    if (px_.empty()) return;
    // With four equal channels the buffer is one repeated byte, so memset can fill it. Otherwise
    // the first row is written pixel by pixel and copied to the others.
    if (c.r == c.g && c.g == c.b && c.b == c.a) {
        std::memset(px_.data(), c.r, px_.size());
        return;
    }
    const size_t row = size_t(width_) * 4;
    for (size_t i = 0; i < row; i += 4) {
        px_[i] = c.r;
        px_[i + 1] = c.g;
        px_[i + 2] = c.b;
        px_[i + 3] = c.a;
    }
    for (int y = 1; y < height_; ++y) std::memcpy(&px_[size_t(y) * row], px_.data(), row);
}

void Image::fill(const Paint& paint) {
    // Blends, unlike clear(), so a translucent paint lets the existing picture show through.
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) blend(x, y, paint.at(x + 0.5f, y + 0.5f));
}

// cov returns a signed distance in pixels, not a coverage. The box must enclose the shape, as
// pixels further out are not tested; it is widened here by a pixel for the soft edge and clipped
// to the image.
template <class Coverage>
void Image::fillShape(float x0, float y0, float x1, float y1, const Paint& paint, Coverage&& cov) {
    int ix0 = std::max(0, int(std::floor(x0)) - 1), iy0 = std::max(0, int(std::floor(y0)) - 1);
    int ix1 = std::min(width_, int(std::ceil(x1)) + 1),
        iy1 = std::min(height_, int(std::ceil(y1)) + 1);
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            // The edge is spread over one pixel: distance 0 gives half coverage, -0.5 or less
            // gives full and 0.5 or more gives none.
            float c = clamp01(0.5f - cov(px, py));
            if (c > 0) blend(x, y, paint.at(px, py), c);
        }
}

// Edges on whole coordinates come out sharp: with x = 10, the centre of column 9 is 0.5 outside
// and gets nothing, while column 10 is 0.5 inside and is filled.
void Image::rect(float x, float y, float w, float h, const Paint& paint) {
    roundRect(x, y, w, h, 0, paint);
}

void Image::roundRect(float x, float y, float w, float h, float radius, const Paint& paint) {
    float cx = x + w / 2, cy = y + h / 2;
    fillShape(x, y, x + w, y + h, paint, [&](float px, float py) {
        return sdRoundBox(px - cx, py - cy, w / 2, h / 2, radius);
    });
}

void Image::circle(float cx, float cy, float r, const Paint& paint) {
    ellipse(cx, cy, r, r, paint);
}

void Image::ellipse(float cx, float cy, float rx, float ry, const Paint& paint) {
    fillShape(cx - rx, cy - ry, cx + rx, cy + ry, paint, [&](float px, float py) {
        // Equal radii use the exact circle distance instead of the ellipse approximation.
        return rx == ry ? length(px - cx, py - cy) - rx : sdEllipse(px - cx, py - cy, rx, ry);
    });
}

void Image::polygon(const std::vector<Point>& pts, const Paint& paint) {
    if (pts.size() < 3) return;
    float x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
    for (auto p : pts) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    fillShape(x0, y0, x1, y1, paint, [&](float px, float py) { return sdPolygon(px, py, pts); });
}

void Image::star(float cx, float cy, float outer, float inner, int tips, float rot,
                 const Paint& paint) {
    polygon(starPoints(cx, cy, outer, inner, tips, rot), paint);
}

void Image::strokeRect(float x, float y, float w, float h, float width, Color c) {
    strokeRoundRect(x, y, w, h, 0, width, c);
}

void Image::strokeRoundRect(float x, float y, float w, float h, float radius, float width,
                            Color c) {
    float cx = x + w / 2, cy = y + h / 2, hw = width / 2;
    // The stroke is centred on the outline, so the box grows by half the width on each side.
    fillShape(x - hw, y - hw, x + w + hw, y + h + hw, c, [&](float px, float py) {
        // Taking the absolute distance turns the outline into a band: a width of 4 paints 2 pixels
        // on either side of it.
        return std::fabs(sdRoundBox(px - cx, py - cy, w / 2, h / 2, radius)) - hw;
    });
}

void Image::strokeCircle(float cx, float cy, float r, float width, Color c) {
    strokeEllipse(cx, cy, r, r, width, c);
}

void Image::strokeEllipse(float cx, float cy, float rx, float ry, float width, Color c) {
    float hw = width / 2;
    fillShape(cx - rx - hw, cy - ry - hw, cx + rx + hw, cy + ry + hw, c, [&](float px, float py) {
        float d = rx == ry ? length(px - cx, py - cy) - rx : sdEllipse(px - cx, py - cy, rx, ry);
        return std::fabs(d) - hw;
    });
}

void Image::strokePolygon(const std::vector<Point>& pts, float width, Color c) {
    if (pts.size() < 2) return;
    auto closed = pts;
    // polyline() leaves its ends open, so the first point is repeated to draw the closing edge.
    closed.push_back(pts.front());
    polyline(closed, width, c);
}

void Image::strokeStar(float cx, float cy, float outer, float inner, int tips, float rot,
                       float width, Color c) {
    strokePolygon(starPoints(cx, cy, outer, inner, tips, rot), width, c);
}

void Image::line(float x0, float y0, float x1, float y1, float width, const Paint& paint) {
    polyline({{x0, y0}, {x1, y1}}, width, paint);
}

void Image::polyline(const std::vector<Point>& pts, float width, const Paint& paint) {
    if (pts.empty()) return;
    float hw = width / 2;
    float bx0 = pts[0].x, bx1 = pts[0].x, by0 = pts[0].y, by1 = pts[0].y;
    for (auto p : pts) {
        bx0 = std::min(bx0, p.x);
        bx1 = std::max(bx1, p.x);
        by0 = std::min(by0, p.y);
        by1 = std::max(by1, p.y);
    }
    fillShape(bx0 - hw, by0 - hw, bx1 + hw, by1 + hw, paint, [&](float px, float py) {
        // Takes the nearest of the segments and blends once per pixel, so a translucent line does
        // not darken where segments meet, and joints come out round. A single point becomes a dot
        // with the line's width as its diameter.
        float d = 1e30f;
        if (pts.size() == 1) d = length(px - pts[0].x, py - pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i)
            d = std::min(d, sdSegment(px, py, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y));
        return d - hw;
    });
}

Image Image::roundButtonBlank(Color base) {
    Image img(150, 150);
    // The dark disc goes first and reaches down to y = 148, while the face and its stroke end at
    // 140.5; the strip left below reads as the button's thickness. The gradient's centre lies up
    // and left of the face for a highlight.
    img.circle(75, 78, 70, darker(base, 0.45f));
    img.circle(75, 72, 66, Paint::radial({60, 50}, 90, lighter(base, 0.4f), base));
    img.strokeCircle(75, 72, 66, 5, colors::ink);
    return img;
}

void Image::badge(float x, float y, float w, float h, float radius, const Paint& paint,
                  float outlineWidth, Color outline) {
    // Moves the edge inwards by half the stroke, so the outline stays within the given rectangle:
    // a width of 6 insets by 3 and covers the outer 6 pixels. The fill runs to the middle of the
    // stroke, which is drawn after it and leaves no gap.
    float inset = outlineWidth / 2;
    roundRect(x + inset, y + inset, w - 2 * inset, h - 2 * inset, radius, paint);
    if (outlineWidth > 0)
        strokeRoundRect(x + inset, y + inset, w - 2 * inset, h - 2 * inset, radius, outlineWidth,
                        outline);
}

// --- text -------------------------------------------------------------------------------------

TextMetrics Image::measure(std::string_view source, const TextStyle& style) {
    // Passes the string through tr() as text() does, so the width is that of the string drawn.
    const std::string utf8 = tr(source);
    FT_Face face = fonts().get(style.face, style.size);
    TextMetrics m;
    m.ascent = float(face->size->metrics.ascender) / 64.0f;
    // FreeType gives the descender as a negative height below the baseline; here it becomes a
    // positive distance.
    m.descent = -float(face->size->metrics.descender) / 64.0f;
    // Renders the glyphs just to learn the advance, kerning included, so measuring costs about as
    // much as building the mask for drawing. The outline is not part of the width.
    TextMask mask = renderMask(utf8, style, 0);
    m.width = mask.advance;
    return m;
}

void Image::text(float x, float baseline, std::string_view source, const TextStyle& style,
                 Align align) {
    const std::string utf8 = tr(source);
    bool outlined = style.outline.a > 0 && style.outlineWidth > 0;
    // Room for the outline's growth plus one pixel for its soft rim.
    int pad = outlined ? int(std::ceil(style.outlineWidth)) + 1 : 1;
    TextMask m = renderMask(utf8, style, pad);
    if (m.w == 0) return;
    float startX = x;
    // Aligns by advance rather than by ink, so side bearings and trailing spaces count.
    if (align == Align::Centre) startX -= m.advance / 2;
    if (align == Align::Right) startX -= m.advance;
    // Turns the pen position into the mask's top left corner: a pen at 100 with originX 3 puts the
    // mask at 97. Whole pixels let the mask be blended without resampling.
    int ox = int(std::lround(startX)) - m.originX;
    int oy = int(std::lround(baseline)) - m.baseline;
    // The grown shape also covers the letters' own area, so it has to be drawn before them.
    if (outlined) {
        auto grown = dilate(m, style.outlineWidth);
        for (int y = 0; y < m.h; ++y)
            for (int xx = 0; xx < m.w; ++xx)
                blend(ox + xx, oy + y, style.outline, grown[size_t(y) * m.w + xx]);
    }
    for (int y = 0; y < m.h; ++y)
        for (int xx = 0; xx < m.w; ++xx)
            blend(ox + xx, oy + y, style.color, m.cov[size_t(y) * m.w + xx]);
}

void Image::textCentred(float cx, float cy, std::string_view utf8, const TextStyle& style) {
    // Centres on the height of capitals, so descenders do not shift the line. With a cap height of
    // 20 and cy = 50 the baseline is 60 and capitals span 40 to 60.
    text(cx, cy + capHeight(style) / 2, utf8, style, Align::Centre);
}

void Image::textFitted(float cx, float cy, float maxWidth, std::string_view utf8, TextStyle style) {
    // Shrinks by about 8% a step, 64 to 58 to 53; floor makes each step a real decrease, so the
    // loop ends. It stops at 6 or just below even if the text is still too wide. The outline keeps
    // its width throughout.
    while (style.size > 6 && measure(utf8, style).width + 2 * style.outlineWidth > maxWidth)
        style.size = std::floor(style.size * 0.92f);
    textCentred(cx, cy, utf8, style);
}

// --- compositing ------------------------------------------------------------------------------

void Image::draw(const Image& src, int x, int y, float opacity) {
    // Clips the source to the part that lands on this image: x = -10 starts at source column 10.
    // No overlap leaves an empty range.
    int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
    int sx1 = std::min(src.width_, width_ - x), sy1 = std::min(src.height_, height_ - y);
    for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
            const uint8_t* p = &src.px_[(size_t(sy) * src.width_ + sx) * 4];
            if (p[3] == 0) continue;
            blend(x + sx, y + sy, {p[0], p[1], p[2], p[3]}, opacity);
        }
}

Image Image::scaled(int w, int h) const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Maps pixel centres onto pixel centres: halving a width of 4 puts output column 0 at
            // 0.5, midway between source columns 0 and 1. Four source pixels are read per output
            // pixel, whatever the ratio.
            float fx = (x + 0.5f) * width_ / w - 0.5f, fy = (y + 0.5f) * height_ / h - 0.5f;
            int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
            float tx = fx - x0, ty = fy - y0;
            auto at = [&](int xx, int yy) {
                // When enlarging, positions near the border fall outside the source (-0.25 at
                // double size). Repeating the border pixel keeps edges from fading into the
                // transparent colour pixel() returns there.
                return pixel(std::clamp(xx, 0, width_ - 1), std::clamp(yy, 0, height_ - 1));
            };
            // Premultiplied interpolation keeps transparent edges from going dark.
            float acc[4] = {0, 0, 0, 0};
            const float wts[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
            const Color cs[4] = {at(x0, y0), at(x0 + 1, y0), at(x0, y0 + 1), at(x0 + 1, y0 + 1)};
            for (int i = 0; i < 4; ++i) {
                float a = cs[i].a * wts[i];
                acc[0] += cs[i].r * a;
                acc[1] += cs[i].g * a;
                acc[2] += cs[i].b * a;
                acc[3] += a;
            }
            // Dividing by the summed alpha restores straight colour. When that sum is zero there
            // is nothing to divide by, and the pixel keeps the fill of the new image.
            if (acc[3] > 0)
                out.setPixel(x, y,
                             {toByte(acc[0] / acc[3]), toByte(acc[1] / acc[3]),
                              toByte(acc[2] / acc[3]), toByte(acc[3])});
        }
    return out;
}

Image Image::flippedX() const {
    Image out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.setPixel(width_ - 1 - x, y, pixel(x, y));
    return out;
}

// --- PNG --------------------------------------------------------------------------------------

namespace {
void pngWrite(png_structp png, png_bytep data, png_size_t len) {
    // The pointer is the vector that writePngRows registered; libpng calls this repeatedly with
    // successive pieces of the file.
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + len);
}
void pngFlush(png_structp) {}

// Kept free of C++ objects with destructors: libpng reports errors with longjmp.
bool writePngRows(png_structp png, png_infop info, std::vector<uint8_t>* out, int w, int h,
                  const uint8_t* px) {
    // A libpng error jumps back here and makes setjmp return non-zero, so this has to be set
    // before the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, const_cast<png_bytep>(px + size_t(y) * w * 4));
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

std::vector<uint8_t> Image::encodePng() const {
    if (empty()) throw std::runtime_error("cannot write an empty image");
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) throw std::runtime_error("libpng: cannot create writer");
    png_infop info = png_create_info_struct(png);
    // If info could not be created, writing is skipped. Success and failure both pass through the
    // destroy call, and the throw comes after it so that nothing leaks.
    bool ok = info && writePngRows(png, info, &out, width_, height_, px_.data());
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("libpng: cannot encode the picture");
    return out;
}

Image labelledPicture(int width, int height, Color base, std::string_view label, float radius) {
    Image img(width, height);
    // The outline is 4% of the shorter side but at least 2 pixels: a 200 by 100 picture gets 4.
    float ow = std::max(2.0f, std::min(width, height) * 0.04f);
    img.badge(0, 0, float(width), float(height), radius,
              Paint::vertical(0, lighter(base, 0.35f), float(height), darker(base, 0.15f)), ow);
    if (!label.empty()) {
        TextStyle st;
        st.size = std::min(height * 0.45f, 64.0f);
        st.color = colors::white;
        st.outline = colors::ink;
        st.outlineWidth = std::max(1.5f, st.size * 0.08f);
        // Keeps the label inside the outline with 4 pixels to spare on each side: a width of 200
        // with a 4-pixel outline leaves 184. The starting size is an upper limit that textFitted
        // may reduce.
        img.textFitted(width / 2.0f, height / 2.0f, width - 2 * ow - 8, label, st);
    }
    return img;
}

}  // namespace assetgen
