/*
 * Paints the menu's pictures: sky, ground, trees, train, wagons and buttons. Each public picture
 * function returns a fresh Image and none depends on another having run first. Measures that must
 * agree between pictures and layout come from MenuArt.h, while clouds, wheels and wagon bodies are
 * drawn by shared helpers. The two tilted pictures are painted upright on a scratch canvas and
 * then go through rotated, which reads that canvas with sample. Angles passed to polar, radialBox
 * and rotated are degrees clockwise.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tools/assetgen/scenes/menu/MenuArt.h"

namespace assetgen::menu {

namespace {

constexpr float kPi = 3.14159265f;

// Small deterministic generator for scattered decorations.
struct Lcg {
    // The whole state: equal seeds give equal runs of numbers. The unsigned type makes the
    // multiplication wrap modulo 2^32, which the sequence relies on.
    uint32_t s;
    float next() {
        s = s * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, which a float holds exactly, so the result is at least 0 and
        // stays below 1. Dividing all 32 bits could round up to 1.
        return float(s >> 8) / float(1u << 24);
    }
};

// Blends the four pixels around (x, y), with colour weighted by alpha so that empty pixels add no
// darkness. Halfway between an opaque red of 200 and an empty pixel the sums are red 100 and alpha
// 127.5; dividing back restores red 200 at alpha 128.
Color sample(const Image& img, float x, float y) {
    // Floor rather than a plain cast, because x and y can be negative: -0.3 has to give pixel -1
    // and fraction 0.7, where a cast would give pixel 0 and fraction -0.3.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - x0, fy = y - y0;
    auto px = [&](int xx, int yy) -> std::array<float, 4> {
        // Neighbours outside the picture count as transparent, so points beyond the edge can be
        // read and borders fade out softly.
        if (xx < 0 || yy < 0 || xx >= img.width() || yy >= img.height()) return {0, 0, 0, 0};
        Color c = img.pixel(xx, yy);
        float a = c.a / 255.0f;
        return {c.r * a, c.g * a, c.b * a, float(c.a)};
    };
    auto a = px(x0, y0), b = px(x0 + 1, y0), c = px(x0, y0 + 1), d = px(x0 + 1, y0 + 1);
    std::array<float, 4> v{};
    for (int i = 0; i < 4; ++i)
        v[i] = (a[i] * (1 - fx) + b[i] * fx) * (1 - fy) + (c[i] * (1 - fx) + d[i] * fx) * fy;
    // Also keeps the division below away from zero.
    if (v[3] <= 0.5f) return colors::transparent;
    float inv = 255.0f / v[3];
    // Adding a half after the clamp rounds to nearest, and the largest value, 255.5, is still cut
    // to 255.
    auto byte = [](float f) { return uint8_t(std::clamp(f, 0.0f, 255.0f) + 0.5f); };
    return {byte(v[0] * inv), byte(v[1] * inv), byte(v[2] * inv), byte(v[3])};
}

// A point at distance r from the centre, deg clockwise from straight up (picture pixels, y down).
Point polar(float cx, float cy, float r, float deg) {
    // With y down, 0 degrees gives (cx, cy - r) and 90 degrees gives (cx + r, cy).
    float a = deg * kPi / 180.0f;
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// Corners of a bar that points outwards from r0 to r1. The offset (tx, ty) is at right angles to
// the radius, so the bar is 2 * halfWidth wide at both ends instead of fanning out. The corners
// are listed going round, so the outline does not cross itself.
std::vector<Point> radialBox(float cx, float cy, float r0, float r1, float deg, float halfWidth) {
    float a = deg * kPi / 180.0f;
    float tx = std::cos(a) * halfWidth, ty = std::sin(a) * halfWidth;
    Point p0 = polar(cx, cy, r0, deg), p1 = polar(cx, cy, r1, deg);
    return {{p0.x - tx, p0.y - ty},
            {p1.x - tx, p1.y - ty},
            {p1.x + tx, p1.y + ty},
            {p0.x + tx, p0.y + ty}};
}

void cloudShape(Image& img, float cx, float cy, float width) {
    // The puffs are laid out for a width of 440 and scaled from there. They reach from -210 to 208
    // units sideways, a little less than the nominal width.
    const float u = width / 440.0f;
    struct Puff {
        float dx, dy, r;
    };
    static const Puff puffs[] = {{-150, 20, 60}, {-85, -15, 80}, {0, -40, 95},
                                 {85, -10, 78},  {150, 22, 58},  {0, 30, 70}};
    Color shade = rgb(0xCFE3F5);
    // All the shadows go down before the first white puff; drawn in pairs, a later puff's shadow
    // would stain its neighbour.
    for (const Puff& p : puffs) img.circle(cx + p.dx * u, cy + p.dy * u + 8 * u, p.r * u, shade);
    for (const Puff& p : puffs)
        img.circle(cx + p.dx * u, cy + p.dy * u, p.r * u,
                   Paint::vertical(cy - 120 * u, colors::white, cy + 80 * u, rgb(0xEEF5FC)));
}

// Works from the largest disc inwards, each layer leaving a ring of the one before, and the hub
// hides the meeting point of the spokes. The spokes look the same after every 60 degrees, so
// without the white mark on the rim a turn would be hard to see.
void spokedWheel(Image& img, float cx, float cy, float r, Color rim, Color hub) {
    img.circle(cx, cy, r, colors::ink);
    img.circle(cx, cy, r - 3, rim);
    img.circle(cx, cy, r * 0.72f, lighter(rim, 0.55f));
    for (int i = 0; i < 6; ++i) {
        float a = i * kPi / 3;
        img.line(cx, cy, cx + std::cos(a) * r * 0.72f, cy + std::sin(a) * r * 0.72f, r * 0.12f,
                 rim);
    }
    img.circle(cx, cy, r * 0.22f, hub);
    img.strokeCircle(cx, cy, r * 0.22f, 2, colors::ink);
    // A mark on the rim shows the turning.
    img.circle(cx, cy - r * 0.86f, r * 0.09f, colors::white);
}

// The chassis lies within the lowest 26 pixels of the height, so y + h is the bottom of the whole
// wagon. It sticks out 8 pixels on both sides, and callers must leave room for that.
void wagonBase(Image& img, float x, float y, float w, float h, Color body) {
    img.badge(x, y, w, h, 16, Paint::vertical(y, lighter(body, 0.3f), y + h, darker(body, 0.1f)),
              4);
    img.badge(x - 8, y + h - 26, w + 16, 26, 8, rgb(0x5B4636), 4);  // chassis
}

}  // namespace

// Walks over the destination and looks up where each pixel comes from, so the turned picture has
// no holes, as it could have if source pixels were pushed forward. For deg = 90, a point 10 to the
// right of the destination pivot reads the point 10 above the source pivot.
Image rotated(const Image& src, float srcPx, float srcPy, int w, int h, float dstPx, float dstPy,
              float deg) {
    Image out(w, h);
    float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The half pixel moves to the pixel's centre for the turn; it is taken off again
            // because sample counts from pixel indices.
            float dx = x + 0.5f - dstPx, dy = y + 0.5f - dstPy;
            // Inverse of a clockwise turn (y down).
            float sx = srcPx + c * dx + s * dy - 0.5f, sy = srcPy - s * dx + c * dy - 0.5f;
            Color col = sample(src, sx, sy);
            if (col.a) out.setPixel(x, y, col);
        }
    }
    return out;
}

Image sky() {
    Image img(1620, 1024);
    // The sky the scene shows: x 255..1605, y 1..769.
    img.rect(255, 0, 1365, 1024, Paint::vertical(0, rgb(0x4FA3E8), 770, rgb(0xD4ECFA)));
    img.circle(255 + 1180, 150, 70,
               Paint::radial({255 + 1180, 150}, 150, rgb(0xFFF6B8), withAlpha(rgb(0xFFF6B8), 0)));
    img.circle(255 + 1180, 150, 52, rgb(0xFFE066));
    Lcg rnd{7};
    for (int i = 0; i < 14; ++i) {
        float x = 255 + 40 + rnd.next() * 1270, y = 20 + rnd.next() * 300;
        img.star(x, y, 5 + rnd.next() * 4, 2, 4, 0, withAlpha(colors::white, 150));
    }
    // The cloud strip, x 0..242, y 0..1024: drawn across, then stood upright, because the scene
    // turns it back by -90 degrees. The cloud keeps to the middle so that it is off screen at both
    // ends of its crossing.
    Image across(1024, 242);
    // At this width the cloud covers about x 307 to 715 of the 1024.
    cloudShape(across, 512, 130, 430);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 242; ++x) {
            // A quarter turn clockwise: the cloud's left end goes to the top and its upper edge,
            // row 0, to column 241. Without the 241 - the cloud would come out mirrored.
            Color c = across.pixel(y, 241 - x);
            if (c.a) img.setPixel(x, y, c);
        }
    return img;
}

Image logo() {
    Image img(560, 150);
    img.badge(70, 8, 420, 134, 50, Paint::vertical(8, rgb(0xFFD23F), 142, rgb(0xF4A41C)), 6);
    TextStyle st;
    st.size = 72;
    st.color = rgb(0xE8455A);
    st.outline = colors::white;
    st.outlineWidth = 6;
    img.textCentred(280, 62, "Mipo", st);
    TextStyle sub;
    sub.size = 22;
    sub.color = colors::ink;
    img.textCentred(280, 116, "Melody Train", sub);
    // Notes at the sides.
    for (int side = -1; side <= 1; side += 2) {
        // Gives x 45 and 515. The note is moved, not mirrored, so both stems stand on the right of
        // their heads.
        float x = 280 + side * 235.0f;
        img.ellipse(x, 110, 17, 12, rgb(0x3E4BC8));
        img.line(x + 15, 110, x + 15, 40, 6, rgb(0x3E4BC8));
        img.line(x + 15, 40, x + 35, 55, 6, rgb(0x3E4BC8));
    }
    return img;
}

// Only the base colour depends on the state; the shapes keep their places, so swapping the two
// pictures does not shift the button.
Image infoButton(bool pressed) {
    Image img(90, 90);
    Color base = pressed ? rgb(0x2A6FB8) : rgb(0x3E95EA);
    // One pixel larger and three lower than the face, so it shows as a thick lower edge.
    img.circle(45, 47, 41, darker(base, 0.4f));
    img.circle(45, 44, 40, Paint::vertical(4, lighter(base, 0.4f), 84, base));
    img.strokeCircle(45, 44, 40, 4, colors::ink);
    img.circle(45, 24, 7, colors::white);
    img.roundRect(38, 36, 14, 34, 5, colors::white);
    return img;
}

Image staffButton() {
    Image img(200, 160);
    img.badge(4, 4, 192, 152, 28, Paint::vertical(4, rgb(0xFFFFFF), 156, rgb(0xE6ECFF)), 6);
    // The lines lie 20 apart, from y 42 to 122. The note heads are 20 high, so the one at y 112
    // fills the lowest space and the one at 82 sits on the middle line.
    for (int i = 0; i < 5; ++i) img.line(22, 42 + i * 20.0f, 178, 42 + i * 20.0f, 3, colors::ink);
    // A clef-like curl and two notes.
    img.strokeEllipse(48, 92, 14, 20, 5, rgb(0xC8324B));
    img.line(56, 30, 44, 140, 5, rgb(0xC8324B));
    img.ellipse(108, 112, 14, 10, colors::ink);
    img.line(121, 112, 121, 56, 4, colors::ink);
    img.ellipse(150, 82, 14, 10, colors::ink);
    img.line(163, 82, 163, 30, 4, colors::ink);
    return img;
}

Image shareButton() {
    Image img(160, 160);
    img.badge(6, 6, 148, 148, 30, Paint::vertical(6, rgb(0x5C7FD6), 154, rgb(0x3B5BA8)), 6);
    Point a{52, 80}, b{108, 48}, c{108, 112};
    img.line(a.x, a.y, b.x, b.y, 8, colors::white);
    img.line(a.x, a.y, c.x, c.y, 8, colors::white);
    // Painted last to cover the ends of the lines.
    for (Point p : {a, b, c}) img.circle(p.x, p.y, 17, colors::white);
    return img;
}

Image sparkles() {
    Image img(32, 90);
    struct R {
        float x, y, w, h;
    };
    static const R rects[] = {{3, 0, 24, 26}, {5, 31, 19, 19}, {9, 57, 12, 12}, {10, 78, 9, 10}};
    for (const R& r : rects) {
        // Half the shorter side as outer radius keeps each star inside its rectangle: 24 x 26 at
        // (3, 0) gives radius 12 around (15, 13).
        float cx = r.x + r.w / 2, cy = r.y + r.h / 2, o = std::min(r.w, r.h) / 2;
        img.star(cx, cy, o, o * 0.3f, 4, 0,
                 Paint::radial({cx, cy}, o, colors::white, rgb(0xFFD84A)));
    }
    return img;
}

Image trees() {
    Image img(584, 960);
    // Two groves; each stands on the lower edge of its rectangle (the rim hides the feet).
    struct Tree {
        float dx, trunkH, crownR;
        Color crown;
    };
    // Trees are placed from the middle of the rectangle and painted in list order, so a later one
    // stands in front. The crown's centre is 0.6 radii above the trunk's top, which lets it hang
    // over the trunk. For the tallest tree of the first grove the base is y 491, the trunk's top
    // 301 and the crown's centre 241.
    auto grove = [&](float x, float y, float w, float h, std::initializer_list<Tree> list) {
        float base = y + h;
        for (const Tree& t : list) {
            float cx = x + w / 2 + t.dx;
            float top = base - t.trunkH;
            img.badge(cx - 14, top, 28, t.trunkH + 2, 8, rgb(0x8A5A32), 3);
            float cy = top - t.crownR * 0.6f;
            img.circle(cx, cy, t.crownR + 3, colors::ink);
            img.circle(cx, cy, t.crownR,
                       Paint::radial({cx - t.crownR * 0.3f, cy - t.crownR * 0.4f}, t.crownR * 1.4f,
                                     lighter(t.crown, 0.35f), t.crown));
            img.circle(cx - t.crownR * 0.35f, cy - t.crownR * 0.1f, t.crownR * 0.18f,
                       rgb(0xE8455A));
            img.circle(cx + t.crownR * 0.3f, cy + t.crownR * 0.25f, t.crownR * 0.15f,
                       rgb(0xE8455A));
        }
    };
    grove(13, 2, 569, 489,
          {{-170, 150, 75, rgb(0x3E9B3A)},
           {170, 130, 70, rgb(0x4CAF50)},
           {0, 190, 100, rgb(0x2F8A3A)}});
    grove(0, 496, 570, 464, {{-110, 140, 85, rgb(0x5DB85B)}, {120, 165, 92, rgb(0x369F46)}});
    return img;
}

Image ground() {
    const float c = kGroundPicture / 2.0f;
    Image img(kGroundPicture, kGroundPicture);
    Lcg rnd{42};
    // Tufts along the rim, then the grass.
    for (int i = 0; i < 240; ++i) {
        // 240 steps of 1.5 degrees make the full circle. The centres lie at 868, inside the grass
        // edge at 872, so the disc painted next hides the inner part and 6 to 10 pixels stick out.
        Point p = polar(c, c, kGroundRadius - 4, i * 1.5f);
        img.circle(p.x, p.y, 10 + rnd.next() * 4, rgb(0x2E7D32));
    }
    img.circle(c, c, kGroundRadius,
               Paint::radial({c, c}, kGroundRadius, rgb(0x7CC653), rgb(0x5FAE3E)));
    img.strokeCircle(c, c, kGroundRadius, 5, rgb(0x2E7D32));
    // A gravel bed under the track.
    img.strokeCircle(c, c, kTrack - 12, 34, rgb(0xC9B48A));
    // One sleeper every 2 degrees, about 24 pixels apart here and 12 wide. They go over the gravel
    // and under the rails.
    for (int i = 0; i < 180; ++i)
        img.polygon(radialBox(c, c, kTrack - 28, kTrack - 2, i * 2.0f, 6), rgb(0x7A4E2D));
    img.strokeCircle(c, c, kTrack - 6, 5, rgb(0x8C96A0));
    img.strokeCircle(c, c, kTrack - 22, 5, rgb(0x8C96A0));
    // Flowers and stones all round, so the turning shows.
    const Color petals[] = {rgb(0xFF6F91), rgb(0xFFD23F), rgb(0xFFFFFF), rgb(0xB388FF)};
    for (int i = 0; i < 260; ++i) {
        // Both numbers are taken before the skip below, so each round uses two and a skipped place
        // does not shift the ones after it.
        float deg = rnd.next() * 360, r = 450 + rnd.next() * 400;
        // Keeps radii from about 642 to 710 free for the track. The loop count is therefore the
        // number of tries, not of things drawn.
        if (std::fabs(r - (kTrack - 14)) < 34) continue;
        Point p = polar(c, c, r, deg);
        if (i % 5 == 0) {
            img.ellipse(p.x, p.y, 14, 9, rgb(0x9E9E9E));
            img.strokeEllipse(p.x, p.y, 14, 9, 2, rgb(0x616161));
        } else {
            Color col = petals[i % 4];
            for (int k = 0; k < 5; ++k) {
                Point q = polar(p.x, p.y, 7, k * 72.0f);
                img.circle(q.x, q.y, 5, col);
            }
            img.circle(p.x, p.y, 4, rgb(0xF9A825));
        }
    }
    for (int i = 0; i < 120; ++i) {
        Point p = polar(c, c, 120 + rnd.next() * 320, rnd.next() * 360);
        img.circle(p.x, p.y, 6 + rnd.next() * 8, withAlpha(rgb(0x4E9A34), 160));
    }
    return img;
}

Image trainWheel() {
    Image img(kTrainWheel, kTrainWheel);
    // The layout sets the wheel's centre kTrainWheelR above the body's lower edge, so drawing with
    // that same radius makes the wheel touch the edge.
    spokedWheel(img, kTrainWheel / 2.0f, kTrainWheel / 2.0f, kTrainWheelR, rgb(0xD32F2F),
                rgb(0xFFD23F));
    return img;
}

Image locomotive() {
    // Picture pixels, y down; the wheels are separate sprites along the bottom edge.
    Image img{int(kTramW), int(kTramH)};
    const Color red = rgb(0xE53935), blue = rgb(0x1E88E5);
    // Cow-catcher at the front (left: the train runs to the left over the top).
    img.polygon({{4, 222}, {40, 170}, {40, 222}}, rgb(0xFFD23F));
    img.strokePolygon({{4, 222}, {40, 170}, {40, 222}}, 3, colors::ink);
    // Boiler.
    img.badge(30, 110, 200, 88, 40, Paint::vertical(110, lighter(red, 0.35f), 198, red), 4);
    for (float x : {80.0f, 130.0f, 180.0f}) img.line(x, 114, x, 194, 5, darker(red, 0.25f));
    // Chimney (its top at y 25, where the puffs come out).
    img.polygon({{58, 25}, {102, 25}, {92, 60}, {68, 60}}, rgb(0x424242));
    // The chimney's middle, x 80, and its top, y 25, are repeated in the layout as the resting
    // column of the puffs; move them together.
    img.strokePolygon({{58, 25}, {102, 25}, {92, 60}, {68, 60}}, 3, colors::ink);
    img.badge(68, 58, 24, 56, 4, rgb(0x616161), 3);
    img.circle(150, 104, 14, rgb(0xFFD23F));  // dome
    img.strokeCircle(150, 104, 14, 3, colors::ink);
    // Cabin with its window (the mascot looks out of it).
    img.badge(214, 40, 118, 18, 8, rgb(0x3949AB), 4);  // roof
    img.badge(222, 56, 102, 156, 10, Paint::vertical(56, lighter(blue, 0.3f), 212, blue), 4);
    // The layout's cabin node covers this same rectangle: 62 x 58 at x 244, with its lower edge at
    // picture row 132. The mascot sits inside that node, so a moved window needs a moved node.
    img.roundRect(244, 74, 62, 58, 10, rgb(0xBFE7FF));
    img.strokeRoundRect(244, 74, 62, 58, 10, 3, colors::ink);
    // Chassis.
    img.badge(18, 196, 312, 28, 8, rgb(0x5B4636), 4);
    img.circle(14, 150, 12, rgb(0xFFF59D));  // lamp
    img.strokeCircle(14, 150, 12, 3, colors::ink);
    return img;
}

Image mascotInCabin() {
    Image img(56, 56);
    img.circle(28, 30, 24, rgb(0xFFB74D));
    img.strokeCircle(28, 30, 24, 3, colors::ink);
    img.polygon({{10, 14}, {16, 0}, {24, 10}}, rgb(0xFFB74D));
    img.polygon({{46, 14}, {40, 0}, {32, 10}}, rgb(0xFFB74D));
    img.circle(20, 26, 4, colors::ink);
    img.circle(36, 26, 4, colors::ink);
    img.circle(28, 36, 4, rgb(0xE8455A));
    img.line(20, 44, 36, 44, 3, colors::ink);
    return img;
}

Image whistle() {
    Image img(120, 96);
    cloudShape(img, 60, 56, 110);
    img.ellipse(52, 62, 11, 8, rgb(0x3E4BC8));
    img.line(62, 62, 62, 24, 5, rgb(0x3E4BC8));
    img.line(62, 24, 78, 34, 5, rgb(0x3E4BC8));
    return img;
}

Image puff() {
    Image img(80, 64);
    for (auto [x, y, r] : {std::array<float, 3>{26, 38, 20}, {50, 36, 22}, {38, 24, 20}})
        img.circle(x, y, r, Paint::radial({x - 6, y - 6}, r * 1.4f, colors::white, rgb(0xD5D9DE)));
    return img;
}

Image pianoWagon() {
    Image img{int(kWagonW), int(kWagonH)};
    wagonBase(img, 14, 92, 272, 120, rgb(0xFFB300));
    // A little upright piano on the wagon.
    img.badge(46, 20, 208, 110, 12, Paint::vertical(20, rgb(0x5D4037), 130, rgb(0x3E2723)), 4);
    img.rect(60, 84, 180, 40, colors::white);
    // Nine white keys of 20 pixels need eight dividing lines.
    for (int k = 1; k < 9; ++k) img.line(60 + k * 20.0f, 84, 60 + k * 20.0f, 124, 2, colors::ink);
    for (int k : {1, 2, 4, 5, 6}) img.rect(60 + k * 20.0f - 6, 84, 12, 24, colors::ink);
    img.strokeRect(60, 84, 180, 40, 3, colors::ink);
    TextStyle st;
    st.size = 30;
    st.color = colors::white;
    st.outline = colors::ink;
    st.outlineWidth = 3;
    img.textCentred(150, 52, "♪ ♫ ♪", st);
    return img;
}

Image drumWagon() {
    Image img{int(kWagonW), int(kWagonH)};
    wagonBase(img, 14, 92, 272, 120, rgb(0x43A047));
    // A drum and a guitar neck.
    img.line(210, 120, 262, 12, 12, rgb(0x8D6E63));
    // Covers the lower end of the neck.
    img.ellipse(238, 118, 34, 26, rgb(0xFF8A65));
    img.strokeEllipse(238, 118, 34, 26, 3, colors::ink);
    img.badge(60, 40, 130, 86, 14, Paint::vertical(40, rgb(0xEF5350), 126, rgb(0xC62828)), 4);
    // Centred on the drum's top edge, with half its width of 130 as radius, so the head meets both
    // sides.
    img.ellipse(125, 40, 65, 16, rgb(0xFAFAFA));
    img.strokeEllipse(125, 40, 65, 16, 3, colors::ink);
    for (int k = 0; k < 5; ++k) img.line(70 + k * 27.0f, 56, 84 + k * 27.0f, 120, 3, rgb(0xFFD23F));
    img.line(90, 8, 118, 34, 5, rgb(0x6D4C41));
    img.line(166, 8, 136, 34, 5, rgb(0x6D4C41));
    return img;
}

Image songWagon() {
    // Drawn upright with the wheel axle at (260, 290), then tilted so that the axle's centre lands
    // half-way between the two wheel places of the picture.
    Image up(520, 340);
    // The body's lower edge is 90 + 200 = 290 and its middle x is 260, which is the point the
    // picture is turned around below.
    wagonBase(up, 25, 90, 470, 200, rgb(0x8E24AA));
    up.badge(10, 60, 500, 36, 14, rgb(0x6A1B9A), 4);  // roof
    up.polygon({{60, 60}, {260, 12}, {460, 60}}, rgb(0xBA68C8));
    up.strokePolygon({{60, 60}, {260, 12}, {460, 60}}, 4, colors::ink);
    for (int i = 0; i < 3; ++i) {
        float x = 80 + i * 140.0f;
        up.roundRect(x, 112, 100, 80, 12, rgb(0xE1F5FE));
        up.strokeRoundRect(x, 112, 100, 80, 12, 3, colors::ink);
        up.star(x + 50, 152, 30, 13, 5, 0, rgb(0xFFD23F));
        up.strokeStar(x + 50, 152, 30, 13, 5, 0, 2, colors::ink);
    }
    // The wheel places are given with y up and pictures have y down, hence the subtraction from
    // the height. The axle's centre lands at about (371, 348).
    const float midX = (kWheel1X + kWheel2X) / 2, midY = kWagon3H - (kWheel1Y + kWheel2Y) / 2;
    return rotated(up, 260, 290, kWagon3W, kWagon3H, midX, midY, wagon3Tilt());
}

Image wheel() {
    Image img(kWheel, kWheel);
    spokedWheel(img, kWheel / 2.0f, kWheel / 2.0f, kWheelR, rgb(0x6D4C41), rgb(0xFFD23F));
    return img;
}

Image grille() {
    Image up(320, 96);
    up.badge(10, 8, 300, 80, 10, rgb(0xA1693B), 4);
    for (int i = 0; i < 9; ++i) {
        float x = 26 + i * 33.0f;
        up.roundRect(x, 16, 18, 64, 5, rgb(0xD7A15E));
        up.strokeRoundRect(x, 16, 18, 64, 5, 2, rgb(0x5D3A1A));
    }
    up.line(14, 48, 306, 48, 8, rgb(0x8B5A2B));
    // Uses the wagon's own angle, about 22.8 degrees, so the grille stays parallel to it. The
    // turned 300 x 80 board needs about 308 x 190 pixels, which the 330 x 212 canvas holds.
    return rotated(up, 160, 48, 330, 212, 165, 106, wagon3Tilt());
}

}  // namespace assetgen::menu
