/*
 * Paints the band game's pictures from plain shapes and writes them into the pack as PNG files.
 * writeBandPictures drives it: it calls one painter after another and stores the finished images
 * under paths from BandGeometry.h or from the path functions near the end. Canvas y runs down from
 * the top edge, while the geometry header counts y up from the bottom, so the keyboard, drum and
 * guitar painters subtract y from the picture height. The painters read shared constants and
 * change no shared state; within a painter, later shapes cover earlier ones, so the order of calls
 * matters there.
 */
#include <cctype>
#include "tools/assetgen/scenes/band/BandPictures.h"

#include <cmath>
#include <vector>

#include "tools/assetgen/scenes/band/BandGeometry.h"

namespace assetgen::band {

namespace {

constexpr float kPi = 3.14159265f;
const Color kVelvet = rgb(0xB0182B);
const Color kGold = rgb(0xF4C542);
const Color kWood = rgb(0xB9773A);

// The outline is 8% of the letter size but at least 1.5: size 54 gets 4.32, while size 18 would
// get 1.44 and is raised to 1.5. Callers may still change the returned style, as drum() does with
// its colours.
TextStyle labelStyle(float size, Color c = colors::white) {
    TextStyle st;
    st.size = size;
    st.color = c;
    st.outline = colors::ink;
    st.outlineWidth = std::max(1.5f, size * 0.08f);
    return st;
}

// A pie slice in canvas coordinates: angles in degrees clockwise from twelve o'clock.
std::vector<Point> slice(float cx, float cy, float r, float from, float to) {
    // The centre comes first and 25 rim points follow, so that filling the list as a polygon
    // closes the slice back to its corner.
    std::vector<Point> pts{{cx, cy}};
    for (int i = 0; i <= 24; ++i) {
        float a = (from + (to - from) * i / 24.0f) * kPi / 180.0f;
        // Sine goes with x and minus cosine with y because zero is at the top and y grows
        // downwards: 0 degrees lands on (cx, cy - r), 90 degrees on (cx + r, cy).
        pts.push_back({cx + r * std::sin(a), cy - r * std::cos(a)});
    }
    return pts;
}

Image background() {
    Image img(1350, 768);
    // Back wall with soft spotlights, then the wooden floor the boy stands on.
    img.fill(Paint::vertical(0, rgb(0x2C1B47), 500, rgb(0x5B2C6F)));
    // Spotlights at x = 375, 675 and 975. They reach down to y = 580, past the floor's top edge at
    // 438, so the floor has to be painted after them to cut them off.
    for (int i = 0; i < 3; ++i) {
        float cx = 375.0f + 300.0f * i;
        img.ellipse(cx, 330, 190, 250,
                    Paint::radial({cx, 330}, 250, rgba(0xFFF3C480), rgba(0xFFF3C400)));
    }
    for (int i = 0; i < 14; ++i) {
        float x = 60.0f + 95.0f * i;
        img.star(x, 60.0f + 40.0f * (i % 3), 9, 4, 5, 0, rgba(0xFFFFFFB0));
    }
    const float floorTop = 768 - 330;
    img.rect(0, floorTop, 1350, 330, Paint::vertical(floorTop, kWood, 768, darker(kWood, 0.35f)));
    for (int i = 1; i < 8; ++i) {
        float y = floorTop + i * 42.0f;
        img.line(0, y, 1350, y, 3, darker(kWood, 0.45f));
    }
    img.rect(0, floorTop - 8, 1350, 12, darker(kWood, 0.5f));
    return img;
}

Image recordBackdrop() {
    Image img(1350, 468);
    img.fill(Paint::vertical(0, rgb(0x0B1D3A), 468, rgb(0x1F4E79)));
    for (int i = 0; i < 22; ++i) {
        float x = 40.0f + 61.0f * i, y = 30.0f + 37.0f * ((i * 7) % 5);
        img.star(x, y, 8, 3.5f, 5, 0, rgba(0xFFFFFFC8));
    }
    // Four light beams, 40 pixels wide at the top and 300 at the bottom. With centres 300 apart,
    // neighbours just touch at the bottom edge, where the white has faded to nothing.
    for (int i = 0; i < 4; ++i) {
        float x = 220.0f + 300.0f * i;
        img.polygon({{x - 20, 0}, {x + 20, 0}, {x + 150, 468}, {x - 150, 468}},
                    Paint::vertical(0, rgba(0xFFFFFF50), 468, rgba(0xFFFFFF00)));
    }
    // The sign sits below the valance and clear of the boy and the countdown.
    img.roundRect(930, 160, 240, 90, 20, rgb(0x111111));
    img.strokeRoundRect(930, 160, 240, 90, 20, 6, rgb(0xE74C3C));
    img.circle(985, 205, 22, rgb(0xE74C3C));
    img.textCentred(1085, 205, "REC", labelStyle(54, rgb(0xE74C3C)));
    return img;
}

// The left half of the proscenium: a pillar and a valance with a gold fringe. The right one is
// its mirror.
Image stagePiece() {
    // Nothing is painted in the first 60 columns; the pillar starts there, and the valance runs
    // from it to the right edge.
    Image img(900, 512);
    img.rect(60, 0, 95, 512, Paint::linear({60, 0}, darker(kVelvet, 0.3f), {155, 0}, kVelvet));
    img.rect(140, 0, 15, 512, kGold);
    img.rect(60, 0, 840, 70, Paint::vertical(0, darker(kVelvet, 0.35f), 70, kVelvet));
    // Scallops of half-width 36 stand 70 apart, so neighbours overlap by 2 pixels and leave no
    // gap. They reach down to y = 88, and the gold band painted next covers their tips.
    for (int i = 0; i < 12; ++i) {
        float cx = 95.0f + 70.0f * i;
        img.ellipse(cx, 70, 36, 18, kVelvet);
    }
    img.rect(60, 82, 840, 8, kGold);
    for (int i = 0; i < 84; ++i) img.rect(62.0f + 10.0f * i, 88, 4, 10, darker(kGold, 0.15f));
    return img;
}

Image curtain() {
    Image img(450, 227);
    // Nine folds of 50 pixels fill the width of 450. The gradient's ends are canvas positions, so
    // they move with x; the jump from light back to dark at the next fold reads as a crease.
    for (int i = 0; i < 9; ++i) {
        float x = 50.0f * i;
        img.rect(
            x, 0, 50, 227,
            Paint::linear({x, 0}, darker(kVelvet, 0.35f), {x + 50, 0}, lighter(kVelvet, 0.1f)));
    }
    img.rect(0, 212, 450, 15, kGold);
    for (int i = 0; i < 45; ++i) img.rect(2.0f + 10.0f * i, 220, 5, 7, darker(kGold, 0.2f));
    return img;
}

// Idle and pressed buttons have the same shape and differ in shade alone, so swapping one picture
// for the other moves nothing on screen.
Image roundButton(Color base, bool pressed) {
    Image img(96, 96);
    Color c = pressed ? darker(base, 0.25f) : base;
    img.circle(48, 48, 44, Paint::vertical(4, lighter(c, 0.3f), 92, darker(c, 0.15f)));
    img.strokeCircle(48, 48, 44, 5, colors::ink);
    return img;
}

Image backButton(Color base, bool pressed) {
    Image img = roundButton(base, pressed);
    img.polygon({{22, 48}, {48, 24}, {48, 38}, {74, 38}, {74, 58}, {48, 58}, {48, 72}},
                colors::white);
    img.strokePolygon({{22, 48}, {48, 24}, {48, 38}, {74, 38}, {74, 58}, {48, 58}, {48, 72}}, 3,
                      colors::ink);
    return img;
}

Image recordButton(bool pressed) {
    Image img = roundButton(rgb(0xECF0F1), pressed);
    img.circle(48, 40, 22, rgb(0xE74C3C));
    img.strokeCircle(48, 40, 22, 3, colors::ink);
    img.textCentred(48, 76, "REC", labelStyle(18, rgb(0xE74C3C)));
    return img;
}

Image musicIcon(bool on) {
    Image img(84, 84);
    img.circle(42, 42, 39, on ? rgb(0x27AE60) : rgb(0x95A5A6));
    img.strokeCircle(42, 42, 39, 4, colors::ink);
    img.ellipse(32, 58, 11, 8, colors::white);
    img.ellipse(56, 52, 11, 8, colors::white);
    img.line(42, 58, 42, 20, 5, colors::white);
    img.line(66, 52, 66, 16, 5, colors::white);
    img.line(42, 21, 66, 16, 7, colors::white);
    if (!on) img.line(16, 68, 68, 16, 8, rgb(0xC0392B));
    return img;
}

Image instrumentButton(bool pressed) {
    Image img(120, 96);
    Color c = pressed ? rgb(0xB9770E) : rgb(0xF39C12);
    img.badge(3, 3, 114, 90, 22, Paint::vertical(3, lighter(c, 0.3f), 93, c), 5);
    img.polygon({{104, 40}, {114, 48}, {104, 56}}, colors::white);
    return img;
}

Image iconKeyboard() {
    Image img(84, 60);
    img.badge(2, 2, 80, 56, 8, colors::white, 3);
    for (int i = 1; i < 6; ++i) img.line(2 + 13.3f * i, 2, 2 + 13.3f * i, 58, 2, colors::ink);
    // Boundary 3 is left out because no black key lies between mi and fa, the same gap as in
    // kBlackKeySlots. Subtracting 4 centres the 8-pixel key on its line.
    for (int i : {1, 2, 4, 5}) img.rect(2 + 13.3f * i - 4, 2, 8, 32, colors::ink);
    return img;
}

Image iconDrum() {
    Image img(84, 60);
    img.rect(14, 18, 56, 30, rgb(0xD35400));
    img.ellipse(42, 48, 28, 9, darker(rgb(0xD35400), 0.3f));
    img.ellipse(42, 18, 28, 9, rgb(0xF5EEF8));
    img.strokeEllipse(42, 18, 28, 9, 3, colors::ink);
    img.line(50, 4, 30, 16, 4, rgb(0x6E2C00));
    img.line(62, 6, 48, 16, 4, rgb(0x6E2C00));
    return img;
}

Image iconGuitar() {
    Image img(84, 60);
    // The neck runs on to x = 46, under the body circle that begins at 40, so it must be painted
    // before the body.
    img.line(6, 30, 46, 30, 8, rgb(0x6E2C00));
    img.circle(56, 26, 16, kWood);
    img.circle(66, 36, 18, kWood);
    img.circle(60, 31, 6, rgb(0x3B1F0A));
    img.rect(2, 24, 10, 12, rgb(0x3B1F0A));
    return img;
}

Image keyboard() {
    Image img(kKeyboardWidth, kKeyboardHeight);
    img.badge(2, 2, kKeyboardWidth - 4, kKeyboardHeight - 4, 24,
              Paint::vertical(0, rgb(0x34495E), kKeyboardHeight, rgb(0x1C2833)), 5);
    // The key edges are measured upwards from the bottom, so they are turned over here: 300 - 280
    // = 20 becomes the top and 300 - 20 = 280 the bottom.
    const float top = float(kKeyboardHeight - kKeyTop),
                bottom = float(kKeyboardHeight - kKeyBottom);
    for (int i = 0; i < 10; ++i) {
        float x = float(kKeyLeft + kWhiteKeyWidth * i);
        img.roundRect(x + 2, top, float(kWhiteKeyWidth) - 4, bottom - top, 8,
                      Paint::vertical(top, colors::white, bottom, rgb(0xE5E8E8)));
        img.strokeRoundRect(x + 2, top, float(kWhiteKeyWidth) - 4, bottom - top, 8, 3, colors::ink);
        // Names a child reads; the upper octave in another colour and a little larger.
        static const char* const names[7] = {"Dó", "Ré", "Mi", "Fá", "Sol", "Lá", "Si"};
        bool upper = i >= 7;
        TextStyle st;
        st.size = upper ? 30 : 27;
        st.color = upper ? rgb(0xC0392B) : rgb(0x2471A3);
        img.textCentred(float(whiteKeyCentreX(i)), bottom - 30, names[i % 7], st);
    }
    return img;
}

// Idle black keys are sprites of their own, drawn over the white keys' highlights.
Image blackKey() {
    // The braces matter: with round brackets, int(kBlackKeyWidth) would be read as a parameter,
    // and the line would declare a function instead of an image.
    Image img{int(kBlackKeyWidth), int(kBlackKeyHeight)};
    img.roundRect(4, 0, img.width() - 8.0f, float(img.height()), 6,
                  Paint::vertical(0, rgb(0x2C3E50), float(img.height()), colors::ink));
    return img;
}

Image whiteKeyOn() {
    // 106 pixels matches the width painted for an idle key, 110 less the gap of 4. Both gradient
    // colours are translucent, so the key and its name show through the glow.
    Image img{int(kWhiteKeyWidth) - 4, int(kWhiteKeyHeight) - 2};
    img.roundRect(0, 0, float(img.width()), float(img.height()), 8,
                  Paint::vertical(0, rgba(0xFFE06688), float(img.height()), rgba(0xF5B041E0)));
    img.strokeRoundRect(1.5f, 1.5f, img.width() - 3.0f, img.height() - 3.0f, 8, 3, rgb(0xE67E22));
    return img;
}

Image blackKeyOn() {
    Image img{int(kBlackKeyWidth), int(kBlackKeyHeight)};
    // Same outline as blackKey() and opaque colours, so the lit sprite fully covers the idle one
    // when laid on the same spot.
    img.roundRect(4, 0, img.width() - 8.0f, float(img.height()), 6,
                  Paint::vertical(0, rgb(0x8E44AD), float(img.height()), rgb(0xF5B041)));
    return img;
}

Image drum() {
    Image img(kDrumWidth, kDrumHeight);
    // A pole from the cymbal's centre to the bottom edge, with two splayed feet. It is painted
    // before the disc, which then hides the upper part of the pole.
    auto stand = [&](float x, float y) {
        img.line(x, y, x, float(kDrumHeight), 6, rgb(0x7F8C8D));
        img.line(x, float(kDrumHeight) - 8, x - 30, float(kDrumHeight), 5, rgb(0x7F8C8D));
        img.line(x, float(kDrumHeight) - 8, x + 30, float(kDrumHeight), 5, rgb(0x7F8C8D));
    };
    for (const Pad& p : kPads) {
        float cx = float(p.x), cy = float(kDrumHeight - p.y), r = float(p.r);
        Color shell = rgb(p.colour);
        // The names decide which pads are cymbals, so renaming one of these two in kPads without a
        // change here would paint it as a drum. The std::string is needed because == on two char
        // pointers would compare addresses.
        bool cymbal = std::string(p.name) == "chimbal" || std::string(p.name) == "prato";
        if (cymbal) {
            stand(cx, cy);
            img.ellipse(
                cx, cy, r, r,
                Paint::radial({cx - r * 0.3f, cy - r * 0.3f}, r, lighter(shell, 0.5f), shell));
            img.strokeCircle(cx, cy, r, 4, colors::ink);
            for (float k = 0.3f; k < 1.0f; k += 0.25f)
                img.strokeCircle(cx, cy, r * k, 2, darker(shell, 0.25f));
        } else {
            img.circle(cx, cy, r, darker(shell, 0.1f));
            img.circle(cx, cy, r * 0.86f, Paint::radial({cx, cy}, r, rgb(0xFDFEFE), rgb(0xD5D8DC)));
            img.strokeCircle(cx, cy, r, 5, colors::ink);
            img.strokeCircle(cx, cy, r * 0.86f, 3, shell);
        }
        // Dark letters on the pale drum heads, light ones on the cymbals' metal.
        std::string label = p.name;
        // The cast keeps toupper defined, since a plain char may be negative. A single byte is
        // changed, which suits the ASCII names in kPads: "tom" becomes "Tom".
        label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
        TextStyle st = labelStyle(r > 100 ? 34 : 26);
        if (!cymbal) {
            st.color = darker(shell, 0.35f);
            st.outline = colors::white;
        }
        // The pale head is 2 * 0.86 = 1.72 radii wide, so a limit of 1.7 keeps the word on it: 136
        // pixels for a radius of 80.
        img.textFitted(cx, cy, r * 1.7f, label, st);
    }
    return img;
}

Image padOn(const Pad& p) {
    // The side is the pad's diameter, so the picture covers the pad exactly when centred on it: a
    // radius of 72 gives 144 x 144.
    int d = int(2 * p.r);
    Image img(d, d);
    float c = float(p.r);
    img.circle(c, c, c - 1, Paint::radial({c, c}, c, rgba(0xFFF9C4C0), rgba(0xF5B04180)));
    img.strokeCircle(c, c, c - 4, 7, rgb(0xF39C12));
    return img;
}

Image guitar() {
    Image img(kGuitarWidth, kGuitarHeight);
    // Turns the header's upward y into canvas y: string 1 at 60 lands on 240, string 6 at 240
    // lands on 60.
    auto Y = [](double y) { return float(kGuitarHeight - y); };
    // Body, sound hole, neck with frets, head, bridge.
    img.circle(900, 150, 138, Paint::radial({880, 130}, 170, lighter(kWood, 0.25f), kWood));
    img.circle(1090, 150, 148, Paint::radial({1070, 130}, 180, lighter(kWood, 0.25f), kWood));
    img.strokeCircle(900, 150, 138, 4, darker(kWood, 0.5f));
    img.strokeCircle(1090, 150, 148, 4, darker(kWood, 0.5f));
    img.circle(960, 150, 58, rgb(0x3B1F0A));
    img.strokeCircle(960, 150, 64, 6, kGold);
    const float neckTop = Y(262), neckBottom = Y(38);
    // Starts at the nut and runs 30 pixels past the sixth fret, to x = 860. That end lies over the
    // body, which is therefore painted first.
    img.rect(float(kNutX), neckTop, float(fretArea(6).x1 - kNutX) + 30, neckBottom - neckTop,
             Paint::vertical(neckTop, rgb(0x5D4037), neckBottom, rgb(0x3E2723)));
    img.roundRect(0, neckTop - 12, float(kNutX), neckBottom - neckTop + 24, 20, rgb(0x4E342E));
    for (int i = 0; i < 3; ++i) {
        img.circle(30, neckTop + 10 + 35 * i, 9, kGold);
        img.circle(80, neckTop + 10 + 35 * i, 9, kGold);
    }
    img.rect(float(kNutX) - 4, neckTop, 10, neckBottom - neckTop, rgb(0xF2F3F4));
    // Wire i closes fret area i, so the bars stand at x = 230, 350 and on to 830. The inlay dots
    // sit half a width back, in the middle of areas 3 and 5: x = 410 and 650.
    for (int i = 1; i <= 6; ++i) {
        float x = float(kNutX + i * kFretWidth);
        img.rect(x - 3, neckTop, 6, neckBottom - neckTop, rgb(0xBDC3C7));
        float cx = float(kNutX + (i - 0.5) * kFretWidth);
        if (i == 3 || i == 5) img.circle(cx, 150, 10, rgb(0xF2F3F4));
    }
    img.roundRect(float(kBridgeX) - 14, Y(250), 28, Y(50) - Y(250), 6, rgb(0x3E2723));
    // The idle strings, thicker towards string 6.
    for (int s = 1; s <= 6; ++s)
        img.line(float(kNutX), Y(stringY(s)), float(kBridgeX), Y(stringY(s)), 1.5f + 0.5f * s,
                 rgb(0xE5E7E9));
    return img;
}

Image stringOn() {
    // As long as a painted string with 20 pixels more at both ends, and as high as the spacing of
    // the strings, so a lit one does not spill onto its neighbours.
    Image img{int(kStringX1 - kStringX0), int(kStringHeight)};
    float h = float(kStringHeight);
    // Two gradients mirror each other about the middle, y = 18: the glow rises to alpha 0xC0 there
    // and fades again below. The bright core line covers the place where they meet.
    img.roundRect(0, 2, float(img.width()), h - 4, (h - 4) / 2,
                  Paint::vertical(2, rgba(0xFFE08200), h / 2, rgba(0xFFE082C0)));
    img.roundRect(0, h / 2, float(img.width()), h / 2 - 2, (h - 4) / 4,
                  Paint::vertical(h / 2, rgba(0xFFE082C0), h - 2, rgba(0xFFE08200)));
    img.line(4, h / 2, img.width() - 4.0f, h / 2, 5, rgb(0xFFF59D));
    return img;
}

// Parts of a boy: shirt and hair colours tell the two apart.
void writeBoyParts(Pack& pack, const BoyLook& look, Color shirt, Color hair, bool headphones) {
    // Part sizes and shapes are the same for both boys; look supplies the paths, so the two calls
    // need different looks to yield two sets of files.
    const Color skin = rgb(0xF5CBA7);
    Image legs(90, 110);
    legs.roundRect(10, 0, 30, 96, 10, rgb(0x1F618D));
    legs.roundRect(50, 0, 30, 96, 10, rgb(0x1F618D));
    legs.roundRect(2, 92, 42, 16, 8, colors::ink);
    legs.roundRect(46, 92, 42, 16, 8, colors::ink);
    pack.writePng(look.legs, legs);

    Image body(120, 120);
    body.badge(6, 4, 108, 112, 30, Paint::vertical(4, lighter(shirt, 0.2f), 116, shirt), 4);
    body.star(60, 60, 26, 11, 5, 0, kGold);
    pack.writePng(look.body, body);

    Image arm(34, 110);
    arm.roundRect(4, 0, 26, 92, 13, shirt);
    arm.strokeRoundRect(4, 0, 26, 92, 13, 3, colors::ink);
    arm.circle(17, 96, 13, skin);
    arm.strokeCircle(17, 96, 13, 3, colors::ink);
    pack.writePng(look.arm, arm);

    Image head(130, 130);
    head.circle(65, 70, 52, skin);
    head.strokeCircle(65, 70, 52, 4, colors::ink);
    // The hair follows the face's outline to cover its top, and ends at y = 54, above the eyes,
    // which begin at 61.
    head.ellipse(65, 30, 50, 24, hair);
    head.circle(46, 68, 7, colors::ink);
    head.circle(84, 68, 7, colors::ink);
    head.circle(48, 66, 2.5f, colors::white);
    head.circle(86, 66, 2.5f, colors::white);
    head.polyline({{44, 90}, {54, 100}, {65, 103}, {76, 100}, {86, 90}}, 5, rgb(0xA93226));
    if (headphones) {
        head.polyline({{14, 74}, {20, 30}, {65, 10}, {110, 30}, {116, 74}}, 8, rgb(0x17202A));
        head.roundRect(4, 60, 20, 34, 8, rgb(0xE74C3C));
        head.roundRect(106, 60, 20, 34, 8, rgb(0xE74C3C));
    }
    pack.writePng(look.head, head);
}

Image clock() {
    Image img(112, 112);
    img.circle(56, 56, 52, rgb(0xFDFEFE));
    img.strokeCircle(56, 56, 52, 6, rgb(0xE74C3C));
    for (int i = 0; i < 12; ++i) {
        // Angles run clockwise from the top, as in slice(). The quarter marks are longer and
        // thicker; i = 3 runs from (94, 56) to (103, 56).
        float a = i * 30 * kPi / 180;
        float r0 = i % 3 == 0 ? 38.0f : 43.0f;
        img.line(56 + r0 * std::sin(a), 56 - r0 * std::cos(a), 56 + 47 * std::sin(a),
                 56 - 47 * std::cos(a), i % 3 == 0 ? 4.0f : 2.0f, colors::ink);
    }
    img.circle(56, 56, 6, colors::ink);
    return img;
}

Image clockMark() {
    // A quarter pie with its corner at the bottom left: the sprite turns it about that corner.
    Image img(46, 46);
    img.polygon(slice(0, 46, 45, 0, 90), rgba(0xE74C3CB0));
    return img;
}

Image clockHand() {
    Image img(10, 50);
    img.roundRect(1, 0, 8, 50, 4, rgb(0xC0392B));
    return img;
}

Image number(const char* digit, Color c) {
    Image img(130, 130);
    img.circle(65, 65, 60, Paint::radial({50, 50}, 70, lighter(c, 0.4f), c));
    img.strokeCircle(65, 65, 60, 6, colors::ink);
    img.textCentred(65, 67, digit, labelStyle(92));
    return img;
}

}  // namespace

BoyLook boyLook() {
    return {"Jogo02/BoyLegs.png", "Jogo02/BoyBody.png", "Jogo02/BoyArm.png", "Jogo02/BoyHead.png"};
}

BoyLook recordBoyLook() {
    return {"Jogo02/RecordBoyLegs.png", "Jogo02/RecordBoyBody.png", "Jogo02/RecordBoyArm.png",
            "Jogo02/RecordBoyHead.png"};
}

// pad indexes kPads directly, so it must lie within 0 to 4; 0 gives "Jogo02/PadOn_bumbo.png".
std::string padOnPicture(int pad) {
    return std::string("Jogo02/PadOn_") + kPads[pad].name + ".png";
}

void writeBandPictures(Pack& pack) {
    pack.writePng(kBackground, background());
    pack.writePng(kRecordBackdrop, recordBackdrop());
    Image piece = stagePiece();
    pack.writePng(kStageLeft, piece);
    pack.writePng(kStageRight, piece.flippedX());
    Image cur = curtain();
    pack.writePng(kCurtainLeft, cur);
    pack.writePng(kCurtainRight, cur.flippedX());
    pack.writePng(kBackButton, backButton(rgb(0x3498DB), false));
    pack.writePng(kBackButtonOn, backButton(rgb(0x3498DB), true));
    pack.writePng(kRecordBack, backButton(rgb(0xE74C3C), false));
    pack.writePng(kRecordBackOn, backButton(rgb(0xE74C3C), true));
    pack.writePng(kRecordButton, recordButton(false));
    pack.writePng(kRecordButtonOn, recordButton(true));
    pack.writePng(kMusicOn, musicIcon(true));
    pack.writePng(kMusicOff, musicIcon(false));
    pack.writePng(kInstrumentButton, instrumentButton(false));
    pack.writePng(kInstrumentButtonOn, instrumentButton(true));
    pack.writePng(kIconKeyboard, iconKeyboard());
    pack.writePng(kIconDrum, iconDrum());
    pack.writePng(kIconGuitar, iconGuitar());
    pack.writePng(kKeyboard, keyboard());
    pack.writePng(kWhiteKeyOn, whiteKeyOn());
    pack.writePng(kBlackKey, blackKey());
    pack.writePng(kBlackKeyOn, blackKeyOn());
    pack.writePng(kDrum, drum());
    // The limit follows the size of kPads; another pad needs a larger one here, or its lit picture
    // is not written.
    for (int i = 0; i < 5; ++i) pack.writePng(padOnPicture(i), padOn(kPads[i]));
    pack.writePng(kGuitar, guitar());
    pack.writePng(kStringOn, stringOn());
    writeBoyParts(pack, boyLook(), rgb(0x27AE60), rgb(0x6E2C00), false);
    writeBoyParts(pack, recordBoyLook(), rgb(0x8E44AD), rgb(0x17202A), true);
    pack.writePng(kClock, clock());
    pack.writePng(kClockMark, clockMark());
    pack.writePng(kClockHand, clockHand());
    pack.writePng(kNumber3, number("3", rgb(0xE74C3C)));
    pack.writePng(kNumber2, number("2", rgb(0xF39C12)));
    pack.writePng(kNumber1, number("1", rgb(0x27AE60)));
}

}  // namespace assetgen::band
