/*
 * Runs the game on altered copies of its asset pack and checks that it keeps going and reports
 * what it could not load. LinkedPack makes the copy, a test removes or rewrites files in it, and a
 * HeadlessRuntime is then pointed at its root. The results are read from the runtime's "missing"
 * and "log" events. The pack must be changed before the scenes load and must outlive the runtime
 * that reads it, which is why it is declared first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/app/GameApplication.h"
#include "game/band/RecordScene.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {

// A copy of the pack made of hard links (symlinks would lead out of it), so one file can be
// taken away or replaced cheaply.
struct LinkedPack {
    fs::path root;
    explicit LinkedPack(const std::string& tag) {
        // The tag keeps packs of one process apart and the process id keeps parallel runs apart. A
        // folder left by an earlier process with the same id is cleared first.
        root = fs::temp_directory_path() / ("mt-pack-" + tag + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::path src = MT_ASSET_DIR;
        // The iterator gives a directory before what is in it, so the parent folder exists when a
        // file is linked.
        for (auto& e : fs::recursive_directory_iterator(src)) {
            fs::path rel = fs::relative(e.path(), src);
            if (e.is_directory()) {
                fs::create_directories(root / rel);
            } else {
                std::error_code ec;
                // Hard links cannot cross file systems, as when the temporary folder is on another
                // disk. The error code form does not throw, so such a file is copied instead.
                fs::create_hard_link(e.path(), root / rel, ec);
                if (ec) fs::copy_file(e.path(), root / rel);
            }
        }
    }
    ~LinkedPack() { fs::remove_all(root); }
    // Only this folder's name for the file goes; the source pack keeps its own link to the same
    // data.
    void remove(const std::string& rel) { fs::remove(root / rel); }
    void write(const std::string& rel, const std::string& text) {
        // The old link has to go first. Opening it for writing would truncate the data it shares
        // with the source pack and so change the real asset.
        fs::remove(root / rel);
        std::ofstream(root / rel) << text;
    }
    std::string read(const std::string& rel) {
        std::ifstream in(root / rel);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Visits every scene with a few taps each.
void visitAll(HeadlessRuntime& rt) {
    // The list holds functions rather than scenes, so a scene is built, and asks for its assets,
    // only when its turn comes.
    std::vector<std::function<RefPtr<Scene>()>> scenes = {
        [] { return MenuScene::scene(); },           [] { return PianoScene::scene(); },
        [] { return RecordScene::scene(); },         [] { return SequenceMemory::createScene(); },
        [] { return SimonGame::createScene(1, 1); }, [] { return LearnScene::scene(); },
        [] { return InfoScene::scene(); },
    };
    for (auto& make : scenes) {
        rt.engine().director().replaceScene(make());
        rt.runFrames(120);
        for (Vec2 p : {Vec2(675, 384), Vec2(100, 700), Vec2(1250, 700), Vec2(400, 150)}) {
            rt.tap(p);
            rt.runFrames(30);
        }
    }
}

size_t logLinesMentioning(const HeadlessRuntime& rt, const std::string& what) {
    size_t n = 0;
    for (auto& ev : rt.events("log"))
        if (ev.value("text", "").find(what) != std::string::npos) ++n;
    return n;
}

}  // namespace

TEST(MissingAssets, EachKindMissingIsLoggedOnceAndTheGameGoesOn) {
    struct Case {
        const char* what;
        const char* path;
    } cases[] = {
        {"picture", "Menu/Ceu.png"},
        {"sound", "Effect/bt.ogg"},
        {"layout", "Menu/MenuScene.csb"},
        {"video", "fundobranco.mp4"},
    };
    for (auto& c : cases) {
        LinkedPack pack(c.what);
        pack.remove(c.path);
        HeadlessOptions o;
        o.assets = pack.root.string();
        HeadlessRuntime rt(o);
        GameApplication app;
        ASSERT_TRUE(rt.launch(app));
        // These 300 frames let the launch run before visitAll starts to replace scenes.
        rt.runFrames(5 * 60);
        visitAll(rt);
        // Exactly one line is wanted, however many scenes ask for the same file during the visit.
        EXPECT_EQ(logLinesMentioning(rt, c.path), 1u) << c.path;
        auto missing = rt.events("missing");
        // This has to be an ASSERT because the lines below index the first element.
        ASSERT_EQ(missing.size(), 1u) << c.path;
        EXPECT_EQ(missing[0]["path"], c.path);
        EXPECT_EQ(missing[0]["kind"], c.what);
    }
}

TEST(MissingAssets, LayoutWithoutANodeTheGameAsksForByTag) {
    // Every node with a tag in the menu's layout goes, one file per run; the menu must cope.
    LinkedPack pack("tag");
    std::string text = pack.read("Menu/MenuScene.csb");
    auto doc = nlohmann::json::parse(text);
    auto& kids = doc["root"]["children"];
    ASSERT_TRUE(kids.is_array());
    for (size_t i = 0; i < kids.size(); ++i) {
        // The cut starts from the whole document each time, so one child is missing per run: run 1
        // has child 0 back and lacks child 1.
        auto cut = doc;
        cut["root"]["children"].erase(cut["root"]["children"].begin() + static_cast<long>(i));
        pack.write("Menu/MenuScene.csb", cut.dump());
        HeadlessOptions o;
        o.assets = pack.root.string();
        HeadlessRuntime rt(o);
        rt.engine().director().runWithScene(MenuScene::scene());
        rt.runFrames(400);
        rt.tap({675, 300});
        rt.tap({100, 700});
        rt.runFrames(60);
        // Getting here is the check, since a crash would have ended the process.
        SUCCEED() << "child " << i;
    }
}

TEST(MissingAssets, NamesInThePackThatLeadOutOfItAreRefused) {
    // A picture named by absolute path and a key whose name makes its sound path climb out: both
    // files exist, outside the pack; neither is opened.
    LinkedPack pack("escape");
    fs::path outside = pack.root.parent_path() / ("mt-outside-" + std::to_string(::getpid()));
    // The file really exists, so a sound that stays unopened was refused and not merely absent.
    std::ofstream(outside.string() + ".ogg") << "not ours";
    const std::string picture = std::string(MT_ASSET_DIR) + "/Jogo01/piano.png";
    // The game adds ".ogg" to the key's name, so from the pack's root "../mt-outside-N.ogg" leads
    // to the file just written.
    const std::string keyName = "../" + outside.filename().string();
    auto doc = nlohmann::json::parse(pack.read("Jogo01/Piano.csb"));
    auto& piano = doc["root"]["children"][0];
    // The edits below go by position. These assertions stop the test if the layout's order
    // changes, before it alters some other node.
    ASSERT_EQ(piano["name"], "piano");
    piano["picture"] = picture;
    ASSERT_EQ(piano["children"][0]["tag"], 134);
    piano["children"][0]["name"] = keyName;
    pack.write("Jogo01/Piano.csb", doc.dump());

    HeadlessOptions o;
    o.assets = pack.root.string();
    HeadlessRuntime rt(o);
    rt.engine().director().runWithScene(PianoScene::scene());
    rt.runFrames(120);
    std::string err;
    ASSERT_EQ(rt.run("tap-node #134\nwait 1", err), 0) << err;
    std::vector<std::pair<std::string, std::string>> missing;
    for (auto& ev : rt.events("missing")) missing.emplace_back(ev["path"], ev["kind"]);
    // Order counts: the picture is asked for as the scene loads, the sound when the key is tapped.
    EXPECT_EQ(missing, (std::vector<std::pair<std::string, std::string>>{
                           {picture, "picture"}, {keyName + ".ogg", "sound"}}));
    // The reason in the log tells a refusal from a plain missing file, which the "missing" event
    // alone does not.
    EXPECT_EQ(logLinesMentioning(rt, "refused picture \"" + picture + "\" (an absolute path)"), 1u);
    EXPECT_EQ(logLinesMentioning(rt, "refused sound \"" + keyName + ".ogg\" (a \"..\" step)"), 1u);
    // The file lies beside the pack, not in it, so LinkedPack's destructor does not take it away.
    fs::remove(outside.string() + ".ogg");
}
