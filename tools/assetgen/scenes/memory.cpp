/*
 * Draws the pictures of a musical memory game and hands each one to a Pack under a fixed path.
 * Every helper paints one Image from back to front, so the order of its calls decides what covers
 * what. The helpers keep no state between calls; generateMemoryArt runs them in turn, supplies the
 * colours where a shape comes in variants, and builds the flat tints and the fade itself.
 * Coordinates are pixels with y running down.
 */
#include <cmath>
#include <string>

#include "tools/assetgen/scenes/Scenes.h"

namespace assetgen {

namespace {

// The curtain, the backdrop and the three flat tints share this size, so they cover one another
// edge to edge.
constexpr int kW = 1350, kH = 768;

// A star hanging on a cord from the top edge of the picture. The game anchors it at its top centre
// and puts its halo at 20 % of the height from the bottom, so the star's centre sits there.
Image hangingStar(Color inner, Color outer, Color edge) {
    const int w = 340, h = 980;  // a long cord keeps the raised stars clear of the valance
    Image img(w, h);
    // With h = 980 this gives cy = 784, leaving 196 pixels, the halo's 20 %, below it.
    const float cx = w * 0.5f, cy = h * 0.8f;
    img.line(cx, 0, cx, cy - 120, 8, rgb(0x8E6B3E));
    img.line(cx - 3, 0, cx - 3, cy - 120, 2, lighter(rgb(0x8E6B3E), 0.4f));
    img.circle(cx, cy - 128, 12, rgb(0x6E4F2A));
    // Painted after the cord and knot so that it covers them where they overlap. The outline that
    // follows repeats the centre, radii and point count, so the two calls have to change together.
    img.star(cx, cy + 6, 150, 66, 5, 0, Paint::radial({cx - 20, cy - 30}, 170, inner, outer));
    img.strokeStar(cx, cy + 6, 150, 66, 5, 0, 7, edge);
    img.star(cx - 38, cy - 36, 30, 12, 5, 0, withAlpha(colors::white, 130));
    return img;
}

Image keyName(const char* name, Color base) {
    const int w = 400, h = 240;
    Image img(w, h);
    img.badge(8, 8, w - 16, h - 16, 60, Paint::vertical(8, lighter(base, 0.35f), h - 8, base), 6);
    TextStyle style{130, colors::white, FontFace::SansBold, colors::ink, 7};
    img.textFitted(w * 0.5f, h * 0.5f, w - 60, name, style);
    return img;
}

Image halo() {
    Image img(400, 400);
    // The gradient reaches alpha 00 exactly at the circle's radius, so the glow ends without a
    // visible rim.
    img.circle(200, 200, 198, Paint::radial({200, 200}, 198, rgba(0xFFF6B0FF), rgba(0xFFD70000)));
    // Twelve rays at 30 degree steps close the full turn.
    for (int i = 0; i < 12; ++i) {
        float a = static_cast<float>(i) * 30.0f * 3.14159265f / 180.0f;
        img.line(200, 200, 200 + std::cos(a) * 190, 200 + std::sin(a) * 190, 10, rgba(0xFFFFFF50));
    }
    return img;
}

// Half a curtain: the drape fills the left half, the right half is empty. The game mirrors a
// second copy for the right side, so together they close over the whole stage.
Image curtain() {
    Image img(kW, kH);
    const int half = kW / 2;
    const int folds = 7;
    // The cast has to come before the division: 675 / 7 is about 96.4, but in whole numbers it
    // would be 96 and the seven folds would end at 672, short of the middle.
    const float fw = static_cast<float>(half) / folds;
    for (int i = 0; i < folds; ++i) {
        float x = static_cast<float>(i) * fw;
        // One extra pixel of width, because the folds start at fractional x and could show thin
        // seams otherwise.
        img.rect(x, 0, fw + 1, kH,
                 Paint::linear({x, 0}, rgb(0x8B0A1A), {x + fw, 0}, rgb(0xD0263A)));
        img.rect(x + fw * 0.45f, 0, fw * 0.12f, kH, rgba(0xFFFFFF22));
    }
    // The hem starts from the red the folds end in and darkens towards x 675, where the mirrored
    // copy meets it.
    img.rect(half - 14, 0, 14, kH,
             Paint::linear({half - 14.0f, 0}, rgb(0xD0263A), {float(half), 0}, rgb(0x6A0512)));
    // A gold tassel rope near the edge.
    img.line(half - 40, 300, half - 40, 360, 10, rgb(0xF1C40F));
    img.circle(half - 40, 370, 16, rgb(0xD4AC0D));
    return img;
}

Image stageBackdrop() {
    Image img(kW, kH);
    img.fill(Paint::vertical(0, rgb(0x2C1B47), kH * 0.62f, rgb(0x6C3483)));
    // Spotlight on the back wall.
    img.ellipse(kW * 0.5f, kH * 0.38f, 520, 300,
                Paint::radial({kW * 0.5f, kH * 0.38f}, 520, rgba(0xFFF3C460), rgba(0xFFF3C400)));
    // Wooden floor.
    const float floorTop = kH * 0.62f;
    // Has to come after the spotlight, whose ellipse reaches down to about y 592 while the floor
    // starts at about 476.
    img.rect(0, floorTop, kW, kH - floorTop,
             Paint::vertical(floorTop, rgb(0xB9773A), kH, rgb(0x7E4A1E)));
    // Squaring i widens the gaps towards the viewer (4.2, 12.6, 21 pixels and so on), like boards
    // in perspective. The last line lands at about y 757, still inside the 768 rows.
    for (int i = 0; i < 9; ++i) {
        float y = floorTop + 12 + static_cast<float>(i * i) * 4.2f;
        img.line(0, y, kW, y, 2, rgba(0x5A33144A));
    }
    img.rect(0, floorTop - 6, kW, 10, rgb(0x5A3314));
    return img;
}

Image progressTrack() {
    const int w = 1300, h = 90;
    Image img(w, h);
    img.badge(6, 12, w - 12, h - 24, 33, Paint::vertical(12, rgb(0x5D3A1A), h - 12, rgb(0x3B230F)),
              6, rgb(0x2B1708));
    img.roundRect(60, 30, w - 120, h - 60, 15, rgba(0x00000070));
    return img;
}

// Nothing here varies along x, so pieces set side by side join without a seam.
Image progressFillPiece() {
    Image img(12, 40);
    img.rect(0, 0, 12, 40, Paint::vertical(0, rgb(0xFFE27A), 40, rgb(0xF39C12)));
    img.rect(0, 6, 12, 6, rgba(0xFFFFFF80));
    return img;
}

Image ball() {
    Image img(80, 80);
    img.circle(40, 40, 36, Paint::radial({30, 28}, 44, rgb(0xFFF3B0), rgb(0xE6A700)));
    img.strokeCircle(40, 40, 36, 5, rgb(0x7A4E00));
    return img;
}

Image ballGlow() {
    Image img(160, 160);
    img.circle(80, 80, 78, Paint::radial({80, 80}, 78, rgba(0xFFFFFFF0), rgba(0xFFE06000)));
    return img;
}

// A value of icon other than 0 or 1 gives the instruments. The signs use fixed pixel positions, so
// they depend on the size of the blank button.
Image iconButton(Color base, int icon) {
    Image img = Image::roundButtonBlank(base);
    Color ink = colors::white;
    switch (icon) {
        case 0:  // pause
            img.roundRect(48, 40, 20, 64, 5, ink);
            img.roundRect(82, 40, 20, 64, 5, ink);
            break;
        case 1:  // play
            // The corners average to about (75, 72), which is also the middle of the two pause
            // bars, so both signs sit at the same spot.
            img.polygon({{56, 38}, {112, 72}, {56, 106}}, ink);
            break;
        default: {  // instruments: a violin-like body with a bow
            img.ellipse(70, 90, 22, 18, ink);
            img.ellipse(70, 60, 16, 14, ink);
            img.line(70, 48, 70, 22, 7, ink);
            img.line(40, 110, 110, 40, 5, lighter(base, 0.6f));
            break;
        }
    }
    return img;
}

Image legal() {
    const int w = 700, h = 360;
    Image img(w, h);
    img.star(w * 0.5f, h * 0.5f + 10, 175, 120, 14, 0,
             Paint::radial({w * 0.5f, h * 0.5f}, 180, rgb(0xFFF59D), rgb(0xF9A825)));
    img.strokeStar(w * 0.5f, h * 0.5f + 10, 175, 120, 14, 0, 6, colors::ink);
    img.badge(80, 110, w - 160, 150, 60, Paint::vertical(110, rgb(0x5DADE2), 260, rgb(0x2471A3)),
              6);
    TextStyle style{110, colors::white, FontFace::SansBold, colors::ink, 6};
    img.textFitted(w * 0.5f, 185, w - 220, "Legal!", style);
    return img;
}

}  // namespace

void generateMemoryArt(Pack& pack) {
    pack.writePng("SimonGame/estrela_prata.png",
                  hangingStar(rgb(0xFFFFFF), rgb(0xA9B4C2), rgb(0x4D5866)));
    pack.writePng("SimonGame/estrela_dourada.png",
                  hangingStar(rgb(0xFFF8C0), rgb(0xF1B40F), rgb(0x8A5A00)));
    pack.writePng("SimonGame/stars_halo.png", halo());

    // The file name stays plain ASCII while the label carries the accents.
    struct Key {
        const char* file;
        const char* label;
        uint32_t colour;
    };
    const Key keys[] = {{"Do", "Dó", 0xE74C3C}, {"Re", "Ré", 0xE67E22},   {"Mi", "Mi", 0xF1C40F},
                        {"Fa", "Fá", 0x27AE60}, {"Sol", "Sol", 0x2980B9}, {"La", "Lá", 0x8E44AD},
                        {"Si", "Si", 0xD35400}};
    for (const Key& k : keys)
        pack.writePng(std::string("SimonGame/keyImages/") + k.file + ".png",
                      keyName(k.label, rgb(k.colour)));

    pack.writePng("SimonGame/legal.png", legal());
    pack.writePng("SimonGame/cortina.png", curtain());
    // The game names the backdrop .jpg; the bytes are PNG, which every loader here sniffs.
    pack.writePng("SimonGame/bg_palco.jpg", stageBackdrop());
    pack.writePng("SimonGame/preto.png", Image(kW, kH, rgba(0x000000B0)));
    pack.writePng("SimonGame/vermelho.png", Image(kW, kH, rgba(0xE0202070)));
    pack.writePng("SimonGame/dourado.png", Image(kW, kH, rgba(0xFFD54F70)));
    pack.writePng("SimonGame/progre.png", progressTrack());
    pack.writePng("SimonGame/pro.png", progressFillPiece());
    pack.writePng("SimonGame/bola.png", ball());
    pack.writePng("SimonGame/brilhobola.png", ballGlow());
    pack.writePng("SimonGame/pause.png", iconButton(rgb(0x2E86C1), 0));
    pack.writePng("SimonGame/play.png", iconButton(rgb(0x28B463), 1));
    pack.writePng("SimonGame/sInstrumentos.png", iconButton(rgb(0x8E44AD), 2));

    // The two halves meet at row 128 with the same colour and alpha, so the change of slope shows
    // no step. The tint is constant; only the opacity grows, from 00 through C0 to E0.
    Image blur(kW, 256);
    blur.rect(0, 0, kW, 128, Paint::vertical(0, rgba(0x10082000), 128, rgba(0x100820C0)));
    blur.rect(0, 128, kW, 128, Paint::vertical(128, rgba(0x100820C0), 256, rgba(0x100820E0)));
    pack.writePng("SimonGame/blurFade.png", blur);
}

}  // namespace assetgen
