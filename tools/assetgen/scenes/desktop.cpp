#include "tools/assetgen/kit/Language.h"
#include "tools/assetgen/scenes/Scenes.h"

// Pictures of the desktop host: the application icon at the sizes desktops ask for, and the words
// of the grown-ups' gate ("Desktop/").

namespace assetgen {

namespace {

// Drawn at 512 and scaled down, so every size is the same picture.
Image icon() {
    const float s = 512;
    Image img(512, 512);
    img.roundRect(16, 16, s - 32, s - 32, 96,
                  Paint::vertical(16, rgb(0x5DADE2), s - 16, rgb(0x2E86C1)));
    img.circle(256, 560, 250, rgb(0x58D68D));  // the turning ground
    // A big note, the game's sign.
    img.ellipse(196, 330, 70, 54, colors::white);
    img.rect(246, 96, 26, 240, colors::white);
    img.polygon({{272, 96}, {370, 160}, {370, 214}, {272, 150}}, colors::white);
    img.star(380, 300, 50, 22, 5, 0, rgb(0xFFD93D));
    return img;
}

Image gateWords() {
    Image img(680, 130);
    TextStyle head;
    head.size = 44;
    head.color = rgb(0x3C405A);
    img.textFitted(340, 36, 660, "Para um adulto", head);
    TextStyle body;
    body.size = 32;
    body.face = FontFace::Sans;
    body.color = rgb(0x3C405A);
    img.textFitted(340, 98, 660, "segure o botão azul até o anel ficar verde", body);
    return img;
}

}  // namespace

void generateDesktopArt(Pack& pack) {
    Image big = icon();
    for (int size : {48, 64, 128, 256})
        pack.writePng("Desktop/icon-" + std::to_string(size) + ".png", big.scaled(size, size));
    pack.writePng("Desktop/gate.png", gateWords());
}

}  // namespace assetgen
