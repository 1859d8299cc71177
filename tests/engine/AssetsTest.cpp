// Paths named by the pack (layouts, node names) stay inside it; pictures too large to decode are
// refused before anything decodes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/services/Assets.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {

// The first 24 bytes of a PNG: all the size check reads.
void writePngHeader(const fs::path& p, uint32_t w, uint32_t h) {
    // The PNG signature comes first, then the chunk length 13 and the tag IHDR. Bytes 16 to 23 are
    // left zero by the initialiser and filled below with width and height.
    unsigned char b[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                           0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian, so the shifts run 24, 16, 8, 0: a width of 8193 (0x2001) is
        // written as 00 00 20 01.
        b[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        b[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<char*>(b), sizeof b);
}

// A pack on disk with a file beside it that must stay out of reach. The callbacks capture this, so
// a Pack has to stay where it was built; logs and missing are declared before assets and so
// outlive it.
struct Pack {
    fs::path base, root;
    std::vector<std::string> logs;
    std::vector<std::pair<std::string, std::string>> missing;
    Assets assets;
    Pack() {
        // The process id keeps test processes running side by side out of each other's
        // directories; whatever an earlier run left under the same name is removed first.
        base = fs::temp_directory_path() / ("mt-assets-" + std::to_string(::getpid()));
        fs::remove_all(base);
        root = base / "pack";
        fs::create_directories(root / "Menu");
        std::ofstream(base / "secret.ogg") << "outside";
        std::ofstream(root / "Menu" / "bt.ogg") << "inside";
        fs::create_symlink(base / "secret.ogg", root / "Menu" / "out.ogg");
        // A relative target is resolved from the link's own directory, so this one ends at
        // Menu/bt.ogg inside the pack.
        fs::create_symlink("bt.ogg", root / "Menu" / "alias.ogg");
        // Through this link "up/secret.ogg" reaches the outer file without a ".." in its text, so
        // looking at the path's steps alone would not catch it.
        fs::create_directory_symlink(base, root / "up");
        assets.setRoot(root.string());
        assets.setLogger([this](const std::string& l) { logs.push_back(l); });
        assets.setMissingObserver(
            [this](const std::string& p, const std::string& k) { missing.emplace_back(p, k); });
    }
    ~Pack() { fs::remove_all(base); }
};

}  // namespace

TEST(Assets, PathsThatLeaveThePackAreRefusedOnceWithAMissingEvent) {
    Pack p;
    struct Case {
        std::string path;
        bool ok;
        const char* why;  // in the log line of a refused path
    } cases[] = {
        {"Menu/bt.ogg", true, nullptr},
        {"Menu/alias.ogg", true, nullptr},  // a link that stays inside
        {(p.base / "secret.ogg").string(), false, "an absolute path"},
        {"/etc/passwd", false, "an absolute path"},
        {"../secret.ogg", false, "a \"..\" step"},
        {"Menu/../../secret.ogg", false, "a \"..\" step"},
        {"Menu/..", false, "a \"..\" step"},
        {"Menu/out.ogg", false, "a symlink leading out of the pack"},
        {"up/secret.ogg", false, "a symlink leading out of the pack"},
        {"", false, "an empty path"},
    };
    for (auto& c : cases) {
        p.logs.clear();
        p.missing.clear();
        // Asked twice because the answer must repeat while the log line and the missing event must
        // not: both counts below are still one.
        for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(p.assets.check(c.path, "sound"), c.ok);
        EXPECT_EQ(p.assets.exists(c.path), c.ok) << c.path;
        if (c.ok) {
            EXPECT_TRUE(p.logs.empty()) << c.path;
            continue;
        }
        ASSERT_EQ(p.logs.size(), 1u) << c.path;
        EXPECT_NE(p.logs[0].find(c.why), std::string::npos) << p.logs[0];
        EXPECT_NE(p.logs[0].find("refused sound"), std::string::npos) << p.logs[0];
        ASSERT_EQ(p.missing.size(), 1u) << c.path;
        // The event carries the path as it was asked for, not a resolved one.
        EXPECT_EQ(p.missing[0], std::make_pair(c.path, std::string("sound")));
    }
    // Nothing outside can be opened by name, whoever skips the check.
    EXPECT_EQ(p.assets.fullPath("/etc/passwd"), "");
    EXPECT_EQ(p.assets.fullPath("../secret.ogg"), "");
    EXPECT_EQ(p.assets.fullPath("Menu/bt.ogg"), (p.root / "Menu" / "bt.ogg").string());
    // A file simply not there is missing, not refused.
    p.logs.clear();
    EXPECT_FALSE(p.assets.check("Menu/none.ogg", "sound"));
    ASSERT_EQ(p.logs.size(), 1u);
    // Position 0 means the line starts with these words, which tells it from a "refused" line.
    EXPECT_EQ(p.logs[0].find("missing sound \"Menu/none.ogg\""), 0u) << p.logs[0];
}

TEST(Assets, PicturesBeyondTheDecodeLimitAreRefused) {
    Pack p;
    struct Case {
        uint32_t w, h;
        bool ok;
    } cases[] = {
        {8192, 8192, true}, {1, 8192, true},       {8193, 1, false},
        {1, 8193, false},   {16000, 16000, false}, {70000, 70000, false},
    };
    // The limit holds for each side, not the area: 8193 x 1 is refused though it has far fewer
    // pixels than 8192 x 8192. The area of 70000 x 70000 is 4.9 billion, more than 32 bits can
    // hold.
    for (auto& c : cases) {
        std::string name = "Menu/p" + std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
        writePngHeader(p.root / name, c.w, c.h);
        p.logs.clear();
        auto size = p.assets.pictureSize(name);
        EXPECT_EQ(size.has_value(), c.ok) << name;
        if (c.ok) {
            EXPECT_EQ(size->width, static_cast<float>(c.w));
            EXPECT_TRUE(p.logs.empty());
        } else {
            ASSERT_EQ(p.logs.size(), 1u) << name;
            EXPECT_NE(p.logs[0].find("over the limit of 8192 x 8192"), std::string::npos)
                << p.logs[0];
        }
    }
}
