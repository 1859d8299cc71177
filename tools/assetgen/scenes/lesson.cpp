#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/assetgen/scenes/Scenes.h"

// Pictures and layouts of the staff lesson ("Penta/"). The lesson centres the staff on the window,
// so the staff picture is the whole 1350 x 768 backdrop and its notes sit at window coordinates.
// The mascot is placed at (1350 - 220, 180): 220 x 360, standing on the bottom edge to the right of
// the music sheet. The name labels go to the top with their left edge at x = 400.

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

struct NoteArt {
    const char* name;   // node name: chooses "Mipo/<name>.ogg", "<name>.ogg" and the sign
    const char* label;  // what the label and the sign say
    int tag;
    int step;  // staff position: 0 is the bottom line, 1 the space above it, ...
    Color colour;
};

const NoteArt kNotes[8] = {
    {"do", "Dó", 141, -2, rgb(0xE74C3C)},  {"re", "Ré", 144, -1, rgb(0xE67E22)},
    {"mi", "Mi", 147, 0, rgb(0xF1C40F)},   {"fa", "Fá", 149, 1, rgb(0x2ECC71)},
    {"sol", "Sol", 151, 2, rgb(0x1ABC9C)}, {"la", "Lá", 153, 3, rgb(0x3498DB)},
    {"si", "Si", 155, 4, rgb(0x9B59B6)},   {"do_2", "Dó", 157, 5, rgb(0xE74C3C)},
};

// Staff geometry in window points (y up).
constexpr float kSpace = 36;        // between two lines
constexpr float kBottomLine = 300;  // y of the bottom line (E)
constexpr float kFirstNoteX = 380;
constexpr float kNoteStepX = 80;
constexpr float kSheetLeft = 170, kSheetRight = 1010, kSheetBottom = 190, kSheetTop = 540;

// Note pictures: head and stem. Stems go up below the middle line and down from it.
constexpr int kNoteW = 64, kNoteH = 160;
constexpr float kHeadRx = 20, kHeadRy = 15, kStem = 3.5f * kSpace, kPad = 8;

float noteY(int step) {
    return kBottomLine + step * kSpace * 0.5f;
}
bool stemUp(int step) {
    return step < 4;
}
// Head centre in picture pixels (top-down).
float headTop(bool up) {
    return up ? kNoteH - kPad - kHeadRy : kPad + kHeadRy;
}

std::vector<Point> tiltedEllipse(float cx, float cy, float rx, float ry, float deg) {
    std::vector<Point> pts;
    float a = deg * kPi / 180;
    for (int i = 0; i < 48; ++i) {
        float t = 2 * kPi * float(i) / 48;
        float x = rx * std::cos(t), y = ry * std::sin(t);
        pts.push_back(
            {cx + x * std::cos(a) - y * std::sin(a), cy + x * std::sin(a) + y * std::cos(a)});
    }
    return pts;
}

Image notePicture(Color c, bool up) {
    Image img(kNoteW, kNoteH);
    float cx = kNoteW * 0.5f, cy = headTop(up);
    float sx = up ? cx + kHeadRx - 2 : cx - kHeadRx + 2;
    float sy = up ? cy - kStem : cy + kStem;
    img.line(sx, cy, sx, sy, 5, colors::ink);
    auto head = tiltedEllipse(cx, cy, kHeadRx, kHeadRy, -22);
    img.polygon(head, Paint::radial({cx - 6, cy - 5}, 24, lighter(c, 0.35f), c));
    img.strokePolygon(head, 3, colors::ink);
    img.ellipse(cx - 7, cy - 5, 6, 3.5f, withAlpha(colors::white, 170));
    return img;
}

// The highlight laid over a note: a warm glow around head and stem.
Image noteGlow(bool up) {
    Image img(kNoteW, kNoteH);
    float cx = kNoteW * 0.5f, cy = headTop(up);
    float sx = up ? cx + kHeadRx - 2 : cx - kHeadRx + 2;
    float sy = up ? cy - kStem : cy + kStem;
    img.line(sx, cy, sx, sy, 14, withAlpha(rgb(0xFFF3B0), 150));
    img.circle(cx, cy, 31, Paint::radial({cx, cy}, 31, rgba(0xFFFFFFE0), rgba(0xFFE06600)));
    auto head = tiltedEllipse(cx, cy, kHeadRx, kHeadRy, -22);
    img.polygon(head, Paint::radial({cx - 5, cy - 4}, 22, rgb(0xFFFFFF), rgb(0xFFE45C)));
    img.strokePolygon(head, 3, rgb(0xF39C12));
    return img;
}

// Catmull-Rom through the points, for smooth hand-drawn curves.
std::vector<Point> smooth(const std::vector<Point>& p, int per = 10) {
    std::vector<Point> out;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        Point p0 = p[i ? i - 1 : 0], p1 = p[i], p2 = p[i + 1],
              p3 = p[i + 2 < p.size() ? i + 2 : i + 1];
        for (int k = 0; k < per; ++k) {
            float t = float(k) / per, t2 = t * t, t3 = t2 * t;
            auto f = [&](float a, float b, float c, float d) {
                return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                               (-a + 3 * b - 3 * c + d) * t3);
            };
            out.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    out.push_back(p.back());
    return out;
}

// A treble clef drawn as one stroke, in staff spaces around the G line.
void trebleClef(Image& img, float cx, float bottomLineTop) {
    static const float pts[][2] = {
        {0.15f, 1.25f}, {0.35f, 0.95f}, {0.1f, 0.55f},  {-0.4f, 0.7f},   {-0.6f, 1.2f},
        {-0.3f, 1.8f},  {0.4f, 2.0f},   {0.85f, 1.4f},  {0.6f, 0.3f},    {-0.2f, -0.15f},
        {-0.95f, 0.4f}, {-1.0f, 1.5f},  {-0.4f, 2.6f},  {0.3f, 3.4f},    {0.55f, 4.2f},
        {0.35f, 4.95f}, {0.0f, 5.1f},   {-0.3f, 4.5f},  {-0.2f, 3.6f},   {0.0f, 2.5f},
        {0.2f, 1.0f},   {0.3f, -0.5f},  {0.2f, -1.15f}, {-0.2f, -1.35f}, {-0.5f, -1.1f},
    };
    std::vector<Point> p;
    for (const auto& q : pts) p.push_back({cx + q[0] * kSpace, bottomLineTop - q[1] * kSpace});
    img.polyline(smooth(p), 7, colors::ink);
    img.circle(p.back().x + 2, p.back().y - 4, 9, colors::ink);
}

// The backdrop with the music sheet and its staff. Picture y runs down: yTop(v) = 768 - v.
Image staffPicture() {
    const float H = 768;
    auto top = [&](float y) { return H - y; };
    Image img(1350, 768);
    img.fill(Paint::vertical(0, rgb(0x7FD3F7), 560, rgb(0xD9F3FF)));
    // Sun, clouds and hills.
    img.circle(1220, 110, 60, Paint::radial({1220, 110}, 90, rgb(0xFFF6A8), rgba(0xFFE46000)));
    img.circle(1220, 110, 46, rgb(0xFFE066));
    for (auto [x, y, s] :
         {std::tuple{120.0f, 90.0f, 1.0f}, {1000.0f, 60.0f, 0.8f}, {620.0f, 40.0f, 0.6f}}) {
        img.ellipse(x, y, 70 * s, 28 * s, withAlpha(colors::white, 230));
        img.ellipse(x - 35 * s, y + 8 * s, 45 * s, 22 * s, withAlpha(colors::white, 230));
        img.ellipse(x + 40 * s, y + 6 * s, 50 * s, 24 * s, withAlpha(colors::white, 230));
    }
    img.ellipse(300, top(20), 520, 190, rgb(0x8BD450));
    img.ellipse(1100, top(0), 600, 170, rgb(0x6CC24A));
    img.rect(0, top(60), 1350, 60, rgb(0x5DB33E));
    for (int i = 0; i < 40; ++i) {
        float x = 18.0f + i * 34.0f, y = top(30 + float((i * 37) % 40));
        img.circle(x, y, 5,
                   i % 3 == 0 ? rgb(0xFFFFFF) : (i % 3 == 1 ? rgb(0xFFD93D) : rgb(0xFF8FB1)));
    }
    // The sheet on an easel-like board.
    img.line(kSheetLeft + 90, top(kSheetBottom), kSheetLeft + 50, top(40), 16, rgb(0x8E5B32));
    img.line(kSheetRight - 90, top(kSheetBottom), kSheetRight - 50, top(40), 16, rgb(0x8E5B32));
    img.roundRect(kSheetLeft + 8, top(kSheetTop) + 10, kSheetRight - kSheetLeft,
                  kSheetTop - kSheetBottom, 26, withAlpha(colors::black, 50));
    img.badge(kSheetLeft, top(kSheetTop), kSheetRight - kSheetLeft, kSheetTop - kSheetBottom, 26,
              Paint::vertical(top(kSheetTop), rgb(0xFFFDF5), top(kSheetBottom), rgb(0xF5EBD3)), 5);
    // Five lines, the clef, a ledger line for the low do, and the closing bar.
    float left = kSheetLeft + 40, right = kSheetRight - 50;
    for (int i = 0; i < 5; ++i) {
        float y = top(kBottomLine + i * kSpace);
        img.line(left, y, right, y, 3, colors::ink);
    }
    img.line(right, top(kBottomLine), right, top(kBottomLine + 4 * kSpace), 4, colors::ink);
    img.line(right - 12, top(kBottomLine), right - 12, top(kBottomLine + 4 * kSpace), 2,
             colors::ink);
    trebleClef(img, left + 70, top(kBottomLine));
    float doY = top(noteY(-2));
    img.line(kFirstNoteX - 34, doY, kFirstNoteX + 34, doY, 3, colors::ink);
    return img;
}

Image labelPicture(const NoteArt& n) {
    Image img(280, 110);
    img.badge(6, 6, 268, 98, 30, Paint::vertical(6, lighter(n.colour, 0.3f), 104, n.colour), 5);
    TextStyle st;
    st.size = 68;
    st.color = colors::white;
    st.outline = colors::ink;
    st.outlineWidth = 5;
    img.textFitted(140, 55, 240, n.label, st);
    return img;
}

Image labelFlashPicture() {
    Image img(300, 130);
    img.strokeRoundRect(10, 10, 280, 110, 34, 16, rgba(0xFFF7C060));
    img.strokeRoundRect(14, 14, 272, 102, 32, 7, rgba(0xFFFFFFE0));
    for (auto [x, y] :
         {std::pair{24.0f, 20.0f}, {276.0f, 20.0f}, {24.0f, 110.0f}, {276.0f, 110.0f}})
        img.star(x, y, 16, 6, 4, 0, rgb(0xFFF3A0));
    return img;
}

Image backButton(bool pressed) {
    Image img(110, 110);
    Color c = pressed ? rgb(0xC0392B) : rgb(0xE74C3C);
    img.circle(55, 59, 50, withAlpha(colors::black, 60));
    img.circle(55, 55, 50, Paint::radial({45, 40}, 60, lighter(c, 0.3f), c));
    img.strokeCircle(55, 55, 50, 5, colors::ink);
    img.polygon({{28, 55}, {56, 30}, {56, 45}, {82, 45}, {82, 65}, {56, 65}, {56, 80}},
                colors::white);
    img.strokePolygon({{28, 55}, {56, 30}, {56, 45}, {82, 45}, {82, 65}, {56, 65}, {56, 80}}, 3,
                      colors::ink);
    return img;
}

// The mascot: a round blue friend with big eyes, drawn on a 220 x 360 canvas.
constexpr Color kMipo = rgb(0x4AA8E8);

Image mascotBody() {
    Image img(220, 360);
    img.ellipse(110, 350, 80, 10, withAlpha(colors::black, 50));
    // Feet.
    img.ellipse(75, 340, 30, 13, rgb(0xF39C12));
    img.ellipse(145, 340, 30, 13, rgb(0xF39C12));
    img.strokeEllipse(75, 340, 30, 13, 3, colors::ink);
    img.strokeEllipse(145, 340, 30, 13, 3, colors::ink);
    // Body and head in one round shape.
    img.ellipse(110, 245, 88, 95, Paint::radial({85, 200}, 130, lighter(kMipo, 0.25f), kMipo));
    img.strokeEllipse(110, 245, 88, 95, 4, colors::ink);
    img.ellipse(110, 265, 55, 62, lighter(kMipo, 0.55f));
    img.circle(110, 105, 82, Paint::radial({85, 80}, 110, lighter(kMipo, 0.3f), kMipo));
    img.strokeCircle(110, 105, 82, 4, colors::ink);
    // Tuft.
    img.polyline({{100, 26}, {92, 6}, {108, 16}, {118, 2}, {120, 26}}, 6, darker(kMipo, 0.3f));
    // Eyes, cheeks and smile.
    for (float x : {80.0f, 140.0f}) {
        img.ellipse(x, 95, 22, 27, colors::white);
        img.strokeEllipse(x, 95, 22, 27, 3, colors::ink);
        img.circle(x + 3, 100, 11, colors::ink);
        img.circle(x + 7, 95, 4, colors::white);
    }
    img.ellipse(55, 135, 14, 8, rgba(0xFF8FA080));
    img.ellipse(165, 135, 14, 8, rgba(0xFF8FA080));
    img.polyline({{88, 140}, {100, 152}, {120, 152}, {132, 140}}, 5, colors::ink);
    return img;
}

Image mascotBlink() {
    Image img(220, 360);
    for (float x : {80.0f, 140.0f}) {
        img.ellipse(x, 95, 23, 28, lighter(kMipo, 0.3f));
        img.polyline({{x - 18, 96}, {x, 104}, {x + 18, 96}}, 4, colors::ink);
    }
    return img;
}

// An arm hanging from its shoulder at the top of the picture.
Image mascotArm() {
    Image img(44, 104);
    img.ellipse(22, 50, 17, 44, Paint::vertical(6, lighter(kMipo, 0.2f), 94, kMipo));
    img.strokeEllipse(22, 50, 17, 44, 3, colors::ink);
    img.circle(22, 86, 15, rgb(0xFFFFFF));
    img.strokeCircle(22, 86, 15, 3, colors::ink);
    return img;
}

Image signPicture(const NoteArt& n) {
    Image img(180, 96);
    img.badge(4, 4, 172, 88, 16, Paint::vertical(4, rgb(0xFFFFFF), 92, rgb(0xF4EEDC)), 5);
    img.strokeRoundRect(12, 12, 156, 72, 10, 4, n.colour);
    TextStyle st;
    st.size = 54;
    st.color = darker(n.colour, 0.25f);
    img.textFitted(90, 48, 140, n.label, st);
    return img;
}

}  // namespace

void generateLessonArt(Pack& pack) {
    using namespace layout;

    pack.writePng("Penta/pauta.png", staffPicture());
    pack.writePng("Penta/nota_brilho_cima.png", noteGlow(true));
    pack.writePng("Penta/nota_brilho_baixo.png", noteGlow(false));
    Size back = pack.writePng("Penta/btn_voltar.png", backButton(false));
    pack.writePng("Penta/btn_voltar_on.png", backButton(true));
    Size flash = pack.writePng("Penta/brilho_nome.png", labelFlashPicture());

    // Penta/Penta.csb: the staff with its notes, the back button, the labels and their flash.
    Node root = Node::node("lesson").size(1350, 768);
    Node staff = Node::sprite("Penta/pauta.png").name("staff").tag(140).pos(675, 384);
    for (int i = 0; i < 8; ++i) {
        const NoteArt& n = kNotes[i];
        bool up = stemUp(n.step);
        std::string pic = std::string("Penta/nota_") + n.name + ".png";
        pack.writePng(pic, notePicture(n.colour, up));
        // Anchored at the head's centre, so the position is the head's place on the staff.
        double ay = (kNoteH - headTop(up)) / kNoteH;
        Node note = Node::sprite(pic).name(n.name).tag(n.tag).anchor(0.5, ay).pos(
            kFirstNoteX + kNoteStepX * i, noteY(n.step));
        note.add(Node::sprite(up ? "Penta/nota_brilho_cima.png" : "Penta/nota_brilho_baixo.png")
                     .name("over")
                     .pos(kNoteW * 0.5, kNoteH * 0.5)
                     .z(1));
        staff.add(note);
    }
    root.add(staff);
    root.add(Node::button("Penta/btn_voltar.png", "Penta/btn_voltar_on.png")
                 .name("backButton")
                 .tag(159)
                 .pos(20 + back.width * 0.5, 768 - back.height * 0.5 - 20));
    for (int i = 0; i < 8; ++i) {
        const NoteArt& n = kNotes[i];
        std::string pic = std::string("Penta/nome_") + n.name + ".png";
        Size s = pack.writePng(pic, labelPicture(n));
        root.add(Node::sprite(pic)
                     .name(std::string("label_") + n.name)
                     .tag(164 + i)
                     .pos(400 + s.width * 0.5, 768 - s.height * 0.5 - 20)
                     .visible(false));
    }
    root.add(Node::sprite("Penta/brilho_nome.png")
                 .name("labelFlash")
                 .tag(172)
                 .pos(400 + flash.width * 0.5, 768 - flash.height * 0.5 - 20)
                 .visible(false));
    pack.writeLayout("Penta/Penta.csb", document(root));

    // Penta/BackTrain.csb: the back-to-menu button other scenes take (tag 36).
    Node backTrain = Node::node("backTrain").size(1350, 768);
    backTrain.add(Node::button("Penta/btn_voltar.png", "Penta/btn_voltar_on.png")
                      .name("backButton")
                      .tag(36)
                      .pos(20 + back.width * 0.5, 768 - back.height * 0.5 - 20));
    pack.writeLayout("Penta/BackTrain.csb", document(backTrain));

    // Penta/Mipo.csb: the mascot with its arms, blink and the seven signs (149 "do" to 155 "si";
    // the high do shows the sign of do).
    pack.writePng("Penta/mipo_corpo.png", mascotBody());
    pack.writePng("Penta/mipo_piscar.png", mascotBlink());
    pack.writePng("Penta/mipo_braco.png", mascotArm());
    Node mroot = Node::node("mipo").size(1350, 768);
    Node mascot = Node::node("mascot").tag(114).size(220, 360).anchor(0.5, 0.5).pos(1130, 180);
    mascot.add(Node::sprite("Penta/mipo_corpo.png").name("body").pos(110, 180));
    mascot.add(
        Node::sprite("Penta/mipo_piscar.png").name("blink").pos(110, 180).visible(false).z(1));
    for (int i = 0; i < 7; ++i) {
        const NoteArt& n = kNotes[i];
        std::string pic = std::string("Penta/placa_") + n.name + ".png";
        pack.writePng(pic, signPicture(n));
        mascot.add(Node::sprite(pic).name(n.name).tag(149 + i).pos(110, 128).z(2));
    }
    // Arms hang from the shoulders and hold the sign by its sides.
    mascot.add(
        Node::sprite("Penta/mipo_braco.png").name("armLeft").anchor(0.5, 0.95).pos(34, 196).z(3));
    mascot.add(
        Node::sprite("Penta/mipo_braco.png").name("armRight").anchor(0.5, 0.95).pos(186, 196).z(3));
    mroot.add(mascot);

    // Frames 0-120: idle sway and a blink. Frames 120-180: a happy wiggle with raised arms,
    // ending where the idle loop starts.
    Timeline tl;
    tl.duration(180);
    tl.add(Track::tag(114, Property::Rotation)
               .key(0, 0.0)
               .key(30, -2.5, Ease::InOut)
               .key(90, 2.5, Ease::InOut)
               .key(120, 0.0)
               .key(130, -6.0, Ease::InOut)
               .key(145, 6.0, Ease::InOut)
               .key(160, -4.0, Ease::InOut)
               .key(180, 0.0));
    tl.add(Track::tag(114, Property::Scale)
               .key(0, 1.0)
               .key(60, 1.0, 1.03, Ease::InOut)
               .key(120, 1.0)
               .key(132, 1.08, 0.94, Ease::Out)
               .key(146, 0.96, 1.08, Ease::InOut)
               .key(180, 1.0, 1.0));
    tl.add(Track("armLeft", Property::Rotation)
               .key(0, 0.0)
               .key(60, 6.0, Ease::InOut)
               .key(120, 0.0)
               .key(135, -10.0, Ease::Out)
               .key(160, 8.0, Ease::InOut)
               .key(180, 0.0));
    tl.add(Track("armRight", Property::Rotation)
               .key(0, 0.0)
               .key(60, -6.0, Ease::InOut)
               .key(120, 0.0)
               .key(135, 10.0, Ease::Out)
               .key(160, -8.0, Ease::InOut)
               .key(180, 0.0));
    tl.add(Track("blink", Property::Visible).key(0, false).key(96, true).key(104, false));
    pack.writeLayout("Penta/Mipo.csb", document(mroot, tl));
}

}  // namespace assetgen
