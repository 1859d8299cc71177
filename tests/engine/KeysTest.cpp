// The back key as a scene's back action, and computer and MIDI keys as touches at named nodes.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/headless/Headless.h"
#include "engine/input/KeyTouches.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widgets.h"

using namespace mt;

namespace {

struct Seen {
    TouchPhase phase;
    int id;
    Vec2 at;
};

struct Stage {
    HeadlessRuntime rt;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<Layer> layer = Layer::create();
    std::vector<Seen> seen;
    std::vector<std::string> logs;
    Stage() {
        scene->addChild(layer);
        MultiTouchListener l;
        auto add = [this](TouchPhase p) {
            return [this, p](const std::vector<Touch>& ts) {
                for (const auto& t : ts) seen.push_back({p, t.id, t.location});
            };
        };
        l.onBegan = add(TouchPhase::Began);
        l.onEnded = add(TouchPhase::Ended);
        l.onCancelled = add(TouchPhase::Cancelled);
        rt.engine().touches().add(layer.get(), l);
        rt.engine().director().runWithScene(scene);
        rt.runFrames(1);
    }
    Engine& e() { return rt.engine(); }
    KeyTouches& keys() { return rt.engine().keys(); }
    // A 100x100 node at `at` (bottom-left corner) under `parent`.
    Node* box(Node* parent, const std::string& name, Vec2 at) {
        auto n = Node::create();
        n->setContentSize({100, 100});
        n->setPosition(at);
        n->setName(name);
        parent->addChild(n);
        return n.get();
    }
    int backLogs() {
        int n = 0;
        for (auto& ev : rt.events("log"))
            n += ev.value("text", "").find("back key: nothing to do") != std::string::npos;
        return n;
    }
};

WidgetButton* button(Node* parent, const std::string& name, Vec2 at,
                     std::vector<std::string>& got) {
    auto b = make<WidgetButton>();
    b->setContentSize({100, 100});
    b->setPosition(at);
    b->setName(name);
    b->addTouchEventListener([&got, name](Node*, ButtonEvent ev) {
        got.push_back(name + (ev == ButtonEvent::Ended   ? ":ended"
                              : ev == ButtonEvent::Began ? ":began"
                                                         : ":other"));
    });
    parent->addChild(b, 1);
    return b.get();
}

TEST(BackKey, PressesTheFirstButtonATapCouldPressAndOnlyInTheNextFrame) {
    Stage s;
    std::vector<std::string> got;
    WidgetButton* hidden = button(s.layer.get(), "hidden", {200, 200}, got);
    WidgetButton* shrunk = button(s.layer.get(), "shrunk", {400, 200}, got);
    WidgetButton* off = button(s.layer.get(), "off", {2000, 200}, got);
    WidgetButton* disabled = button(s.layer.get(), "disabled", {600, 200}, got);
    WidgetButton* back = button(s.layer.get(), "back", {800, 200}, got);
    hidden->setVisible(false);
    shrunk->setScale(0);
    disabled->setEnabled(false);
    s.layer->setBackAction(pressFirstOf({hidden, shrunk, off, disabled, back}));

    s.e().director().requestBack();
    EXPECT_TRUE(got.empty());
    s.rt.runFrames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"back:began", "back:ended"}));

    // Once none of them can be pressed, the back key does nothing and says so.
    back->setVisible(false);
    got.clear();
    s.e().director().requestBack();
    s.rt.runFrames(1);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(s.backLogs(), 1);
}

TEST(BackKey, NothingWithoutABackActionOrWhileAChangeIsPending) {
    Stage s;
    s.e().director().requestBack();
    s.rt.runFrames(1);
    EXPECT_EQ(s.backLogs(), 1);

    std::vector<std::string> got;
    WidgetButton* back = button(s.layer.get(), "back", {800, 200}, got);
    s.layer->setBackAction(pressFirstOf({back}));
    // A scene change asked for in the same frame wins; the back key is dropped.
    s.e().director().replaceScene(Scene::create(), Transition::fade(0.5f));
    s.e().director().requestBack();
    s.rt.runFrames(1);
    EXPECT_TRUE(got.empty());
    // While the fade runs the key is ignored too, and says why.
    s.e().director().requestBack();
    s.rt.runFrames(1);
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(s.backLogs(), 3);
    int during = 0;
    for (auto& ev : s.rt.events("log"))
        during += ev.value("text", "").find("while the scene changes") != std::string::npos;
    EXPECT_EQ(during, 2);
}

TEST(KeyTouches, EachKeyIsATouchOfItsOwnAtItsNodeAndRepeatIsIgnored) {
    Stage s;
    Node* keyboard = s.box(s.layer.get(), "keyboard", {100, 100});
    Node* c = s.box(keyboard, "c", {0, 0});
    s.box(keyboard, "d", {100, 0});
    c->setVisible(false);  // a key's pressed picture, hidden while up: still a target
    s.keys().bindKey("a", {{"c", {0.5f, 0.1f}}});
    s.keys().bindKey("s", {{"d"}});

    EXPECT_TRUE(s.keys().keyDown("a"));
    EXPECT_TRUE(s.keys().keyDown("s"));
    EXPECT_TRUE(s.keys().keyDown("a", true));  // still held; no second touch
    EXPECT_FALSE(s.keys().keyDown("a"));       // a second down without an up
    EXPECT_FALSE(s.keys().keyDown("q"));       // not bound
    s.rt.runFrames(1);
    ASSERT_EQ(s.seen.size(), 2u);
    EXPECT_EQ(s.seen[0].id, KeyTouches::kFirstId);
    EXPECT_EQ(s.seen[1].id, KeyTouches::kFirstId + 1);
    // Box of c in the world: (100, 100) to (200, 200); the point is low on it.
    EXPECT_FLOAT_EQ(s.seen[0].at.x, 150);
    EXPECT_FLOAT_EQ(s.seen[0].at.y, 110);
    EXPECT_FLOAT_EQ(s.seen[1].at.x, 250);

    // Releasing one key ends only its touch, where it went down, though the key has moved.
    keyboard->setPosition(300, 300);
    EXPECT_TRUE(s.keys().keyUp("a"));
    EXPECT_FALSE(s.keys().keyUp("a"));
    s.rt.runFrames(1);
    ASSERT_EQ(s.seen.size(), 3u);
    EXPECT_EQ(s.seen[2].phase, TouchPhase::Ended);
    EXPECT_EQ(s.seen[2].id, KeyTouches::kFirstId);
    EXPECT_FLOAT_EQ(s.seen[2].at.y, 110);
    // The free id is taken again.
    s.keys().keyDown("a");
    s.rt.runFrames(1);
    EXPECT_EQ(s.seen.back().id, KeyTouches::kFirstId);

    // Losing the window cancels what is held.
    s.keys().cancelAll();
    s.rt.runFrames(1);
    EXPECT_EQ(s.keys().held(), 0u);
    EXPECT_EQ(s.seen.back().phase, TouchPhase::Cancelled);
    EXPECT_EQ(s.seen[s.seen.size() - 2].phase, TouchPhase::Cancelled);
}

TEST(KeyTouches, AKeyUnderAHiddenInstrumentGoesToTheNextTargetOrNowhere) {
    Stage s;
    Node* keyboard = s.box(s.layer.get(), "keyboard", {0, 0});
    Node* drum = s.box(s.layer.get(), "drum", {500, 0});
    s.box(keyboard, "do", {0, 0});
    s.box(drum, "pad", {0, 0});
    s.keys().bindKey("1", {{"keyboard/do"}, {"drum/pad"}});
    keyboard->setVisible(false);
    EXPECT_TRUE(s.keys().keyDown("1"));
    s.rt.runFrames(1);
    ASSERT_EQ(s.seen.size(), 1u);
    EXPECT_FLOAT_EQ(s.seen[0].at.x, 550);
    s.keys().keyUp("1");
    drum->setVisible(false);
    EXPECT_FALSE(s.keys().keyDown("1"));
}

TEST(KeyTouches, MidiVelocityIsTheGainOfTheSoundItsTouchStarts) {
    Stage s;
    s.box(s.layer.get(), "c", {0, 0});
    s.box(s.layer.get(), "e", {200, 0});
    s.keys().bindNote(60, {{"c"}});
    s.keys().bindNote(64, {{"e"}});
    // The scene plays one effect per touch that begins, as an instrument does.
    MultiTouchListener l;
    l.onBegan = [](const std::vector<Touch>& ts) {
        for (size_t i = 0; i < ts.size(); ++i) sound().playEffect("note.ogg", false, 1, 0, 1);
    };
    s.e().touches().add(s.layer.get(), l);

    EXPECT_TRUE(s.keys().noteOn(60, 127));
    EXPECT_TRUE(s.keys().noteOn(64, 32));
    EXPECT_FALSE(s.keys().noteOn(61, 100));  // no key for it
    s.rt.runFrames(1);
    s.keys().noteOn(60, 0);  // note-on with velocity 0 is a note-off
    s.rt.runFrames(1);
    // An effect played in a later frame is not shaped by an old note.
    sound().playEffect("other.ogg", false, 1, 0, 1);

    auto plays = s.rt.events("effect");
    std::vector<double> gains;
    for (auto& p : plays)
        if (p.value("op", "") == "play") gains.push_back(p.value("gain", 0.0));
    ASSERT_EQ(gains.size(), 3u);
    EXPECT_NEAR(gains[0], 1.0, 1e-3);
    EXPECT_NEAR(gains[1], 32.0 / 127.0, 1e-3);
    EXPECT_NEAR(gains[2], 1.0, 1e-3);
    EXPECT_EQ(s.seen.back().phase, TouchPhase::Ended);
}

}  // namespace
