#include <string>

#include "tools/assetgen/scenes/Scenes.h"

namespace assetgen {

namespace {

// A wooden result plate hanging on two ropes. The games hang it from its top edge with the top
// tenth above the screen, put three gold stars at 22-26 % and three buttons at 5 % of the height
// from the bottom; the plate prints an empty socket under each star.
Image resultPlate(const std::string& text, Color banner) {
    const int w = 1000, h = 800;
    Image img(w, h);
    const Color rope = rgb(0xC8A165);
    img.line(w * 0.2f, 0, w * 0.24f, 150, 12, rope);
    img.line(w * 0.8f, 0, w * 0.76f, 150, 12, rope);
    img.badge(20, 130, w - 40, h - 190, 46,
              Paint::vertical(130, rgb(0xC68642), h - 60, rgb(0x8B5A2B)), 8, rgb(0x4A2C12));
    for (int i = 0; i < 6; ++i) {
        float y = 200 + static_cast<float>(i) * 90;
        img.line(60, y, w - 60, y + 8, 3, rgba(0x5A36164A));
    }
    img.circle(w * 0.24f, 160, 14, rgb(0x5A3616));
    img.circle(w * 0.76f, 160, 14, rgb(0x5A3616));
    img.badge(110, 190, w - 220, 150, 40, Paint::vertical(190, lighter(banner, 0.3f), 340, banner),
              6);
    TextStyle style{84, colors::white, FontFace::SansBold, colors::ink, 6};
    img.textFitted(w * 0.5f, 265, w - 300, text, style);
    const struct {
        float x, y, r;
    } sockets[3] = {{w * 0.277f, h * 0.78f, 92},
                    {w / 1.935f, h * 0.735f, 104},
                    {w - w * 0.2284f, h * 0.78f, 92}};
    for (const auto& s : sockets) {
        img.star(s.x, s.y + 4, s.r, s.r * 0.45f, 5, 0, rgba(0x3B220E90));
        img.strokeStar(s.x, s.y + 4, s.r, s.r * 0.45f, 5, 0, 4, rgba(0xFFFFFF50));
    }
    return img;
}

Image goldStar() {
    Image img(180, 180);
    img.star(90, 96, 86, 38, 5, 0, Paint::radial({90, 80}, 90, rgb(0xFFF6B0), rgb(0xF1B40F)));
    img.strokeStar(90, 96, 86, 38, 5, 0, 6, rgb(0x8A5A00));
    img.star(72, 72, 20, 8, 5, 0, withAlpha(colors::white, 130));
    return img;
}

Image roundIcon(Color base, bool replay) {
    Image img = Image::roundButtonBlank(base);
    Color ink = colors::white;
    if (replay) {
        img.strokeCircle(75, 72, 32, 11, ink);
        img.rect(75, 30, 40, 30, base);  // gap in the ring for the arrow head
        img.polygon({{78, 24}, {104, 40}, {78, 58}}, ink);
    } else {  // the song list: three lines with notes
        for (int i = 0; i < 3; ++i) {
            float y = 48 + static_cast<float>(i) * 24;
            img.circle(46, y, 7, ink);
            img.roundRect(60, y - 5, 52, 10, 5, ink);
        }
    }
    return img;
}

}  // namespace

// Pictures used from outside their scene's folder (the piano game shows the song memory game's
// result plates, stars and buttons); written before any scene runs.
void generateSharedArt(Pack& pack) {
    pack.writePng("SimonGame/WoodenPlate.png", resultPlate("Parabéns!", rgb(0x27AE60)));
    pack.writePng("SimonGame/muitoBom.png", resultPlate("Muito bom!", rgb(0x2E86C1)));
    pack.writePng("SimonGame/ContinuePraticando.png",
                  resultPlate("Continue praticando!", rgb(0xD35400)));
    pack.writePng("SimonGame/congratsGoldStar.png", goldStar());
    pack.writePng("SimonGame/botaoReplay.png", roundIcon(rgb(0xF39C12), true));
    pack.writePng("SimonGame/botaoTelamusicas.png", roundIcon(rgb(0x8E44AD), false));
}

}  // namespace assetgen
