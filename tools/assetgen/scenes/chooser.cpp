/*
 * Paints the song chooser's pictures and writes them into the pack. generateChooserArt is the way
 * in: it writes the stage, lights, buttons and stars, walks the song table for plates and titles,
 * and ends with the quartet buttons and their halo. The larger painters return a finished Image,
 * while small helpers draw a note or a padlock into one that is passed in. They change no shared
 * state, and the song table is read-only. Canvas y runs downwards, and later shapes cover earlier
 * ones, so the order of calls inside a painter matters.
 */
#include <cmath>
#include <string>

#include "tools/assetgen/scenes/Scenes.h"

// Pictures of the song chooser ("SubMenuSong/"). The chooser places them in code: plates 426.7
// points tall, 337.5 points apart, so plates 1 to 3 are in view and plate 4 is cut by the right
// edge. Sizes that the code's positions assume: the instrument buttons 701 x 480 (their glow sits
// at the button's centre), the wheel 384 x 384 (the lights ride its rim).

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

// The pointers refer to string literals, which live as long as the program, so nothing is freed.
// locked must point to a string even when there is no locked plate, because generateChooserArt
// reads its first character.
struct SongArt {
    const char* open;
    const char* locked;  // empty for song 1, which is never locked
    const char* title;
    const char* name;
    Color colour;
};

// The order sets the numbers on the plates: entry 0 is painted as 1. The files are written under
// exactly these spellings, irregular ones included.
const SongArt kSongs[6] = {
    {"SubMenuSong/mes.png", "", "SubMenuSong/QuantosDiasTemOMes.png", "Quantos Dias Tem o Mês",
     rgb(0xE67E22)},
    {"SubMenuSong/ponte.png", "SubMenuSong/pontetrancada.png", "SubMenuSong/LaNaPonteDaVinhaca.png",
     "Lá na Ponte da Vinhaça", rgb(0x3498DB)},
    {"SubMenuSong/danca.png", "SubMenuSong/dancatrancada.png",
     "SubMenuSong/AdancadaCarranquinha.png", "A Dança da Carranquinha", rgb(0x9B59B6)},
    {"SubMenuSong/atche-destrancada.png", "SubMenuSong/atchetrancada.png",
     "SubMenuSong/Texto--Atche.png", "Atchê", rgb(0x27AE60)},
    {"SubMenuSong/destrancada-nesta-rua.png", "SubMenuSong/trancada--nesta-rua.png",
     "SubMenuSong/Nesta-rua-texto.png", "Nesta Rua", rgb(0xE74C3C)},
    {"SubMenuSong/destrancada-condessa.png", "SubMenuSong/trancada--condessa.png",
     "SubMenuSong/texto-condessa.png", "Condessa", rgb(0x16A085)},
};

// Weighs red, green and blue 3 : 6 : 1 for brightness and squeezes the result into 90 to 175, so
// neither black nor white survives. The orange 0xE67E22 gives (690 + 756 + 34) / 10 = 148, then 90
// + 49 = 139. Alpha is kept.
Color grey(Color c) {
    int l = (c.r * 3 + c.g * 6 + c.b) / 10;
    auto v = uint8_t(90 + l / 3);
    return {v, v, v, c.a};
}

void musicNote(Image& img, float x, float y, float s, Color c) {
    img.ellipse(x, y, s * 0.55f, s * 0.4f, c);
    img.line(x + s * 0.5f, y, x + s * 0.5f, y - s * 2.2f, s * 0.18f, c);
    img.line(x + s * 0.5f, y - s * 2.2f, x + s * 1.2f, y - s * 1.6f, s * 0.18f, c);
}

// The shackle comes first so that the body hides the lower part of its ring. With cy = 200 and s =
// 80 the body spans y = 164 to 244, while the ring is centred at 156.
void padlock(Image& img, float cx, float cy, float s) {
    img.strokeCircle(cx, cy - s * 0.55f, s * 0.42f, s * 0.16f, rgb(0x555555));
    img.badge(cx - s * 0.62f, cy - s * 0.45f, s * 1.24f, s * 1.0f, s * 0.15f,
              Paint::vertical(cy - s * 0.45f, rgb(0xF4D03F), cy + s * 0.55f, rgb(0xB7950B)), 4);
    img.circle(cx, cy, s * 0.13f, colors::ink);
    img.line(cx, cy, cx, cy + s * 0.28f, s * 0.1f, colors::ink);
}

// A plate: a wooden frame around a coloured card with the song's number, notes and name.
Image plate(const SongArt& song, int number, bool locked) {
    const int w = 300, h = 400;
    Image img(w, h);
    Color wood = locked ? rgb(0x7A7A7A) : rgb(0xA0522D);
    img.badge(4, 4, w - 8, h - 8, 26,
              Paint::vertical(0, lighter(wood, 0.25f), h, darker(wood, 0.2f)), 5);
    Color card = locked ? grey(song.colour) : song.colour;
    // The card spans y = 60 to 310: h - 150 is its height and h - 90 its bottom edge, so the two
    // must change together. The strip of wood below it holds the name.
    img.badge(24, 60, w - 48, h - 150, 18, Paint::vertical(60, lighter(card, 0.35f), h - 90, card),
              3);
    TextStyle num{110, withAlpha(colors::white, 235), FontFace::SansBold, colors::ink, 5};
    img.textCentred(w * 0.5f, 175, std::to_string(number), num);
    Color noteColour = withAlpha(colors::white, 200);
    musicNote(img, 70, 270, 18, noteColour);
    musicNote(img, 200, 250, 22, noteColour);
    TextStyle label{30, locked ? rgb(0xDDDDDD) : rgb(0xFFF4D6), FontFace::SansBold, colors::ink, 3};
    img.textFitted(w * 0.5f, h - 50, w - 50, song.name, label);
    if (locked) {
        // The veil has the card's own rectangle and corner radius, so it darkens the card, number
        // and notes but leaves the frame and the name alone. The padlock follows it to stay
        // bright.
        img.roundRect(24, 60, w - 48, h - 150, 18, rgba(0x00000070));
        padlock(img, w * 0.5f, 200, 80);
    }
    return img;
}

Image title(const SongArt& song) {
    const int w = 700, h = 90;
    Image img(w, h);
    img.badge(4, 4, w - 8, h - 8, 40, Paint::vertical(0, rgb(0xFFF1C1), h, rgb(0xF5C26B)), 4,
              rgb(0x8E5A2B));
    TextStyle style{48, rgb(0x7B2D12), FontFace::SerifBold, colors::white, 3};
    img.textFitted(w * 0.5f, h * 0.5f, w - 60, song.name, style);
    return img;
}

Image star(Color inner, Color outer, Color edge) {
    Image img(200, 200);
    img.star(100, 106, 94, 42, 5, 0, Paint::radial({100, 90}, 95, inner, outer));
    img.strokeStar(100, 106, 94, 42, 5, 0, 6, edge);
    img.star(80, 80, 22, 9, 5, 0, withAlpha(colors::white, 120));
    return img;
}

Image roundButton(Color base, bool backArrow) {
    Image img = Image::roundButtonBlank(base);
    Color ink = colors::white;
    if (backArrow) {
        img.polygon({{38, 72}, {72, 40}, {72, 60}, {112, 60}, {112, 84}, {72, 84}, {72, 104}}, ink);
    } else {
        img.polygon({{75, 32}, {118, 72}, {32, 72}}, ink);  // a house: the main menu
        img.rect(46, 70, 58, 40, ink);
        // The door is filled with the button's base colour, so it looks like a hole through the
        // white house. It ends at y = 110 together with the wall.
        img.rect(66, 84, 18, 26, base);
    }
    return img;
}

enum class Quartet { Strings, Wind };

// Four players' instruments on a round-cornered panel; the button's glow sits behind its centre.
Image quartet(Quartet kind, int look) {  // look: 0 normal, 1 pressed, 2 disabled
    const int w = 701, h = 480;
    Image img(w, h);
    Color base = kind == Quartet::Strings ? rgb(0xC0392B) : rgb(0x2471A3);
    // The background is settled before anything is painted with it: pressed lightens it, disabled
    // turns it grey, and 0 leaves it as chosen.
    if (look == 1) base = lighter(base, 0.25f);
    if (look == 2) base = grey(base);
    img.badge(40, 30, w - 80, h - 60, 48, Paint::vertical(30, lighter(base, 0.3f), h - 30, base),
              6);
    Color wood = look == 2 ? rgb(0x9A9A9A) : rgb(0xD68910);
    Color metal = look == 2 ? rgb(0xB0B0B0) : rgb(0xF7DC6F);
    for (int i = 0; i < 4; ++i) {
        float cx = 140 + i * 140.0f;
        if (kind == Quartet::Strings) {
            float s = i == 3 ? 1.25f : 1.0f;  // the cello is bigger
            img.ellipse(cx, 250 + 20 * s, 38 * s, 46 * s, wood);
            img.ellipse(cx, 190, 30 * s, 36 * s, wood);
            img.strokeEllipse(cx, 250 + 20 * s, 38 * s, 46 * s, 3, colors::ink);
            img.line(cx, 200, cx, 90, 10, darker(wood, 0.5f));
            img.circle(cx, 86, 10, darker(wood, 0.5f));
            for (int k = -1; k <= 1; k += 2)
                img.line(cx + 5 * k, 110, cx + 5 * k, 300, 1.5f, metal);
        } else {
            img.line(cx - 30, 110, cx + 20, 310, 18, metal);
            img.polygon({{cx + 10, 300}, {cx + 60, 330}, {cx + 5, 350}}, metal);
            img.circle(cx + 32, 330, 26, darker(metal, 0.2f));
            // The keys shift 12 right for 45 down, close to the slope of the tube, 50 for 200, so
            // they stay on it.
            for (int k = 0; k < 3; ++k) img.circle(cx - 18 + k * 12, 170 + k * 45, 5, colors::ink);
        }
    }
    TextStyle label{56, colors::white, FontFace::SansBold, colors::ink, 4};
    img.textCentred(w * 0.5f, 405, kind == Quartet::Strings ? "Cordas" : "Sopros", label);
    if (look == 2) {
        img.roundRect(40, 30, w - 80, h - 60, 48, rgba(0x00000060));
        padlock(img, w * 0.5f, 230, 110);
    }
    return img;
}

Image halo() {
    const int s = 900;
    Image img(s, s);
    img.circle(450, 450, 440, Paint::radial({450, 450}, 440, rgba(0xFFF6B0E0), rgba(0xFFD70000)));
    // Sixteen rays, 22.5 degrees apart. Half a ray is 0.07 radians, so a whole one is about 62
    // pixels wide at its outer end. The 900-pixel picture lets them show around the smaller
    // button.
    for (int i = 0; i < 16; ++i) {
        float a = i * kPi / 8;
        float a0 = a - 0.07f, a1 = a + 0.07f;
        img.polygon({{450, 450},
                     {450 + 440 * std::cos(a0), 450 + 440 * std::sin(a0)},
                     {450 + 440 * std::cos(a1), 450 + 440 * std::sin(a1)}},
                    Paint::radial({450, 450}, 440, rgba(0xFFFFFFB0), rgba(0xFFE08000)));
    }
    return img;
}

Image stage() {
    const int w = 1350, h = 768;
    Image img(w, h);
    img.fill(Paint::vertical(0, rgb(0x1B1038), 560, rgb(0x4A2A6E)));
    // Side curtains and the floor boards.
    img.rect(0, 0, 90, h, Paint::linear({0, 0}, rgb(0x7B0F1E), {90, 0}, rgb(0xB22234)));
    // Mirrors the left curtain by swapping the two reds, so both are darkest at the outer edge.
    img.rect(w - 90, 0, 90, h,
             Paint::linear({w - 90.0f, 0}, rgb(0xB22234), {float(w), 0}, rgb(0x7B0F1E)));
    img.rect(0, 560, w, h - 560, Paint::vertical(560, rgb(0xB9770E), h, rgb(0x6E4408)));
    for (int i = 0; i < 7; ++i)
        img.line(0, 575 + i * 30.0f, w, 575 + i * 30.0f, 2, rgba(0x00000050));
    for (int i = 0; i < 60; ++i) {  // a sprinkle of stars in the backdrop
        // Multiplying and taking remainders scatters the stars without a random generator, so each
        // run paints the same sky. Star 1 lands on (473, 217) and star 4 on (392, 328); y stays
        // between 20 and 499, above the floor at 560.
        float x = float((i * 373) % 1200 + 100), y = float((i * 197) % 480 + 20);
        img.star(x, y, 5 + (i % 3) * 2, 2, 5, 0, withAlpha(rgb(0xFFF3B0), 150));
    }
    return img;
}

Image valance() {
    const int w = 1350, h = 170;
    Image img(w, h);
    img.rect(0, 0, w, 110, Paint::vertical(0, rgb(0x7B0F1E), 110, rgb(0xC0392B)));
    for (int i = 0; i < 9; ++i) {
        float cx = 75 + i * 150.0f;
        img.ellipse(cx, 110, 75, 50, Paint::vertical(60, rgb(0xC0392B), 160, rgb(0x8E1020)));
        img.strokeEllipse(cx, 110, 75, 50, 4, rgb(0xF1C40F));
    }
    // Painting the band again hides the upper halves of the ellipses and their gold outlines, so
    // that just the hanging halves remain; the gold line then covers the seam.
    img.rect(0, 0, w, 110, Paint::vertical(0, rgb(0x7B0F1E), 110, rgb(0xC0392B)));
    img.line(0, 108, w, 108, 8, rgb(0xF1C40F));
    return img;
}

Image wheel() {
    const int s = 384;
    Image img(s, s);
    img.strokeCircle(192, 192, 150, 6, rgba(0xFFFFFF30));
    for (int i = 0; i < 8; ++i) {
        float a = i * kPi / 4;
        img.line(192, 192, 192 + 150 * std::cos(a), 192 + 150 * std::sin(a), 3, rgba(0xFFFFFF20));
    }
    img.circle(192, 192, 14, rgba(0xFFFFFF50));
    return img;
}

Image light() {
    const int s = 120;
    Image img(s, s);
    img.circle(60, 60, 58, Paint::radial({60, 60}, 58, rgba(0xFFF6C0FF), rgba(0xFFD00000)));
    img.circle(60, 60, 18, rgb(0xFFFBE6));
    return img;
}

}  // namespace

void generateChooserArt(Pack& pack) {
    pack.writePng("SubMenuSong/bg_levels.png", stage());
    pack.writePng("SubMenuSong/cortina.png", valance());
    pack.writePng("SubMenuSong/vazio.png", wheel());
    pack.writePng("SubMenuSong/Luz2.png", light());
    // A plain black sheet at about three quarters opacity, 0xC0 of 0xFF, the size of the stage
    // picture.
    pack.writePng("SubMenuSong/blackBG.png", Image(1350, 768, rgba(0x000000C0)));
    pack.writePng("SubMenuSong/botaomenu.png", roundButton(rgb(0x27AE60), false));
    pack.writePng("SubMenuSong/botao_voltar.png", roundButton(rgb(0xE67E22), true));
    pack.writePng("SubMenuSong/musicStarSilver.png",
                  star(rgb(0xF4F6F7), rgb(0xAAB7B8), rgb(0x5D6D7E)));
    pack.writePng("SubMenuSong/musicStarGold.png",
                  star(rgb(0xFFF59D), rgb(0xF1C40F), rgb(0x9A7D0A)));
    for (int k = 0; k < 6; ++k) {
        const SongArt& s = kSongs[k];
        pack.writePng(s.open, plate(s, k + 1, false));
        // Looks at the path's first character: for an empty string this is the terminator, so no
        // locked plate is written.
        if (*s.locked) pack.writePng(s.locked, plate(s, k + 1, true));
        pack.writePng(s.title, title(s));
    }
    pack.writePng("SubMenuSong/Quarteto_cordas.png", quartet(Quartet::Strings, 0));
    pack.writePng("SubMenuSong/Quarteto_cordas_pressed.png", quartet(Quartet::Strings, 1));
    pack.writePng("SubMenuSong/Quarteto_sopros.png", quartet(Quartet::Wind, 0));
    pack.writePng("SubMenuSong/Quarteto_sopros_pressed.png", quartet(Quartet::Wind, 1));
    pack.writePng("SubMenuSong/quinteto.png", quartet(Quartet::Wind, 2));
    pack.writePng("SubMenuSong/Efeito_quarteto.png", halo());
}

}  // namespace assetgen
