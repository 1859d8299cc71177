/*
 * Checks node paths in which a step names a node by the picture it shows, first through
 * findNodePath and then through the script command tap-node. Quotes keep a slash inside the
 * picture name from splitting the step in two.
 */
#include <gtest/gtest.h>

#include "engine/headless/Headless.h"
#include "engine/headless/Script.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

using namespace mt;

namespace {
// Reports a given picture name without loading an image, and has a size so that it covers some
// area.
struct Picture : Node {
    explicit Picture(std::string p) : pic(std::move(p)) { setContentSize({10, 10}); }
    std::string shownPicture() const override { return pic; }
    std::string pic;
};
}  // namespace

TEST(NodePath, AQuotedPictureStepKeepsItsSlashes) {
    HeadlessRuntime rt;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Node> panel = Node::create(), back = make<Picture>("Info/btn_voltar.png");
    scene->addChild(panel, 0, "panel");
    panel->addChild(back);
    rt.engine().director().runWithScene(scene);

    struct Case {
        const char* path;
        bool found;
    };
    // The first path leaves out panel, so a step may match below the direct children. The third
    // fails because back has no child x.
    for (const Case& c :
         {Case{"@\"Info/btn_voltar.png\"", true}, Case{"panel/@\"Info/btn_voltar.png\"", true},
          Case{"@\"Info/btn_voltar.png\"/x", false},
          Case{"@Info/btn_voltar.png", false},  // two steps: "@Info", "btn_voltar.png"
          Case{"@\"Info/btn_voltar.png", false}}) {
        EXPECT_EQ(findNodePath(scene.get(), c.path) == back.get(), c.found) << c.path;
    }

    std::string err;
    EXPECT_EQ(rt.run("frames 1\ntap-node panel/@\"Info/btn_voltar.png\"", err), 0) << err;
    struct Bad {
        const char* script;
        const char* expect;
    };
    for (const Bad& b :
         {Bad{"tap-node @\"Info/btn_voltar.png", "line 1: tap-node: unterminated quote"},
          Bad{"tap-node @\"Info/a.png\"b", "line 1: tap-node: a quoted picture must end"}}) {
        Script s;
        // Bad quoting is refused while parsing, before any command runs.
        EXPECT_FALSE(parseScript(b.script, s, err));
        EXPECT_NE(err.find(b.expect), std::string::npos) << err;
    }
}
