// The English pack beside the Portuguese one, and pictures the game shows near the screen's edge.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kPt = MT_ASSET_DIR;
const fs::path kEn = std::string(MT_ASSET_DIR) + "-en";

std::set<std::string> files(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && e.path().filename() != "assetgen-manifest.txt")
            out.insert(fs::relative(e.path(), root).string());
    return out;
}

std::string bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(Languages, TheEnglishPackHasEveryPathAndOnlyTheWordsDiffer) {
    if (!fs::is_directory(kEn)) GTEST_SKIP() << "no English pack beside " << kPt;
    EXPECT_EQ(files(kPt), files(kEn));
    // Pictures and lines with words are the language's own.
    for (const char* p : {"Info/btn_sobre.png", "Info/mipoo-1.png", "Jogo02/Keyboard.png",
                          "Jogo02/Drum.png", "Desktop/gate.png", "SimonGame/muitoBom.png"})
        EXPECT_NE(bytes(kPt / p), bytes(kEn / p)) << p;
    // The rest is the same game: sounds, layouts, pictures without words.
    for (const char* p : {"do.ogg", "Jogo01/Piano.csb", "Jogo02/Jogo02.csb", "Jogo01/fundo.png",
                          "Desktop/icon-64.png"})
        EXPECT_EQ(bytes(kPt / p), bytes(kEn / p)) << p;
}

TEST(Languages, TheMusicToggleNotesStayLowInTheirPictures) {
    // The game floats each note 60 points up from beside the toggle's icon, whose centre is 56
    // points under the top edge: the top 64 rows of a 120-row note must be clear, or its top is
    // cut off the screen.
    for (int i = 1; i <= 3; ++i) {
        std::string file = (kPt / ("Jogo01/nota" + std::to_string(i) + ".png")).string();
        SCOPED_TRACE(file);
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&img, file.c_str()));
        img.format = PNG_FORMAT_RGBA;
        std::vector<png_byte> px(PNG_IMAGE_SIZE(img));
        ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
        ASSERT_EQ(img.height, 120u);
        int opaqueAbove = 0, opaqueBelow = 0;
        for (png_uint_32 y = 0; y < img.height; ++y)
            for (png_uint_32 x = 0; x < img.width; ++x)
                (y < 64 ? opaqueAbove : opaqueBelow) += px[(y * img.width + x) * 4 + 3] > 0;
        EXPECT_EQ(opaqueAbove, 0);
        EXPECT_GT(opaqueBelow, 100);
    }
}

}  // namespace
