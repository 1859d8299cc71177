#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tools/assetgen/kit/Language.h"
#include "tools/assetgen/scenes/Scenes.h"

// Pictures of the info screen ("Info/"). The screen scales the two pages by 1.35 vertically and
// 1.5 horizontally, so each page is drawn 1000 pixels wide and squeezed to 900 (square once on
// screen). Scroll ranges the page heights are made for:
// - about page, top edge from y = 384 up to about 753: 540 pixels (729 points) fit that travel;
// - credits page, anchored at 70 % of its height, from y = 269 to 922: 975 pixels (1316 points),
//   so its top shows just under the banner at one end and its bottom reaches the screen's at the
//   other.
// The front picture is the banner under the buttons; the space below it is clear for the pages.

namespace assetgen {

namespace {

constexpr int kPageDrawW = 1000, kPageW = 900;
constexpr int kAboutH = 540, kCreditsH = 975;
constexpr float kBannerH = 96;  // pixels of the front picture's banner

const Color kSky = rgb(0x8FD8F8);
const Color kPaper = rgb(0xFFFDF4);
const Color kAccent = rgb(0xE67E22);

// Lines of a paragraph broken to fit a width.
std::vector<std::string> wrap(std::string_view text, const TextStyle& st, float width) {
    std::vector<std::string> lines;
    std::string line;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string_view::npos) j = text.size();
        std::string word(text.substr(i, j - i));
        std::string tryLine = line.empty() ? word : line + " " + word;
        if (!line.empty() && Image::measure(tryLine, st).width > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = tryLine;
        }
        i = j + 1;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Writes a paragraph from the top `y`; returns the y below it.
float paragraph(Image& img, float x, float y, float width, std::string_view text,
                const TextStyle& st, float leading = 1.35f) {
    for (const auto& l : wrap(tr(text), st, width)) {
        y += st.size * leading;
        img.text(x, y - st.size * 0.3f, l, st);
    }
    return y;
}

void pageBase(Image& img) {
    float w = float(img.width()), h = float(img.height());
    img.roundRect(30, 12, w - 60, h - 24, 34, withAlpha(colors::black, 40));
    img.badge(24, 4, w - 48, h - 24, 34, Paint::vertical(0, kPaper, h, rgb(0xF6EDD5)), 5);
}

void noteMark(Image& img, float x, float y, float s, Color c) {
    img.ellipse(x, y, s * 0.55f, s * 0.4f, c);
    img.line(x + s * 0.5f, y, x + s * 0.5f, y - s * 2.0f, s * 0.16f, c);
    img.line(x + s * 0.5f, y - s * 2.0f, x + s * 1.1f, y - s * 1.5f, s * 0.16f, c);
}

// A page title centred at (500, y) with a note on each side, clear of its letters.
void titleWithNotes(Image& img, float y, std::string_view text, const TextStyle& st) {
    img.textCentred(500, y, text, st);
    const float half = Image::measure(text, st).width * 0.5f, s = 26, gap = 22;
    // A note's head reaches s * 0.55 left of its x, its flag s * 1.1 right of it.
    noteMark(img, 500 - half - gap - s * 1.1f, y + 14, s, kAccent);
    noteMark(img, 500 + half + gap + s * 0.55f, y + 14, s, kAccent);
}

Image aboutPage() {
    Image img(kPageDrawW, kAboutH);
    pageBase(img);
    TextStyle title;
    title.size = 46;
    title.color = kAccent;
    titleWithNotes(img, 58, "Sobre o jogo", title);
    TextStyle body;
    body.size = 25;
    body.face = FontFace::Sans;
    float y = paragraph(img, 70, 96, 860,
                        "O Melody Train é um jogo para crianças pequenas aprenderem música "
                        "brincando com o Mipo. Toque nos vagões do trem para escolher uma "
                        "atividade:",
                        body);
    struct Item {
        const char* head;
        const char* text;
        Color colour;
    };
    const Item items[] = {
        {"Piano", "toque as teclas livremente ou siga as estrelas de uma canção.", rgb(0xE74C3C)},
        {"Banda", "toque teclado, bateria ou violão e grave a sua apresentação.", rgb(0x3498DB)},
        {"Memória", "ouça cada frase da canção e repita tocando nas estrelas.", rgb(0x27AE60)},
        {"Pauta", "toque nas notas e o Mipo diz o nome de cada uma.", rgb(0x9B59B6)},
    };
    TextStyle head = body;
    head.face = FontFace::SansBold;
    y += 10;
    for (const auto& it : items) {
        img.circle(88, y + 22, 12, it.colour);
        head.color = it.colour;
        img.text(112, y + 32, it.head, head);
        // The text wraps inside the card, its lines aligned after the heading.
        float x = 112 + Image::measure(it.head, head).width + 10;
        auto lines = wrap(tr(it.text), body, 930 - x);
        for (size_t i = 0; i < lines.size(); ++i) img.text(x, y + 32 + i * 33.0f, lines[i], body);
        y += 46 + 33.0f * float(lines.size() - 1);
    }
    y += 4;
    paragraph(img, 70, y, 860,
              "Não há placar nem cadastro: o jogo guarda apenas as estrelas ganhas em cada "
              "canção. Brinque junto com a criança e cante as canções com ela!",
              body);
    return img.scaled(kPageW, kAboutH);
}

Image creditsPage() {
    Image img(kPageDrawW, kCreditsH);
    pageBase(img);
    TextStyle title;
    title.size = 46;
    title.color = kAccent;
    titleWithNotes(img, 130, "Ficha técnica", title);
    TextStyle role;
    role.size = 24;
    role.color = rgb(0x2980B9);
    TextStyle who;
    who.size = 28;
    who.face = FontFace::Sans;
    const char* roles[][2] = {
        {"Ideia e direção", "Equipe Melody Train"},
        {"Pedagogia musical", "Equipe de educação musical"},
        {"Roteiro", "Equipe Melody Train"},
        {"Ilustração e animação", "Estúdio de arte"},
        {"Programação", "Equipe de desenvolvimento"},
        {"Músicas e arranjos", "Canções tradicionais infantis"},
        {"Voz do Mipo", "Elenco de vozes"},
        {"Efeitos sonoros", "Estúdio de som"},
        {"Testes", "Crianças e famílias que brincaram com a gente"},
        {"Agradecimentos", "Escolas e professores parceiros"},
    };
    float y = 200;
    for (const auto& r : roles) {
        img.textCentred(500, y, r[0], role);
        img.textCentred(500, y + 36, r[1], who);
        img.line(420, y + 66, 580, y + 66, 2, withAlpha(kAccent, 120));
        y += 82;
    }
    TextStyle small;
    small.size = 21;
    small.face = FontFace::Sans;
    small.color = rgb(0x6B6B7B);
    paragraph(img, 90, y + 10, 820,
              "As canções deste jogo são cantigas populares de domínio público. As imagens e os "
              "sons deste pacote são marcadores gerados para o desenvolvimento.",
              small);
    return img.scaled(kPageW, kCreditsH);
}

Image background() {
    Image img(1350, 768);
    img.fill(Paint::vertical(0, kSky, 768, rgb(0xE3F6FF)));
    for (auto [x, y, s] : {std::tuple{160.0f, 170.0f, 1.0f},
                           {1180.0f, 150.0f, 0.9f},
                           {700.0f, 560.0f, 1.2f},
                           {250.0f, 640.0f, 0.8f},
                           {1100.0f, 620.0f, 1.0f}}) {
        img.ellipse(x, y, 80 * s, 30 * s, withAlpha(colors::white, 220));
        img.ellipse(x - 40 * s, y + 8 * s, 50 * s, 24 * s, withAlpha(colors::white, 220));
        img.ellipse(x + 45 * s, y + 6 * s, 55 * s, 26 * s, withAlpha(colors::white, 220));
    }
    // Title in the upper half: the pages open below it and scroll over it.
    TextStyle st;
    st.size = 92;
    st.color = rgb(0xFFFFFF);
    st.outline = rgb(0x1F5F8B);
    st.outlineWidth = 8;
    img.textCentred(675, 228, "Melody Train", st);
    TextStyle sub;
    sub.size = 36;
    sub.color = rgb(0x1F5F8B);
    img.textCentred(675, 318, "Música para os pequenos", sub);
    for (int i = 0; i < 5; ++i) img.star(380.0f + i * 147.5f, 370, 16, 7, 5, 0, rgb(0xFFD93D));
    return img;
}

// The banner along the top edge, with a scalloped lower edge; the rest is clear.
Image frontPicture() {
    Image img(1350, 768);
    img.rect(0, 0, 1350, kBannerH, Paint::vertical(0, rgb(0x2E86C1), kBannerH, rgb(0x1F6FA8)));
    for (int i = 0; i < 28; ++i) {
        float cx = 24.0f + i * 50.0f;
        img.circle(cx, kBannerH, 25, rgb(0x1F6FA8));
    }
    for (int i = 0; i < 28; ++i) img.circle(24.0f + i * 50.0f, kBannerH + 6, 6, rgb(0xFFD93D));
    return img;
}

Image roundButton(int w, int h, Color c, std::string_view label, bool arrow) {
    Image img(w, h);
    float r = std::min(w, h) * 0.5f - 10;
    float cx = w * 0.5f, cy = h * 0.5f;
    img.roundRect(cx - (w * 0.5f - 10), cy - r + 6, w - 20, 2 * r, r, withAlpha(colors::black, 60));
    img.badge(10, cy - r, w - 20, 2 * r, r, Paint::vertical(cy - r, lighter(c, 0.3f), cy + r, c),
              6);
    if (arrow) {
        std::vector<Point> a = {{cx - 55, cy},      {cx - 5, cy - 45},  {cx - 5, cy - 20},
                                {cx + 55, cy - 20}, {cx + 55, cy + 20}, {cx - 5, cy + 20},
                                {cx - 5, cy + 45}};
        img.polygon(a, colors::white);
        img.strokePolygon(a, 5, colors::ink);
    } else {
        TextStyle st;
        st.size = 60;
        st.color = colors::white;
        st.outline = colors::ink;
        st.outlineWidth = 5;
        img.textFitted(cx, cy, w - 60, label, st);
    }
    return img;
}

// A tab hanging from the top edge: square top, round bottom corners.
Image tab(std::string_view label, bool on) {
    Image img(380, 140);
    Color c = on ? rgb(0xF39C12) : rgb(0xFFC94D);
    img.roundRect(14, -40, 352, 174, 40, withAlpha(colors::black, 60));
    img.badge(10, -40, 360, 170, 40, Paint::vertical(0, lighter(c, 0.2f), 130, c), 6);
    TextStyle st;
    st.size = 62;
    st.color = on ? colors::white : colors::ink;
    img.textFitted(190, 62, 320, label, st);
    return img;
}

}  // namespace

void generateInfoArt(Pack& pack) {
    pack.writePng("Info/1.png", background());
    pack.writePng("Info/2.png", frontPicture());
    pack.writePng("Info/mipoo-1.png", aboutPage());
    pack.writePng("Info/mipoo-2.png", creditsPage());
    pack.writePng("Info/btn_voltar.png", roundButton(200, 200, rgb(0xE74C3C), "", true));
    pack.writePng("Info/btn_avalie.png", roundButton(300, 200, rgb(0x27AE60), "Avalie", false));
    pack.writePng("Info/btn_sobre.png", tab("Sobre", false));
    pack.writePng("Info/btn_sobre_on.png", tab("Sobre", true));
    pack.writePng("Info/btn_ficha.png", tab("Ficha técnica", false));
    pack.writePng("Info/btn_ficha_on.png", tab("Ficha técnica", true));
}

}  // namespace assetgen
