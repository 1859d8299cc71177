/*
 * Writes small layout files into a temporary folder, loads them through the engine and checks the
 * node trees and timelines that come out. World ties an engine to that folder as its asset root
 * and collects log lines, so a test can check both a result and what was said about it. Trees and
 * timelines are loaded by separate calls from the same file, and a timeline does its work once it
 * runs as an action on the loaded root and the director steps frames.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Engine.h"
#include "engine/layout/Layout.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {
// The folder name carries the process id, so test processes running at once do not share files.
// Within one process each World reuses the name, which works because the destructor removes the
// folder.
struct World {
    Engine e;
    std::vector<std::string> logs;
    fs::path dir;
    World() {
        dir = fs::temp_directory_path() / ("mt-layout-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        e.assets().setRoot(dir.string());
        e.log().setSink([this](const std::string& l) { logs.push_back(l); });
    }
    ~World() { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before a test loads it.
        std::ofstream(dir / name) << text;
    }
};
}  // namespace

TEST(Layout, BadFilesGiveOneClearLineAndNoTree) {
    struct Case {
        const char* file;
        const char* text;  // null: file absent
        const char* expect;
    } cases[] = {
        {"Missing.csb", nullptr, "Missing.csb"},
        {"NotJson.csb", "{ root: ", "not valid JSON"},
        {"WrongType.csb", R"({"root":{"children":[{"tag":"seven"}]}})",
         "root.children[0].tag: expected an integer"},
        {"NoPicture.csb", R"({"root":{"kind":"sprite"}})", "sprite without"},
        {"Deep.csb", nullptr, "nested too deeply"},
    };
    World w;
    std::string deep = R"({"root":)";
    // Each pass opens an object and an array, and the second loop closes them in reverse. The text
    // is valid JSON 300 children deep, so only the depth can be the reason for refusal.
    for (int i = 0; i < 300; ++i) deep += R"({"children":[)";
    deep += "{}";
    for (int i = 0; i < 300; ++i) deep += "]}";
    deep += "}";
    w.write("Deep.csb", deep);
    for (auto& c : cases) {
        // Deep.csb has null text too, yet it exists by now: it was written above, because its text
        // is built at run time.
        if (c.text) w.write(c.file, c.text);
        w.logs.clear();
        EXPECT_FALSE(layout::load(c.file)) << c.file;
        ASSERT_EQ(w.logs.size(), 1u) << c.file;
        EXPECT_NE(w.logs[0].find(c.file), std::string::npos) << w.logs[0];
        EXPECT_NE(w.logs[0].find(c.expect), std::string::npos) << w.logs[0];
    }
}

TEST(Layout, TreeFieldsAndFreshCopies) {
    World w;
    w.write("A.csb", R"({"version":1,"root":{"name":"root","children":[
        {"kind":"node","tag":7,"name":"box","position":[10,20],"anchor":[0.5,0.5],"size":[40,30],
         "scale":[2,3],"rotation":45,"opacity":128,"visible":false,"z":-2,
         "children":[{"tag":8}]}]}})");
    auto a = layout::load("A.csb");
    auto b = layout::load("A.csb");
    ASSERT_TRUE(a && b);
    // Two loads of one file must not share nodes, or changing one copy would change the other.
    EXPECT_NE(a.get(), b.get());
    Node* box = a->getChildByTag(7);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->getName(), "box");
    EXPECT_EQ(box->getPosition(), Vec2(10, 20));
    EXPECT_EQ(box->getContentSize(), Size(40, 30));
    EXPECT_FLOAT_EQ(box->getScaleY(), 3);
    EXPECT_EQ(box->getOpacity(), 128);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(box->getLocalZOrder(), -2);
    // Tag 8 sits below box, not directly below the root, so this checks that findByTag searches
    // deeper than direct children.
    EXPECT_TRUE(a->findByTag(8));
    // A node taken out of the tree survives the rest of it.
    RefPtr<Node> kept(box);
    box->removeFromParent();
    a.reset();
    EXPECT_EQ(kept->getChildByTag(8)->getParent(), kept.get());
}

TEST(Timeline, EventsFireOncePerPassInOrderEvenWhenSkipped) {
    World w;
    w.write("T.csb", R"({"root":{"children":[{"tag":5}]},
        "timeline":{"duration":60,
          "tracks":[{"target":"#5","property":"position","keys":[{"frame":0,"value":[0,0]},{"frame":60,"value":[60,0]}]}],
          "events":[{"frame":10,"name":"a"},{"frame":11,"name":"b"},{"frame":12,"name":"c"},{"frame":50,"name":"d"}]}})");
    auto scene = Scene::create();
    auto root = layout::load("T.csb");
    scene->addChild(root);
    w.e.director().runWithScene(scene);
    auto tl = layout::loadTimeline("T.csb");
    ASSERT_TRUE(tl);
    std::vector<std::string> fired;
    tl->setFrameEventCallback([&](const std::string& n, int) { fired.push_back(n); });
    root->runAction(tl);
    tl->gotoFrameAndPlay(0, 60, true);
    // Big steps (0.25 s = 15 frames) jump over several event frames at once.
    for (int i = 0; i < 8; ++i) w.e.director().frame(0.25f);
    EXPECT_EQ(fired, (std::vector<std::string>{"a", "b", "c", "d", "a", "b", "c", "d"}));
    // Play once: stops at the end, position at the last key.
    fired.clear();
    tl->gotoFrameAndPlay(0, 60, false);
    for (int i = 0; i < 10; ++i) w.e.director().frame(0.25f);
    EXPECT_EQ(fired.size(), 4u);
    EXPECT_FALSE(tl->isPlaying());
    EXPECT_FLOAT_EQ(root->getChildByTag(5)->getPositionX(), 60);
    // No director frame follows, so the jump itself must set the pose: halfway between the keys 0
    // and 60 gives 30.
    tl->gotoFrameAndPause(30);
    EXPECT_FLOAT_EQ(root->getChildByTag(5)->getPositionX(), 30);
}

TEST(Layout, DocumentedExampleLoads) {
    World w;
    // Moves the asset root to the source tree; the destructor still removes only the temporary
    // folder.
    w.e.assets().setRoot(MT_SOURCE_DIR "/docs/examples");
    auto root = layout::load("Example.csb");
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->findByTag(157));
    EXPECT_TRUE(root->findByTag(1000));
    auto tl = layout::loadTimeline("Example.csb");
    ASSERT_TRUE(tl);
    EXPECT_EQ(tl->getDuration(), 120);
}
