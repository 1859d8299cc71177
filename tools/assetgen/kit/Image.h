#pragma once
// An RGBA canvas for placeholder pictures: anti-aliased shapes, gradients, outlines and text.
//
// Canvas coordinates are picture pixels with the origin at the top-left corner, y down (the way
// sprite rectangles in layout files count). Every drawing call blends with source-over.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assetgen {

struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

// 0xRRGGBB, opaque.
constexpr Color rgb(uint32_t hex) {
    return {uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex), 255};
}
// 0xRRGGBBAA.
constexpr Color rgba(uint32_t hex) {
    return {uint8_t(hex >> 24), uint8_t(hex >> 16), uint8_t(hex >> 8), uint8_t(hex)};
}
constexpr Color withAlpha(Color c, uint8_t a) {
    return {c.r, c.g, c.b, a};
}
Color mix(Color a, Color b, float t);  // t = 0 gives a, 1 gives b
Color lighter(Color c, float amount);  // towards white
Color darker(Color c, float amount);   // towards black

namespace colors {
constexpr Color transparent{0, 0, 0, 0};
constexpr Color white = rgb(0xFFFFFF);
constexpr Color black = rgb(0x000000);
constexpr Color ink = rgb(0x2B2B3A);  // outlines and label text
}  // namespace colors

struct Point {
    float x = 0, y = 0;
};

// What a shape is filled with: a solid colour or a gradient. A Color converts implicitly.
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Color c0{}, c1{};
    Point p0{}, p1{};  // linear: from p0 (c0) to p1 (c1); radial: centre p0
    float radius = 0;  // radial: c0 at the centre, c1 at this distance and beyond

    Paint() = default;
    Paint(Color c) : c0(c), c1(c) {}  // NOLINT(google-explicit-constructor)
    static Paint linear(Point from, Color c0, Point to, Color c1);
    static Paint vertical(float top, Color c0, float bottom, Color c1);
    static Paint radial(Point centre, float radius, Color inner, Color outer);
    Color at(float x, float y) const;
};

enum class FontFace { Sans, SansBold, Serif, SerifBold, Mono };

enum class Align { Left, Centre, Right };

struct TextStyle {
    float size = 32;  // pixel size of the em square
    Color color = colors::ink;
    FontFace face = FontFace::SansBold;
    Color outline = colors::transparent;  // drawn around the glyphs when not transparent
    float outlineWidth = 0;
};

struct TextMetrics {
    float width = 0;    // advance width of the whole string
    float ascent = 0;   // above the baseline
    float descent = 0;  // below the baseline (positive)
};

class Image {
  public:
    Image() = default;
    Image(int width, int height, Color fill = colors::transparent);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    Color pixel(int x, int y) const;
    void setPixel(int x, int y, Color c);
    // Blends c over the pixel with the given coverage (0..1); outside the canvas does nothing.
    void blend(int x, int y, Color c, float coverage = 1.0f);
    const std::vector<uint8_t>& rgba() const { return px_; }  // row-major, top row first

    // Whole canvas.
    void fill(const Paint& paint);
    void clear(Color c = colors::transparent);  // sets (does not blend)

    // Filled shapes. x, y is the top-left corner; cx, cy a centre.
    void rect(float x, float y, float w, float h, const Paint& paint);
    void roundRect(float x, float y, float w, float h, float radius, const Paint& paint);
    void circle(float cx, float cy, float r, const Paint& paint);
    void ellipse(float cx, float cy, float rx, float ry, const Paint& paint);
    void polygon(const std::vector<Point>& points, const Paint& paint);  // even-odd fill
    void star(float cx, float cy, float outer, float inner, int tips, float rotationDeg,
              const Paint& paint);

    // Outlines of the same shapes, centred on the shape's edge.
    void strokeRect(float x, float y, float w, float h, float width, Color c);
    void strokeRoundRect(float x, float y, float w, float h, float radius, float width, Color c);
    void strokeCircle(float cx, float cy, float r, float width, Color c);
    void strokeEllipse(float cx, float cy, float rx, float ry, float width, Color c);
    void strokePolygon(const std::vector<Point>& points, float width, Color c);  // closed
    void strokeStar(float cx, float cy, float outer, float inner, int tips, float rotationDeg,
                    float width, Color c);

    // A line with round caps; a polyline joins segments with round joins.
    void line(float x0, float y0, float x1, float y1, float width, const Paint& paint);
    void polyline(const std::vector<Point>& points, float width, const Paint& paint);

    // Convenience: a filled shape with an outline of the ink colour (the house look).
    void badge(float x, float y, float w, float h, float radius, const Paint& paint,
               float outlineWidth = 4, Color outline = colors::ink);

    // The house's round button on a 150 x 150 picture: a shadow, a lit disc and an ink outline.
    // Icons are drawn over it, centred on (75, 72).
    static Image roundButtonBlank(Color base);

    // Text (UTF-8). `text` puts the left end of the baseline at (x, baseline); the aligned form
    // measures first. `textCentred` centres the string's box on (cx, cy).
    void text(float x, float baseline, std::string_view utf8, const TextStyle& style,
              Align align = Align::Left);
    void textCentred(float cx, float cy, std::string_view utf8, const TextStyle& style);
    // Shrinks the style's size until the string fits maxWidth, then centres it.
    void textFitted(float cx, float cy, float maxWidth, std::string_view utf8, TextStyle style);
    static TextMetrics measure(std::string_view utf8, const TextStyle& style);

    // Copies another image onto this one (source-over), top-left corner at (x, y), with an
    // overall opacity 0..1.
    void draw(const Image& src, int x, int y, float opacity = 1.0f);
    Image scaled(int width, int height) const;  // bilinear
    Image flippedX() const;

    // PNG file bytes (8-bit RGBA, no time or text chunks: same pixels, same bytes).
    std::vector<uint8_t> encodePng() const;

  private:
    template <class Coverage>
    void fillShape(float x0, float y0, float x1, float y1, const Paint& paint, Coverage&& cov);

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> px_;
};

// A standard placeholder: a rounded, outlined plate in the given colour with a centred label.
Image labelledPicture(int width, int height, Color base, std::string_view label, float radius = 18);

}  // namespace assetgen
