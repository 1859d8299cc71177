/*
 * Calls public engine functions with arguments they must refuse, then checks that the refusal is
 * logged once and leaves the scene running. The cases sit in a table, and each gets a fresh
 * EngineWorld, so neither log lines nor tree changes carry over from one to the next. A second
 * test covers engine lifetime: which engine is current as engines come and go, and how a node
 * behaves once its engine is gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/ui/Widgets.h"
#include "tests/engine/EngineWorld.h"

using namespace mt;

namespace {
// One row of the table. The condition is looked for right after ": misuse: " in the log line and
// matches as a prefix, so it has to follow the text of the engine's check exactly.
struct Misuse {
    const char* name;
    std::function<void(EngineWorld&)> call;
    const char* condition;  // what the one log line names
};
}  // namespace

// Each misuse does nothing but write one line naming the file and the condition; the frame loop
// goes on and the tree stays whole.
TEST(Misuse, EachPublicEntryRefusesWithOneLogLine) {
    const Misuse cases[] = {
        {"run a null scene", [](EngineWorld& w) { w.e.director().runWithScene(nullptr); }, "!s"},
        {"replace with a null scene", [](EngineWorld& w) { w.e.director().replaceScene(nullptr); },
         "!s"},
        {"push a null scene", [](EngineWorld& w) { w.e.director().pushScene(nullptr); }, "!s"},
        {"add a null child", [](EngineWorld& w) { w.layer->addChild(static_cast<Node*>(nullptr)); },
         "!child"},
        {"add a null child with a tag",
         [](EngineWorld& w) { w.layer->addChild(static_cast<Node*>(nullptr), 0, 3); }, "!child"},
        {"add a node to itself", [](EngineWorld& w) { w.layer->addChild(w.layer.get()); },
         "child == this"},
        {"add an ancestor below its descendant",
         [](EngineWorld& w) {
             // The tree is scene, layer, a, b, so putting layer under b would close a loop. The
             // layer also has a parent already, but the condition expected in the log is the
             // ancestor one.
             RefPtr<Node> a = Node::create(), b = Node::create();
             w.layer->addChild(a);
             a->addChild(b);
             b->addChild(w.layer.get(), 0, "loop");
         },
         "child->isAncestorOf(this)"},
        {"remove a null child", [](EngineWorld& w) { w.layer->removeChild(nullptr); }, "!child"},
        {"run a null action",
         [](EngineWorld& w) { EXPECT_EQ(w.layer->runAction(nullptr), nullptr); }, "!action"},
        {"stop a null action", [](EngineWorld& w) { w.layer->stopAction(nullptr); }, "!action"},
        {"a null action inside a sequence",
         [](EngineWorld& w) {
             // Only the null entry is dropped. The move beside it still runs, which is why the
             // layer must end at x = 10.
             w.layer->runAction(sequence({moveBy(0.1f, {10, 0}), nullptr}));
             w.frames(10);
             EXPECT_FLOAT_EQ(w.layer->getPositionX(), 10);
         },
         "!a"},
        {"a null action inside a spawn", [](EngineWorld& w) { spawn({nullptr}); }, "!a"},
        {"repeat nothing", [](EngineWorld& w) { w.layer->runAction(repeatForever(nullptr)); },
         "!inner"},
        {"ease nothing", [](EngineWorld& w) { w.layer->runAction(easeIn(nullptr, 2)); }, "!a"},
        {"run one action on two nodes",
         [](EngineWorld& w) {
             // The action takes the layer as its target on the first run, so the second run is
             // refused and returns null instead of moving the action to the other node.
             ActionPtr a = moveBy(1, {10, 0});
             RefPtr<Node> other = Node::create();
             w.layer->addChild(other);
             w.layer->runAction(a);
             EXPECT_EQ(other->runAction(a), nullptr);
         },
         "action->target() != nullptr"},
        {"schedule an empty function", [](EngineWorld& w) { w.layer->schedule("t", 0.1f, {}); },
         "!fn"},
        {"schedule an empty one-shot", [](EngineWorld& w) { w.layer->scheduleOnce("t", 0.1f, {}); },
         "!fn"},
        {"an empty per-frame update", [](EngineWorld& w) { w.layer->scheduleUpdate({}); }, "!fn"},
        {"a listener on no node",
         [](EngineWorld& w) { EXPECT_EQ(w.e.touches().add(nullptr, OneByOneListener{}), 0u); },
         "!node"},
        {"a null button in a group", [](EngineWorld& w) { ButtonGroup::create({nullptr}); }, "!b"},
    };
    for (const Misuse& m : cases) {
        SCOPED_TRACE(m.name);
        EngineWorld w;
        w.captureLog();
        m.call(w);
        // Frames run after the call so that trouble showing up only later, such as a second log
        // line, is counted too.
        w.frames(2);
        // Must be an ASSERT, since the checks below read lines[0].
        ASSERT_EQ(w.lines.size(), 1u);
        EXPECT_NE(w.lines[0].find("engine/"), std::string::npos) << w.lines[0];
        EXPECT_NE(w.lines[0].find(std::string(": misuse: ") + m.condition), std::string::npos)
            << w.lines[0];
        // The running scene and the layer's parent are compared by pointer, so a replaced scene or
        // a detached layer fails even if the log line is right.
        EXPECT_EQ(w.e.director().getRunningScene(), w.scene.get());
        EXPECT_EQ(w.layer->getParent(), w.scene.get());
    }
}

TEST(Misuse, DroppingASecondEngineHandsCurrentBackToTheFirst) {
    // Held by pointer so that the test can destroy this engine while node is still alive.
    auto first = std::make_unique<Engine>();
    RefPtr<Node> node = Node::create();
    {
        Engine second;
        EXPECT_EQ(Engine::current(), &second);
        RefPtr<Node> other = Node::create();
        // The node is declared after the second engine and so is released before it, with its
        // schedule still pending.
        other->schedule("t", 0.1f, [](double) {});
    }
    EXPECT_EQ(Engine::current(), first.get());
    // The first engine's node still reaches its own managers.
    node->schedule("t", 0.1f, [](double) {});
    // The node was created while the first engine was current, and must keep working with it after
    // another engine has come and gone.
    EXPECT_TRUE(node->isScheduled("t"));
    first.reset();
    EXPECT_EQ(Engine::current(), nullptr);
    // A node that outlives its engine is inert, not a crash.
    EXPECT_EQ(node->runAction(delayTime(1)), nullptr);
    // Released by hand as the last step, so that destroying a node with no engine left is part of
    // the test.
    node.reset();
}
