/*
 * Draws the pictures of the piano game and writes them into a Pack, together with the layouts that
 * place them. Small functions each return one Image; generatePianoArt stores the results under
 * fixed paths and builds Node trees that refer to those same paths. The keyboard constants and the
 * two key tables feed both the drawing and the layouts, so the single key pictures land on the
 * keys painted in the whole keyboard. Picture coordinates run down from the top, while node
 * positions run up from the bottom.
 */
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "tools/assetgen/scenes/Scenes.h"

namespace assetgen {

namespace {

using namespace layout;

constexpr float kPi = 3.14159265f;

// The keyboard, in picture pixels of "Jogo01/piano.png". The keys fill the picture below a rim.
constexpr int kPianoW = 1120, kPianoH = 300, kRim = 24;
constexpr int kKeysH = kPianoH - kRim;  // 276
// Ten white keys of 112 fill the 1120 of kPianoW exactly, so a change to the key width or the
// number of keys has to keep that product.
constexpr int kWhiteW = 112;
constexpr int kBlackW = 70, kBlackH = 170;

// The name becomes the node name in Piano.csb and, with "_over" added, in PianoOver.csb. The place
// in the table sets the key's position and its tag, so reordering entries moves keys and renumbers
// them.
struct WhiteKey {
    const char* name;
    bool notchLeft, notchRight;  // a black key covers this side
};
// The notches must agree with kBlack: a black key after white key i needs notchRight on i and
// notchLeft on i + 1. For fa_s, after key 3, these are fa and sol. No black key follows keys 2 and
// 6, so mi and si have no right notch.
constexpr WhiteKey kWhite[10] = {
    {"do", false, true},  {"re", true, true},    {"mi", true, false}, {"fa", false, true},
    {"sol", true, true},  {"la", true, true},    {"si", true, false}, {"do_2", false, true},
    {"re_2", true, true}, {"mi_2", true, false},
};
struct BlackKey {
    const char* name;
    int afterWhite;  // sits on the boundary after this white key
};
// The two top black keys carry the names the key sounds use.
constexpr BlackKey kBlack[7] = {{"do_s", 0}, {"re_s", 1},  {"fa_s", 3}, {"sol_s", 4},
                                {"la_s", 5}, {"do_2s", 7}, {"re_2s", 8}};

// Key centres in the piano node's space (points, y up, from its bottom-left corner).
float whiteCentreX(int i) {
    // Half a key in, then one key width per step: 56 for key 0, 168 for key 1 and 1064 for key 9.
    return kWhiteW * 0.5f + kWhiteW * i;
}
float blackCentreX(int i) {
    // afterWhite counts from zero, so the boundary is the right edge of that key: fa_s has 3 and
    // is centred at 112 * 4 = 448, between fa and sol.
    return float(kWhiteW * (kBlack[i].afterWhite + 1));
}
constexpr float kWhiteCentreY = kKeysH * 0.5f;
// Black keys hang from the rim: the centre is 276 - 85 = 191, so they cover heights 106 to 276 and
// leave the lower 106 of the white keys free.
constexpr float kBlackCentreY = kKeysH - kBlackH * 0.5f;

const Color kWood = rgb(0xB5651D);
const Color kWoodDark = rgb(0x7A3E12);
const Color kGrass = rgb(0x6CC24A);

// An outline width of 0 or less stands for 8 % of the text size, such as 4.8 for size 60, so
// passing 0 does not switch the outline off.
TextStyle style(float size, Color c, Color outline = colors::ink, float outlineWidth = 0) {
    TextStyle s;
    s.size = size;
    s.color = c;
    s.outline = outline;
    s.outlineWidth = outlineWidth > 0 ? outlineWidth : size * 0.08f;
    return s;
}

// A white key's visible shape: the full key minus the corners where black keys lie over it.
std::vector<Point> whiteKeyShape(bool notchLeft, bool notchRight, float inset) {
    // The points go once round the outline, from the top left along the top and down the right
    // side. n is half a black key, because each one straddles a boundary. With an inset of 2, "do"
    // gives (2,2), (75,2), (75,172), (110,172), (110,274), (2,274).
    const float w = kWhiteW, h = kKeysH, n = kBlackW * 0.5f, b = kBlackH;
    std::vector<Point> pts;
    pts.push_back({notchLeft ? n + inset : inset, inset});
    pts.push_back({notchRight ? w - n - inset : w - inset, inset});
    if (notchRight) {
        pts.push_back({w - n - inset, b + inset});
        pts.push_back({w - inset, b + inset});
    }
    pts.push_back({w - inset, h - inset});
    pts.push_back({inset, h - inset});
    // The left notch has to come last, since the path climbs the left side back to its first
    // point; added earlier, the outline would cross itself.
    if (notchLeft) {
        pts.push_back({inset, b + inset});
        pts.push_back({n + inset, b + inset});
    }
    return pts;
}

std::string whitePicture(const WhiteKey& k, const char* kind) {
    // The suffix tells which sides are cut: "e" for the left, "d" for the right, "ed" for both. A
    // key without notches would also get "d", but kWhite has none.
    std::string shape = k.notchLeft && k.notchRight ? "ed" : (k.notchLeft ? "e" : "d");
    return std::string("Jogo01/tecla_branca_") + kind + "_" + shape + ".png";
}

// Both states use the same shape and differ in colours and outline, so a flash covers just the
// visible part of its key and not the black keys beside it.
Image whiteKeyImage(const WhiteKey& k, bool flash) {
    Image img(kWhiteW, kKeysH);
    auto shape = whiteKeyShape(k.notchLeft, k.notchRight, 2);
    if (flash) {
        img.polygon(shape, Paint::vertical(0, rgba(0xFFF59DE0), kKeysH, rgba(0xFFC400E0)));
        img.strokePolygon(shape, 5, rgb(0xFF9800));
    } else {
        img.polygon(shape, Paint::vertical(0, rgb(0xBFD9F2), kKeysH, rgb(0x8DB8E8)));
        img.strokePolygon(shape, 3, colors::ink);
    }
    return img;
}

// The body starts at y 0, flush with the rim, and keeps 2 pixels free at the sides and the bottom.
// pianoImage paints its black keys with the same offsets, so this picture covers the painted key
// exactly.
Image blackKeyImage(bool flash) {
    Image img(kBlackW, kBlackH);
    if (flash) {
        img.roundRect(2, 0, kBlackW - 4, kBlackH - 2, 8,
                      Paint::vertical(0, rgba(0xFFE082F0), kBlackH, rgba(0xFF9800F0)));
        img.strokeRoundRect(2, 0, kBlackW - 4, kBlackH - 2, 8, 4, rgb(0xE65100));
    } else {
        img.roundRect(2, 0, kBlackW - 4, kBlackH - 2, 8,
                      Paint::vertical(0, rgb(0x3A4A6B), kBlackH, rgb(0x5C77A8)));
        img.strokeRoundRect(2, 0, kBlackW - 4, kBlackH - 2, 8, 3, colors::black);
    }
    return img;
}

Image pianoImage() {
    Image img(kPianoW, kPianoH);
    // Painting runs from back to front: dark ground, white keys, black keys, then the rim.
    img.rect(0, 0, kPianoW, kPianoH, rgb(0x222222));
    for (int i = 0; i < 10; ++i) {
        Image key(kWhiteW, kKeysH);
        // White keys are drawn whole here, without notches, because the black keys are painted
        // over their corners afterwards.
        auto shape = whiteKeyShape(false, false, 2);
        key.polygon(shape, Paint::vertical(0, colors::white, kKeysH, rgb(0xE8E8E8)));
        key.strokePolygon(shape, 3, rgb(0x555555));
        img.draw(key, kWhiteW * i, kRim);
    }
    for (int i = 0; i < 7; ++i) {
        // From the centre to the left edge: the first black key is centred at 112 and starts at
        // 77.
        const float x = blackCentreX(i) - kBlackW * 0.5f;
        img.roundRect(x + 2, kRim, kBlackW - 4, kBlackH - 2, 8,
                      Paint::vertical(kRim, rgb(0x111111), kRim + kBlackH, rgb(0x3A3A3A)));
        img.rect(x + 10, kRim + 6, 8, kBlackH - 30, rgba(0xFFFFFF30));
    }
    img.rect(0, 0, kPianoW, kRim, Paint::vertical(0, rgb(0xC0392B), kRim, rgb(0x7B1E14)));
    img.rect(0, kRim - 4, kPianoW, 4, rgb(0x4A0E08));
    return img;
}

Image starImage(int size, Color fill, Color edge) {
    Image img(size, size);
    const float c = size * 0.5f;
    img.star(c, c, size * 0.48f, size * 0.22f, 5, 0,
             Paint::radial({c, c * 0.8f}, size * 0.5f, lighter(fill, 0.5f), fill));
    // The outline follows slightly smaller radii than the fill, which keeps its width inside the
    // picture. The floor of 2 pixels matters for sizes under 40; sizes 64 and 84 get 3.2 and 4.2.
    img.strokeStar(c, c, size * 0.46f, size * 0.21f, 5, 0, std::max(2.0f, size * 0.05f), edge);
    return img;
}

// The turning hill the board stands on: the song signboard on one side, the boy on the other.
Image hillImage(int d) {
    Image img(d, d);
    // c serves as both the centre and the outer radius; for a diameter of 1400 it is 700.
    const float c = d * 0.5f;
    img.circle(c, c, c - 2, Paint::radial({c, c}, c, rgb(0x4E9A2E), kGrass));
    img.strokeCircle(c, c, c - 4, 6, rgb(0x3B7A22));
    img.circle(c, c, c * 0.18f, rgb(0x8D6E63));
    img.strokeCircle(c, c, c * 0.18f, 6, rgb(0x5D4037));
    const Color petals[4] = {rgb(0xFFEB3B), rgb(0xF06292), colors::white, rgb(0xBA68C8)};
    // One flower every 10 degrees, on three rings in turn: with c at 700 the radii are 664, 642
    // and 620. Four petal colours against three rings make the pattern repeat after 12 flowers.
    for (int i = 0; i < 36; ++i) {
        const float a = (i * 10.0f + 3.0f) * kPi / 180.0f;
        const float r = c - 36 - (i % 3) * 22;
        const float x = c + std::cos(a) * r, y = c + std::sin(a) * r;
        img.circle(x, y, 11, petals[i % 4]);
        img.circle(x, y, 4, rgb(0xFF9800));
    }
    return img;
}

Image signboardImage(int w, int h) {
    Image img(w, h);
    const float postW = 40;
    // Posts go in before the plank so that it hides their upper ends. The second post is placed by
    // its left edge, hence the - postW: at width 1200 they cover 216 to 256 and 944 to 984, the
    // same distance from both sides.
    for (float px : {w * 0.18f, w * 0.82f - postW})
        img.badge(px, h * 0.5f, postW, h * 0.5f, 6, kWoodDark, 4);
    const float bh = h * 0.8f;
    img.badge(0, 0, float(w), bh, 36, Paint::vertical(0, lighter(kWood, 0.25f), bh, kWood), 6);
    for (int i = 1; i < 4; ++i)
        img.line(30, bh * i / 4.0f, w - 30, bh * i / 4.0f, 3, withAlpha(kWoodDark, 120));
    // The heading stays above the first grain line, at 112 for the height of 560, because the song
    // buttons cover the middle of the plank.
    img.textFitted(w * 0.5f, 62, w - 80, "Escolha uma música", style(60, colors::white));
    return img;
}

Image songButtonImage(int number, const char* title, Color base, bool pressed) {
    const int w = 320, h = 260;
    Image img(w, h);
    // A press changes just the upper colour of the gradient, from lighter to darker. Size and
    // contents stay put, so nothing jumps when the button swaps pictures.
    Color top = pressed ? darker(base, 0.2f) : lighter(base, 0.3f);
    img.badge(4, 4, w - 8, h - 8, 30, Paint::vertical(0, top, h, darker(base, 0.1f)), 6);
    img.circle(70, 70, 44, colors::white);
    img.strokeCircle(70, 70, 44, 5, colors::ink);
    img.textCentred(70, 72, std::to_string(number), style(58, base, colors::ink, 3));
    // a quaver
    img.ellipse(205, 120, 26, 19, colors::white);
    img.rect(224, 40, 9, 80, colors::white);
    img.polygon({{233, 40}, {268, 62}, {268, 78}, {233, 58}}, colors::white);
    img.textFitted(w * 0.5f, 205, w - 40, title, style(46, colors::white));
    return img;
}

// The boy, in parts so that the timeline can move head and arms.
Image boyBody() {
    Image img(140, 190);
    // Legs begin at 110 and the shirt, drawn later, ends at 128, so the shirt hides where they
    // join. The shoes end at 190, the bottom of the picture, which lets the layout stand the
    // figure on its feet.
    img.roundRect(38, 110, 26, 78, 10, rgb(0x1E3A8A));  // legs
    img.roundRect(76, 110, 26, 78, 10, rgb(0x1E3A8A));
    img.roundRect(20, 180, 50, 10, 5, colors::ink);  // shoes
    img.roundRect(70, 180, 50, 10, 5, colors::ink);
    img.badge(18, 10, 104, 118, 28, Paint::vertical(0, rgb(0xF44336), 118, rgb(0xC62828)), 4);
    img.star(70, 62, 26, 11, 5, 0, rgb(0xFFEB3B));
    return img;
}

Image boyHead(bool happy) {
    Image img(124, 124);
    img.circle(62, 66, 52, rgb(0xF6C9A0));
    img.strokeCircle(62, 66, 52, 4, colors::ink);
    img.ellipse(62, 28, 50, 22, rgb(0x5D3A1A));  // hair
    img.circle(42, 62, 6, colors::ink);
    img.circle(82, 62, 6, colors::ink);
    img.circle(32, 82, 8, rgba(0xF4817066));
    img.circle(92, 82, 8, rgba(0xF4817066));
    if (happy) {
        // An open mouth made of two shapes: the ellipse covers 76 to 104, then a skin-coloured
        // rectangle hides its upper half down to 90. The rectangle spans 40 to 84, just between
        // the cheeks.
        img.ellipse(62, 90, 20, 14, rgb(0xB71C1C));
        img.rect(40, 76, 44, 14, rgb(0xF6C9A0));
    } else {
        img.polyline({{46, 88}, {54, 95}, {62, 97}, {70, 95}, {78, 88}}, 4, colors::ink);
    }
    return img;
}

Image boyArm(bool thumbUp) {
    Image img(44, 112);
    // The arm hangs down with the shoulder at the top of the picture, which is where boyFigure
    // puts the pivot.
    img.roundRect(8, 4, 28, 80, 14, rgb(0xE53935));
    img.strokeRoundRect(8, 4, 28, 80, 14, 3, colors::ink);
    img.circle(22, 92, 16, rgb(0xF6C9A0));
    img.strokeCircle(22, 92, 16, 3, colors::ink);
    if (thumbUp) img.roundRect(16, 68, 10, 18, 5, rgb(0xF6C9A0));
    return img;
}

// The boy's figure: a node of the board, upside down in the board's space so that it stands
// upright once the board has turned half a circle.
Node boyFigure(int tag, const char* name, bool okay) {
    // The anchor at the bottom centre makes the feet both the point that is placed on the hill and
    // the point the half turn goes round.
    Node fig = Node::node(name).tag(tag).size(220, 300).anchor(0.5, 0).rotation(180);
    fig.add(Node::sprite("Jogo01/menino_corpo.png").name("boyBody").pos(110, 95));
    const char* arm = okay ? "Jogo01/menino_braco_ok.png" : "Jogo01/menino_braco.png";
    // Arms hang from the shoulder, the end pose raises them; the timeline swings the shoulder
    // nodes, so the same timeline serves both figures.
    const double armRot = okay ? 160 : 20;
    // The arm's own angle adds to the shoulder's swing: with a swing of 0 to -30, the left arm
    // goes from 20 to -10, or from 160 to 130 in the end pose. The right arm mirrors this. z -1
    // puts both behind the body.
    for (int side = 0; side < 2; ++side) {
        Node shoulder =
            Node::node(side == 0 ? "boyArmL" : "boyArmR").pos(side == 0 ? 62 : 158, 180).z(-1);
        // The anchor height of 0.95 lies near the picture's top, so the arm turns about its
        // shoulder end and not about its middle.
        shoulder.add(
            Node::sprite(arm).anchor(0.5, 0.95).pos(0, 0).rotation(side == 0 ? armRot : -armRot));
        fig.add(shoulder);
    }
    // The anchor near the chin makes the head tilt about the neck. At 178 it sits just below the
    // shirt's top edge at 180, so no gap opens while it moves.
    fig.add(Node::sprite(okay ? "Jogo01/menino_cabeca_feliz.png" : "Jogo01/menino_cabeca.png")
                .name("boyHead")
                .anchor(0.5, 0.1)
                .pos(110, 178));
    return fig;
}

Image coverImage() {
    // Half the 1350 x 768 scene in each direction, so the proportions match.
    Image img(675, 384);
    img.fill(Paint::vertical(0, rgb(0x1A237E), 384, rgb(0x0D47A1)));
    img.textCentred(337, 180, "Carregando...", style(54, colors::white));
    for (int i = 0; i < 3; ++i) img.circle(297 + i * 40, 250, 10, rgb(0xFFEB3B));
    return img;
}

Image backgroundImage() {
    Image img(1350, 768);
    img.fill(Paint::vertical(0, rgb(0x81D4FA), 768, rgb(0xE1F5FE)));
    img.circle(1160, 130, 70, Paint::radial({1160, 130}, 90, rgb(0xFFF176), rgb(0xFFD54F)));
    // Each cloud is a centre and a scale, applied to four shared puffs. In the second cloud, at
    // 0.7, the puff {44, -14, 52} lands at (590.8, 70.2) with radius 36.4.
    for (auto [cx, cy, s] : std::vector<std::tuple<float, float, float>>{
             {220, 120, 1.0f}, {560, 80, 0.7f}, {880, 160, 0.85f}}) {
        for (auto [dx, dy, r] : std::vector<std::tuple<float, float, float>>{
                 {0, 0, 46}, {44, -14, 52}, {92, 0, 42}, {46, 14, 40}})
            img.circle(cx + dx * s, cy + dy * s, r * s, rgba(0xFFFFFFE6));
    }
    // Both ellipses have their centres below the picture's bottom edge, so just their upper arcs
    // show; each peaks at y 540.
    img.ellipse(250, 800, 520, 260, rgb(0x9CCC65));
    img.ellipse(1100, 820, 560, 280, rgb(0x8BC34A));
    return img;
}

// A floating note of the music toggle. The game floats it 60 points up from beside the toggle's
// icon near the top edge, so the note sits low in a taller, clear picture and stays inside the
// screen at the top of its way.
Image musicNoteGlyph(int kind) {
    Image img(56, 72);
    // Kind 1 is a pair of notes joined by a beam. The other two share one shape with a flag and
    // differ in colour alone; a value outside 0 to 2 would be drawn like 2.
    const Color c = kind == 0 ? rgb(0xE91E63) : (kind == 1 ? rgb(0x3F51B5) : rgb(0x009688));
    img.ellipse(18, 58, 14, 11, c);
    img.rect(28, 8, 6, 50, c);
    if (kind == 1) {
        img.ellipse(44, 50, 11, 9, c);
        img.rect(49, 8, 5, 42, c);
        img.rect(28, 8, 26, 8, c);
    } else {
        img.polygon({{34, 8}, {52, 22}, {52, 32}, {34, 20}}, c);
    }
    return img;
}

Image musicNote(int kind) {
    Image img(56, 120);
    // The glyph fills rows 64 to 120 and is centred across, leaving the upper 64 rows clear.
    img.draw(musicNoteGlyph(kind).scaled(44, 56), 6, 64);
    return img;
}

Image musicOffIcon() {
    Image img(72, 72);
    img.circle(36, 36, 33, rgba(0xFFFFFFD0));
    img.strokeCircle(36, 36, 33, 4, colors::ink);
    img.ellipse(28, 50, 10, 8, colors::ink);
    img.rect(35, 16, 5, 34, colors::ink);
    img.polygon({{40, 16}, {52, 24}, {52, 31}, {40, 23}}, colors::ink);
    // The stroke goes on last so that it crosses out the note.
    img.line(14, 58, 58, 14, 7, rgb(0xE53935));
    return img;
}

Image backToSongsImage(bool pressed) {
    const int w = 150, h = 110;
    Image img(w, h);
    Color base = pressed ? darker(kWood, 0.2f) : kWood;
    img.badge(4, 4, w - 8, h - 8, 20, Paint::vertical(0, lighter(base, 0.3f), h, base), 5);
    // Fill and outline repeat the same point list, so change both together. The arrow keeps clear
    // of the lower right corner, where BackBoy.csb places the song mark.
    img.polygon({{24, 52}, {62, 24}, {62, 40}, {104, 40}, {104, 64}, {62, 64}, {62, 80}},
                colors::white);
    img.strokePolygon({{24, 52}, {62, 24}, {62, 40}, {104, 40}, {104, 64}, {62, 64}, {62, 80}}, 3,
                      colors::ink);
    return img;
}

Image songMark(int number, Color c) {
    Image img(44, 44);
    img.circle(22, 22, 20, c);
    img.strokeCircle(22, 22, 20, 3, colors::ink);
    img.textCentred(22, 23, std::to_string(number), style(28, colors::white, colors::ink, 2));
    return img;
}

Image gameplayPlate() {
    const int w = 800, h = 700;
    Image img(w, h);
    for (float x : {180.0f, 620.0f}) img.line(x, 0, x, 170, 14, rgb(0x8D6E63));
    // The ropes run to 170 and the plate, drawn over them, starts at 150, so their ends are
    // hidden. The nails at 180 sit at the same x as the ropes.
    const float top = 150;
    img.badge(10, top, w - 20, h - top - 10, 50,
              Paint::vertical(top, lighter(kWood, 0.3f), h, kWood), 10);
    for (float x : {180.0f, 620.0f}) img.circle(x, top + 30, 16, kWoodDark);
    img.textFitted(w * 0.5f, top + 120, w - 120, "Veja sua apresentação", style(64, colors::white));
    // a screen with a play sign
    img.badge(220, top + 200, 360, 240, 30, rgb(0x263238), 8);
    // The tip lies at top + 320, the middle height of the screen, which spans top + 200 to top +
    // 440.
    img.polygon({{360, top + 250}, {360, top + 390}, {470, top + 320}}, rgb(0xFFEB3B));
    img.strokePolygon({{360, top + 250}, {360, top + 390}, {470, top + 320}}, 5, colors::ink);
    return img;
}

}  // namespace

void generatePianoArt(Pack& pack) {
    // --- keyboard --------------------------------------------------------------------------
    pack.writePng("Jogo01/piano.png", pianoImage());
    for (const char* kind : {"down", "over"})
        for (const WhiteKey& k : kWhite) {
            // Ten keys share three shapes per kind. The first key of a shape writes the picture
            // and later ones skip it, so do, re and mi supply them all.
            std::string path = whitePicture(k, kind);
            if (!pack.has(path)) pack.writePng(path, whiteKeyImage(k, std::string(kind) == "over"));
        }
    pack.writePng("Jogo01/tecla_preta_down.png", blackKeyImage(false));
    pack.writePng("Jogo01/tecla_preta_over.png", blackKeyImage(true));

    Node pianoRoot = Node::node("pianoRoot").size(1350, 768);
    Node piano = Node::sprite("Jogo01/piano.png").name("piano").tag(29);
    // The same size as the piano picture, so the key centres used for the piano also place the
    // flashes over their keys.
    Node flashes = Node::node("pianoOver").size(kPianoW, kPianoH);
    // Tags follow the table index: 134 to 143 for white keys and 145 to 151 for black ones, with
    // 144 left out.
    for (int i = 0; i < 10; ++i) {
        piano.add(Node::sprite(whitePicture(kWhite[i], "down"))
                      .name(kWhite[i].name)
                      .tag(134 + i)
                      .pos(whiteCentreX(i), kWhiteCentreY));
        flashes.add(Node::sprite(whitePicture(kWhite[i], "over"))
                        .name(std::string(kWhite[i].name) + "_over")
                        .pos(whiteCentreX(i), kWhiteCentreY));
    }
    // z 1 keeps black keys above the white ones in both layouts.
    for (int i = 0; i < 7; ++i) {
        piano.add(Node::sprite("Jogo01/tecla_preta_down.png")
                      .name(kBlack[i].name)
                      .tag(145 + i)
                      .pos(blackCentreX(i), kBlackCentreY)
                      .z(1));
        flashes.add(Node::sprite("Jogo01/tecla_preta_over.png")
                        .name(std::string(kBlack[i].name) + "_over")
                        .pos(blackCentreX(i), kBlackCentreY)
                        .z(1));
    }
    pianoRoot.add(piano);
    pack.writeLayout("Jogo01/Piano.csb", document(pianoRoot));
    pack.writeLayout("Jogo01/PianoOver.csb", document(flashes));

    // --- stars -----------------------------------------------------------------------------
    pack.writePng("Jogo01/estrela_tecla_preta.png", starImage(64, rgb(0xAB47BC), colors::ink));
    // The stars are sized to fit their keys: 84 within a white key of 112, and 64 within a black
    // key of 70.
    pack.writePng("Jogo01/estrela_tecla_branca.png", starImage(84, rgb(0xFFC107), colors::ink));
    Node stars = Node::node("stars");
    stars.add(Node::sprite("Jogo01/estrela_tecla_preta.png").name("blackKeyStar").tag(237));
    stars.add(Node::sprite("Jogo01/estrela_tecla_branca.png").name("whiteKeyStar").tag(239));
    pack.writeLayout("Jogo01/Star.csb", document(stars));

    // --- the board: hill, signboard, song buttons, the boy and his end pose ------------------
    constexpr int kHill = 1400;
    pack.writePng("Jogo01/roda.png", hillImage(kHill));
    pack.writePng("Jogo01/placa_musicas.png", signboardImage(1200, 560));
    // number goes into the picture paths and the button name, while x is the button's centre in
    // board space.
    struct Song {
        int tag, number;
        const char* title;
        Color color;
        double x;
    };
    // Keep the songs in order of number, because the song marks further down pair songs[i] with
    // number i + 1. The centres are 380 apart, which leaves 60 between buttons 320 wide, and the
    // middle one sits on the pivot at 750.
    const Song songs[3] = {{45, 1, "Carneirinho", rgb(0x43A047), 370},
                           {40, 2, "Tororó", rgb(0x1E88E5), 750},
                           {42, 3, "Tremzinho", rgb(0xE53935), 1130}};
    for (const Song& s : songs) {
        std::string n = std::to_string(s.number);
        pack.writePng("Jogo01/botao_musica" + n + ".png",
                      songButtonImage(s.number, s.title, s.color, false));
        pack.writePng("Jogo01/botao_musica" + n + "_on.png",
                      songButtonImage(s.number, s.title, s.color, true));
    }
    pack.writePng("Jogo01/menino_corpo.png", boyBody());
    pack.writePng("Jogo01/menino_cabeca.png", boyHead(false));
    pack.writePng("Jogo01/menino_cabeca_feliz.png", boyHead(true));
    pack.writePng("Jogo01/menino_braco.png", boyArm(false));
    pack.writePng("Jogo01/menino_braco_ok.png", boyArm(true));

    // The board turns about its centre, which sits below the window; the hill's top shows.
    constexpr double kBoardW = 1500, kBoardH = 500, kPivotX = kBoardW / 2, kPivotY = kBoardH / 2;
    Node boardRoot = Node::node("jogo01").size(1350, 768);
    // With a centred anchor the board turns about (750, 250). The hill has its centre there too,
    // so it spins in place.
    Node board = Node::node("board").tag(60).size(kBoardW, kBoardH).anchor(0.5, 0.5);
    board.add(Node::sprite("Jogo01/roda.png").name("hill").pos(kPivotX, kPivotY));
    // 250 + 700 = 950, which puts the middle of the signboard at 1170.
    const double hillTop = kPivotY + kHill / 2.0;
    const double signY = hillTop + 220;
    board.add(Node::sprite("Jogo01/placa_musicas.png").name("signboard").pos(kPivotX, signY).z(1));
    for (const Song& s : songs) {
        std::string n = std::to_string(s.number);
        // Ten points above the sign's middle, a button covers rows 140 to 400 of the sign picture:
        // below the heading and above the plank's end at 448.
        board.add(
            Node::button("Jogo01/botao_musica" + n + ".png", "Jogo01/botao_musica" + n + "_on.png")
                .name("songButton" + n)
                .tag(s.tag)
                .pos(s.x, signY + 10)
                .z(2));
    }
    // The lowest point of the hill: 250 - 700 + 4 = -446, just inside the rim. Both figures stand
    // on this one spot and overlap if shown together.
    const double boyY = kPivotY - kHill / 2.0 + 4;
    board.add(boyFigure(26, "boy", false).pos(kPivotX, boyY).z(1));
    board.add(boyFigure(83, "okayBoy", true).pos(kPivotX, boyY).z(1));
    boardRoot.add(board);
    // One timeline for both figures: it moves parts both of them have.
    Timeline tl;
    // Each track ends on the value it starts with, so the 120 frames can repeat without a jump.
    tl.duration(120);
    // Tracks find their nodes by name, so these names must match the ones set in boyFigure.
    tl.add(Track("boyArmL", Property::Rotation)
               .key(0, 0.0, Ease::InOut)
               .key(30, -30.0, Ease::InOut)
               .key(60, 0.0, Ease::InOut)
               .key(90, -30.0, Ease::InOut)
               .key(120, 0.0));
    tl.add(Track("boyArmR", Property::Rotation)
               .key(0, 0.0, Ease::InOut)
               .key(30, 30.0, Ease::InOut)
               .key(60, 0.0, Ease::InOut)
               .key(90, 30.0, Ease::InOut)
               .key(120, 0.0));
    // The head makes one sway while the arms swing twice.
    tl.add(Track("boyHead", Property::Rotation)
               .key(0, -8.0, Ease::InOut)
               .key(60, 8.0, Ease::InOut)
               .key(120, -8.0));
    // Wider by 4 % and lower by 4 % at once, so the body seems to squash and not to grow.
    tl.add(Track("boyBody", Property::Scale)
               .key(0, 1.0, 1.0, Ease::InOut)
               .key(30, 1.04, 0.96, Ease::InOut)
               .key(60, 1.0, 1.0, Ease::InOut)
               .key(90, 1.04, 0.96, Ease::InOut)
               .key(120, 1.0, 1.0));
    pack.writeLayout("Jogo01/Jogo01.csb", document(boardRoot, tl));

    // --- back-to-songs button with its song marks ------------------------------------------
    pack.writePng("Jogo01/voltar_musicas.png", backToSongsImage(false));
    pack.writePng("Jogo01/voltar_musicas_on.png", backToSongsImage(true));
    Node backRoot = Node::node("backBoyRoot");
    Node backBoy = Node::button("Jogo01/voltar_musicas.png", "Jogo01/voltar_musicas_on.png")
                       .name("backBoy")
                       .tag(80);
    // The three marks share one spot on the button. Node names count from 0 but picture files from
    // 1. Their tags, 81 to 83, include the end pose's 83, which belongs to a different layout.
    for (int i = 0; i < 3; ++i) {
        std::string path = "Jogo01/marca_musica" + std::to_string(i + 1) + ".png";
        pack.writePng(path, songMark(i + 1, songs[i].color));
        backBoy.add(
            Node::sprite(path).name("songMark" + std::to_string(i)).tag(81 + i).pos(122, 28));
    }
    backRoot.add(backBoy);
    pack.writeLayout("Jogo01/BackBoy.csb", document(backRoot));

    // --- music toggle icon and floating notes ----------------------------------------------
    pack.writePng("Jogo01/musica_off.png", musicOffIcon());
    Node score = Node::node("score");
    score.add(Node::sprite("Jogo01/musica_off.png").name("pauseIcon").tag(128));
    // Notes take the tags 129 to 131, right after the icon's 128; names and files both count from
    // 1.
    for (int i = 0; i < 3; ++i) {
        std::string path = "Jogo01/nota" + std::to_string(i + 1) + ".png";
        pack.writePng(path, musicNote(i));
        score.add(Node::sprite(path).name("note" + std::to_string(i + 1)).tag(129 + i));
    }
    pack.writeLayout("Jogo01/Score.csb", document(score));

    // --- background, cover, the watch-your-performance plate -------------------------------
    pack.writePng("Jogo01/fundo.png", backgroundImage());
    Node back = Node::sprite("Jogo01/fundo.png").name("background");
    pack.writeLayout("Jogo01/Back.csb", document(back));
    // The cover and the plate are written as pictures alone, without a layout, and the plate goes
    // outside the Jogo01 folder.
    pack.writePng("Jogo01/carregando.png", coverImage());
    pack.writePng("placa_gameplay.png", gameplayPlate());
}

}  // namespace assetgen
