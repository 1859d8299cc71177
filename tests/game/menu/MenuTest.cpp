// The main menu: building, drags and taps, scene changes and the animations.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawOrder.h"
#include "engine/scene/Sprite.h"
#include "engine/services/Random.h"
#include "game/menu/MenuScene.h"
#include "game/platform/HostCalls.h"

namespace {

// The defaulted comparison covers all three fields, which lets the tests compare whole lists of
// calls in one step.
struct SoundCall {
    std::string ev, op, path;
    bool operator==(const SoundCall&) const = default;
};

// Each test calls start itself, since the answer of the host and the asset folder are set when the
// runtime is built. menu is a plain pointer into the running scene: it stays usable while that
// scene runs or waits on the stack, but not after a test has replaced the scene.
class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::resetSettings(); }

    void start(bool hostAnswers = true, std::string assets = MT_ASSET_DIR) {
        mt::HeadlessOptions o;
        o.assets = std::move(assets);
        o.hostAnswers = hostAnswers;
        rt.reset();  // the old engine must go before the new one is installed
        rt = std::make_unique<mt::HeadlessRuntime>(o);
        rt->engine().director().runWithScene(MenuScene::scene());
        // Lets the scene enter, so each test begins one frame into the drive-in.
        rt->runFrames(1);
        menu = runningMenu();
        // A failed assertion here leaves only start, and the calling test carries on.
        ASSERT_NE(menu, nullptr);
    }
    // Gives null when another scene runs, so comparing the result with menu also tells whether the
    // menu was left or built anew.
    MenuScene* runningMenu() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<MenuScene*>(s->getChildren()[0].get());
    }
    // Waits for the drive-in to end.
    void settle() { rt->advance(2.1); }

    std::string runningClass() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        return s ? s->className() : "";
    }
    std::vector<mt::TraceFields> sceneOps(const std::string& op) {
        std::vector<mt::TraceFields> out;
        for (auto& e : rt->events("scene"))
            if (e["op"] == op) out.push_back(e);
        return out;
    }
    // Sound calls from trace line `from` on, up to the first scene change after it.
    std::vector<SoundCall> soundsBeforeSceneChange(size_t from) {
        std::vector<SoundCall> out;
        // Reads the raw lines rather than the events of one kind, because the order of effects,
        // music and scene changes matters here. Without a scene change the calls up to the end of
        // the trace are returned.
        const auto& lines = rt->lines();
        for (size_t i = from; i < lines.size(); ++i) {
            auto j = mt::TraceFields::parse(lines[i]);
            if (j["ev"] == "scene") break;
            if (j["ev"] == "effect" || j["ev"] == "music")
                out.push_back({j["ev"], j["op"], j.value("path", "")});
        }
        return out;
    }
    bool logged(const std::string& text) {
        for (auto& l : rt->events("log"))
            if (l["text"].get<std::string>().find(text) != std::string::npos) return true;
        return false;
    }
    mt::Vec2 centreOf(mt::Node* n) { return n->getWorldBox().center(); }
    // Finds nodes by the picture they show, for those a test cannot look up by name. The path must
    // match exactly, and the result is in draw order.
    std::vector<mt::Node*> nodesShowing(const std::string& picture) {
        std::vector<mt::Node*> out;
        mt::DrawOrder::visit(rt->engine().director().getRunningScene(), [&](mt::Node* n) {
            if (n->shownPicture() == picture) out.push_back(n);
        });
        return out;
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
    MenuScene* menu = nullptr;
};

TEST_F(MenuTest, BuildsTheSceneAndStartsTheMusic) {
    start();
    auto music = rt->events("music");
    ASSERT_GE(music.size(), 2u);
    // The volume has to be set before the music starts.
    EXPECT_EQ(music[0]["op"], "volume");
    EXPECT_FLOAT_EQ(music[0]["volume"].get<float>(), 1.0f);
    EXPECT_EQ(music[1]["op"], "play");
    EXPECT_EQ(music[1]["path"], "audio_fundo.ogg");
    EXPECT_EQ(music[1]["loop"], true);
    // The message is built only when the check fails, so the first entry is read only if there is
    // one.
    EXPECT_TRUE(rt->events("missing").empty()) << rt->events("missing")[0].dump();

    ASSERT_NE(menu->getTram(), nullptr);
    ASSERT_NE(menu->getWagon1(), nullptr);
    ASSERT_NE(menu->getWagon2(), nullptr);
    ASSERT_NE(menu->getWagon3(), nullptr);
    ASSERT_NE(menu->getOverlay(), nullptr);
    for (mt::Node* p : menu->getPuffs()) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getOpacity(), 0);
    }
    EXPECT_NE(rt->find("wheel1"), nullptr);
    EXPECT_NE(rt->find("wheel2"), nullptr);
    EXPECT_NE(rt->find("grille"), nullptr);
    EXPECT_EQ(nodesShowing("Menu/arvore.png").size(), 12u);
    // These are the four sparkle stars around the staff button, which show this picture.
    EXPECT_EQ(nodesShowing("Menu/botao.png").size(), 4u);

    // The ground and the train turn around the same point, below the screen.
    mt::Node* ground = rt->find("#30");
    ASSERT_NE(ground, nullptr);
    const float hg = ground->getContentSize().height;
    EXPECT_FLOAT_EQ(ground->getPosition().y, -0.6f * hg);
    EXPECT_FLOAT_EQ(menu->getTram()->getPosition().y, -0.6f * hg);
    EXPECT_FLOAT_EQ(menu->getWagon2()->getPosition().x, 675);

    // Buttons in the top corners, placed from their own sizes.
    mt::Node* info = rt->find("#1000");
    mt::Node* penta = rt->find("#1002");
    mt::Node* share = rt->find("#1001");
    ASSERT_TRUE(info && penta && share);
    // Both right-hand buttons are placed with the width of the info button: penta by 0.8 of it,
    // share by all of it plus 0.6 of penta's. A new info picture therefore moves them too.
    const mt::Size wi = info->getContentSize(), ws = penta->getContentSize();
    EXPECT_FLOAT_EQ(info->getPosition().x, 20 + wi.width * 0.5f);
    EXPECT_FLOAT_EQ(info->getPosition().y, 768 - 20 - wi.height * 0.5f);
    EXPECT_FLOAT_EQ(info->getScale(), 768 * 0.0015f);
    EXPECT_FLOAT_EQ(penta->getPosition().x, 1350 - 20 - wi.width * 0.8f);
    EXPECT_FLOAT_EQ(share->getPosition().x, 1350 - 20 - wi.width - ws.width * 0.6f);
    EXPECT_FLOAT_EQ(share->getPosition().y, 768 - 20 - ws.height * 0.3f);
    for (mt::Node* b : {info, penta, share}) {
        mt::Rect box = b->getWorldBox();
        EXPECT_GE(box.minX(), 0);
        EXPECT_LE(box.maxX(), 1350);
        EXPECT_LE(box.maxY(), 768);
    }
}

// All three parts turn through the same 113 degrees, from 90 to -23, from 113 to 0 and from 136 to
// 23, so they keep their distance of 23 degrees all the way.
TEST_F(MenuTest, DriveInEndsAtRestWithEveryWagonOnScreen) {
    start();
    // Built at 90, 113 and 136; one frame of the drive-in has run.
    EXPECT_NEAR(menu->getTram()->getRotation(), 90, 1);
    EXPECT_NEAR(menu->getWagon1()->getRotation(), 113, 1);
    EXPECT_NEAR(menu->getWagon2()->getRotation(), 136, 1);
    rt->advance(1.0);
    // Half-way, still 23 degrees apart.
    EXPECT_NEAR(menu->getWagon1()->getRotation() - menu->getTram()->getRotation(), 23, 1e-3);
    // Half of 113 degrees. The tolerance leaves room for the frame that start has already run.
    EXPECT_NEAR(menu->getWagon1()->getRotation(), 56.5, 2.5);
    settle();
    EXPECT_NEAR(menu->getTram()->getRotation(), -23, 1e-4);
    EXPECT_NEAR(menu->getWagon1()->getRotation(), 0, 1e-4);
    EXPECT_NEAR(menu->getWagon2()->getRotation(), 23, 1e-4);
    const mt::Rect screen{0, 0, 1350, 768};
    for (mt::Node* n : {menu->getTram(), menu->getWagon1(), menu->getWagon2(),
                        static_cast<mt::Node*>(menu->getWagon3())})
        EXPECT_TRUE(screen.containsPoint(centreOf(n))) << n->getName();
    // The third wagon rides behind the second, further along the ground.
    EXPECT_GT(centreOf(menu->getWagon3()).x, centreOf(menu->getWagon2()).x);
    // Nothing may move the train once it has arrived.
    rt->advance(5.0);
    EXPECT_NEAR(menu->getWagon2()->getRotation(), 23, 1e-4);
}

TEST_F(MenuTest, DragsTurnTheTrainAndClampAtFortyFive) {
    start();
    settle();
    mt::Vec2 p{675, 700};
    rt->down(0, p);
    rt->runFrames(1);
    // Twenty points of drag make one degree, so these 1000 points would give 50 and the clamp
    // holds the angle at 45. The parts then stand at 45 - 23, 45 and 45 + 23.
    for (int i = 0; i < 10; ++i) {
        p.x += 100;
        rt->move(0, p);
        rt->runFrames(1);
    }
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 45);
    EXPECT_FLOAT_EQ(menu->getTram()->getRotation(), 22);
    EXPECT_FLOAT_EQ(menu->getWagon1()->getRotation(), 45);
    EXPECT_FLOAT_EQ(menu->getWagon2()->getRotation(), 68);
    // Back at once, no dead zone; vertical movement does nothing.
    p.x -= 20;
    // The 5 degrees beyond the clamp are not remembered: 20 points back give 44 straight away.
    rt->move(0, p);
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 44);
    p.y -= 200;
    rt->move(0, p);
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 44);
    rt->up(0, p);
    rt->runFrames(2);
    // The other way the clamp holds too.
    rt->down(0, p);
    rt->runFrames(1);
    // From 44 degrees these 3000 points would lead to -106, and the angle stops at -45.
    for (int i = 0; i < 30; ++i) {
        p.x -= 100;
        rt->move(0, p);
        rt->runFrames(1);
    }
    EXPECT_FLOAT_EQ(menu->getDragAngle(), -45);
    EXPECT_FLOAT_EQ(menu->getWagon2()->getRotation(), -22);
    rt->up(0, p);
    rt->runFrames(2);
    // A drag must never count as a tap on a wagon, wherever it ends.
    EXPECT_TRUE(sceneOps("replace").empty());
}

TEST_F(MenuTest, DragDuringTheDriveInIsTakenAtTheNextMoveAfterIt) {
    start();
    rt->advance(0.5);
    mt::Vec2 p{675, 700};
    rt->down(0, p);
    rt->runFrames(1);
    p.x += 200;
    rt->move(0, p);
    rt->runFrames(1);
    // The 200 points are counted as 10 degrees although the drive-in still sets the rotation of
    // the train.
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 10);
    settle();
    EXPECT_NEAR(menu->getWagon1()->getRotation(), 0, 1e-4);  // the drive-in won
    // A purely vertical move adds nothing to the angle but applies the stored 10 degrees, so the
    // first wagon goes to 10 and the locomotive to -13.
    p.y += 5;
    rt->move(0, p);
    rt->runFrames(1);
    EXPECT_FLOAT_EQ(menu->getWagon1()->getRotation(), 10);
    EXPECT_FLOAT_EQ(menu->getTram()->getRotation(), -13);
}

TEST_F(MenuTest, WagonTapsOpenTheirActivities) {
    struct Case {
        const char* what;
        std::string scene;
        std::vector<SoundCall> sounds;
    };
    // The order matters: all effects are stopped before the button sound plays, otherwise that
    // sound would be cut off as well.
    const std::vector<SoundCall> leave = {{"effect", "stop-all", ""},
                                          {"music", "stop", "audio_fundo.ogg"},
                                          {"effect", "play", "Effect/bt.ogg"}};
    const std::vector<Case> cases = {
        {"wagon1", "PianoScene", leave},
        {"wagon2", "RecordScene", leave},
        {"both", "PianoScene", leave},  // where the two boxes overlap, the first wagon wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tap replaces the menu, so every case needs a fresh one.
        start();
        settle();
        mt::Vec2 at;
        mt::Rect b1 = menu->getWagon1()->getBoundingBox(), b2 = menu->getWagon2()->getBoundingBox();
        if (std::string(c.what) == "wagon1") {
            at = b1.center();
        } else if (std::string(c.what) == "wagon2") {
            // The second wagon's own body, outside the first wagon's box.
            at = centreOf(rt->find("#107"));
            ASSERT_FALSE(b1.containsPoint(at));
        } else {
            // Builds the overlap of the two boxes: its corner is the larger of the minimums, and
            // its size reaches to the smaller of the maximums.
            mt::Rect both{std::max(b1.minX(), b2.minX()), std::max(b1.minY(), b2.minY()), 0, 0};
            both.size = {std::min(b1.maxX(), b2.maxX()) - both.minX(),
                         std::min(b1.maxY(), b2.maxY()) - both.minY()};
            // Without an overlap the point below would lie in neither box and the case would prove
            // nothing.
            ASSERT_FALSE(both.empty());
            at = both.center();
        }
        // Remembers the end of the trace, so that the music started with the menu is not counted
        // as part of the tap.
        size_t from = rt->lines().size();
        rt->tap(at);
        rt->runFrames(1);
        auto replaced = sceneOps("replace");
        ASSERT_EQ(replaced.size(), 1u);
        EXPECT_EQ(replaced[0]["scene"], c.scene);
        EXPECT_EQ(replaced[0]["transition"], "fade");
        EXPECT_FLOAT_EQ(replaced[0]["duration"].get<float>(), 0.5f);
        auto sounds = soundsBeforeSceneChange(from);
        // The target's own set-up may make sound calls first; the menu's come last.
        ASSERT_GE(sounds.size(), c.sounds.size());
        // Compares only the tail of the list. The size check above keeps the start iterator inside
        // the list, and the cast makes the unsigned size signed before it is subtracted.
        EXPECT_EQ(std::vector<SoundCall>(sounds.end() - long(c.sounds.size()), sounds.end()),
                  c.sounds);
    }
}

TEST_F(MenuTest, ThirdWagonOpensTheChooserAndKeepsTheMusic) {
    start();
    settle();
    size_t from = rt->lines().size();
    ASSERT_TRUE(rt->tapNode("wagon3Item"));
    rt->runFrames(1);
    auto replaced = sceneOps("replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0]["scene"], "SequenceMemory");
    EXPECT_EQ(replaced[0]["transition"], "fade");
    // Other sound calls are allowed here. Only the button sound and anything that would silence
    // the music are ruled out.
    for (const SoundCall& s : soundsBeforeSceneChange(from)) {
        EXPECT_NE(s.path, "Effect/bt.ogg");
        EXPECT_FALSE(s.ev == "music" && (s.op == "stop" || s.op == "pause")) << s.op;
    }
}

TEST_F(MenuTest, TouchesThatOpenNothing) {
    start();
    settle();
    const mt::Vec2 w1 = menu->getWagon1()->getBoundingBox().center();
    // Sideways by more than a point in one step, ending back over the wagon.
    rt->down(0, w1);
    rt->runFrames(1);
    // Two points in a single step turn the touch into a drag. The finger then returns to where it
    // began, so the net distance is zero and it is the step itself that must rule out the tap.
    rt->move(0, {w1.x + 2, w1.y});
    rt->runFrames(1);
    rt->move(0, w1);
    rt->runFrames(1);
    rt->up(0, w1);
    rt->runFrames(2);
    // The locomotive is no target.
    rt->tap(centreOf(menu->getTram()));
    // A button pressed and released elsewhere.
    mt::Vec2 info = centreOf(rt->find("#1000"));
    rt->down(0, info);
    rt->runFrames(1);
    rt->move(0, {info.x + 300, info.y - 50});
    rt->runFrames(1);
    rt->up(0, {info.x + 300, info.y - 50});
    rt->runFrames(2);
    // Checked once for all three touches, since none of them may add a scene change.
    EXPECT_TRUE(rt->events("scene").size() == 1u);  // only the run
    EXPECT_FALSE(logged("show info!"));
    EXPECT_EQ(runningMenu(), menu);
}

TEST_F(MenuTest, SmallAndVerticalMovesStillOpenTheFirstWagon) {
    start();
    settle();
    const mt::Vec2 w1 = menu->getWagon1()->getBoundingBox().center();
    rt->down(0, w1);
    rt->runFrames(1);
    // Thirty points up leave the touch a tap, because only sideways movement counts.
    rt->move(0, {w1.x, w1.y + 30});
    rt->runFrames(1);
    rt->move(0, {w1.x + 1, w1.y + 30});
    rt->runFrames(1);
    rt->up(0, {w1.x + 1, w1.y + 30});
    rt->runFrames(2);
    // The one point sideways did turn the train, by 1 / 20 of a degree, and the touch still opens
    // the wagon.
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 0.05f);
    auto replaced = sceneOps("replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0]["scene"], "PianoScene");
}

TEST_F(MenuTest, StaffAndInfoButtons) {
    start();
    settle();
    size_t from = rt->lines().size();
    ASSERT_TRUE(rt->tapNode("#1002"));
    rt->runFrames(1);
    auto replaced = sceneOps("replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0]["scene"], "LearnScene");
    EXPECT_EQ(replaced[0]["transition"], "fade");
    auto sounds = soundsBeforeSceneChange(from);
    ASSERT_GE(sounds.size(), 2u);
    // Only the last two calls are compared, as the new scene may make sound calls of its own
    // before them.
    EXPECT_EQ(
        std::vector<SoundCall>(sounds.end() - 2, sounds.end()),
        (std::vector<SoundCall>{{"effect", "stop-all", ""}, {"effect", "play", "Effect/bt.ogg"}}));

    // The staff button replaced the menu, so the info button needs a new one. The new runtime has
    // its own trace, which is why the position is taken again as well.
    start();
    settle();
    from = rt->lines().size();
    ASSERT_TRUE(rt->tapNode("#1000"));
    rt->runFrames(1);
    EXPECT_TRUE(logged("show info!"));
    // The info screen is pushed and not put in the menu's place, and the music is paused rather
    // than stopped, so that the menu can go on afterwards.
    auto pushed = sceneOps("push");
    ASSERT_EQ(pushed.size(), 1u);
    EXPECT_EQ(pushed[0]["scene"], "InfoScene");
    EXPECT_EQ(pushed[0]["transition"], "move-in-bottom");
    EXPECT_FLOAT_EQ(pushed[0]["duration"].get<float>(), 0.5f);
    sounds = soundsBeforeSceneChange(from);
    ASSERT_GE(sounds.size(), 3u);
    EXPECT_EQ(std::vector<SoundCall>(sounds.end() - 3, sounds.end()),
              (std::vector<SoundCall>{{"effect", "stop-all", ""},
                                      {"music", "pause", "audio_fundo.ogg"},
                                      {"effect", "play", "Effect/bt.ogg"}}));
}

TEST_F(MenuTest, InfoScreenPopsBackToTheSameMenuWhereItWas) {
    start();
    settle();
    mt::Vec2 p{675, 700};
    rt->down(0, p);
    rt->runFrames(1);
    // Turns the train by 10 degrees, a state that a newly built menu would not have.
    rt->move(0, {p.x + 200, p.y});
    rt->runFrames(1);
    rt->up(0, {p.x + 200, p.y});
    rt->runFrames(2);
    ASSERT_TRUE(rt->tapNode("#1000"));
    // Longer than the half second of the transition, so the info screen is fully in.
    rt->advance(1.0);
    EXPECT_EQ(runningClass(), "InfoScene");
    EXPECT_EQ(rt->engine().director().sceneStackSize(), 2u);
    // Paused under the info screen.
    const float wheels = menu->getWheelAngle();
    rt->advance(1.0);
    EXPECT_FLOAT_EQ(menu->getWheelAngle(), wheels);

    rt->engine().director().popScene();
    rt->runFrames(2);
    EXPECT_EQ(runningMenu(), menu);
    EXPECT_FLOAT_EQ(menu->getDragAngle(), 10);
    EXPECT_FLOAT_EQ(menu->getWagon1()->getRotation(), 10);
    rt->advance(0.5);
    // At 500 degrees a second, half a second brings about 250. The limit of 200 leaves some slack.
    EXPECT_LT(menu->getWheelAngle(), wheels - 200);
}

TEST_F(MenuTest, ShareCallsTheHostAndStays) {
    // Runs with a host that answers and one that does not. The call and its arguments must be the
    // same, and only the found flag differs.
    for (bool answers : {true, false}) {
        SCOPED_TRACE(answers);
        start(answers);
        settle();
        ASSERT_TRUE(rt->tapNode("#1001"));
        rt->runFrames(2);
        EXPECT_TRUE(logged("show profile!"));
        auto calls = rt->events("bridge");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]["class"], platform::settings().shareClass);
        EXPECT_EQ(calls[0]["method"], platform::settings().shareMethod);
        EXPECT_EQ(calls[0]["args"],
                  (std::vector<std::string>{"TEST SHARING", platform::settings().storeLink,
                                            "Venha aprender música com o Mipo", "", ""}));
        EXPECT_EQ(calls[0]["found"], answers);
        EXPECT_EQ(rt->events("scene").size(), 1u);
        EXPECT_EQ(runningMenu(), menu);
    }
}

TEST_F(MenuTest, FrameEventsPickSoundAndOverlayFromOneDrawAndPuffsComeBack) {
    start();
    // Kept from before the first event, to compare with where the puffs end up.
    std::vector<mt::Vec2> rest;
    for (mt::Node* p : menu->getPuffs()) rest.push_back(p->getPosition());
    // The cloud made at build time drew two numbers; each event draws the next one.
    mt::Random ref(1);
    ref.fraction();
    ref.fraction();

    std::vector<int> eventFrames;
    // events returns the whole list each time, so this marks how far it has been handled.
    size_t seen = 0;
    bool overlapChecked = false;
    // Nine seconds at most, which ends before the second cloud at 15 s could draw numbers too.
    for (int f = 0; f < 9 * 60; ++f) {
        rt->runFrames(1);
        auto effects = rt->events("effect");
        for (; seen < effects.size(); ++seen) {
            const std::string path = effects[seen]["path"];
            if (path.rfind("Sons/Mipo_Trem", 0) != 0) continue;
            // One number decides both: above 0.5 the train sounds and the overlay shows, otherwise
            // the click sounds and the overlay is hidden.
            const bool train = ref.fraction() > 0.5f;
            EXPECT_EQ(path, train ? "Sons/Mipo_Trem.ogg" : "Sons/Mipo_Trem_clique.ogg");
            EXPECT_EQ(menu->getOverlay()->getOpacity(), train ? 255 : 0);
            EXPECT_FLOAT_EQ(effects[seen]["pitch"].get<float>(), 1);
            EXPECT_EQ(effects[seen]["loop"], false);
            eventFrames.push_back(effects[seen]["frame"].get<int>());
        }
        if (eventFrames.size() == 2 && !overlapChecked) {
            // The second event came less than a second after the first: the last puff runs both.
            overlapChecked = true;
            EXPECT_LT(eventFrames[1] - eventFrames[0], 96);
            EXPECT_EQ(menu->getPuffs()[3]->getNumberOfRunningActions(), 2u);
        }
        // Runs on for about 100 frames after the fourth event, so that the last puff can finish
        // its actions.
        if (eventFrames.size() == 4 && f == eventFrames[3] + 100) break;
    }
    ASSERT_EQ(eventFrames.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        mt::Node* p = menu->getPuffs()[size_t(i)];
        // No action left, the old position and no opacity: a puff that drifted a little with each
        // event would fail here.
        EXPECT_EQ(p->getNumberOfRunningActions(), 0u);
        EXPECT_NEAR(p->getPosition().x, rest[size_t(i)].x, 1e-3);
        EXPECT_NEAR(p->getPosition().y, rest[size_t(i)].y, 1e-3);
        EXPECT_EQ(p->getOpacity(), 0);
    }
}

TEST_F(MenuTest, WheelsFollowGameTimeWhateverTheFrameRate) {
    start();
    settle();
    float a0 = menu->getWheelAngle();
    rt->advance(1.0);
    // One frame at 60 a second turns the wheels by 8.33 degrees, so the tolerance of 9 allows
    // about one frame more or less.
    EXPECT_NEAR(a0 - menu->getWheelAngle(), 500, 9);
    EXPECT_FLOAT_EQ(rt->find("wheel1")->getRotation(), menu->getWheelAngle());
    EXPECT_FLOAT_EQ(rt->find("wheel2")->getRotation(), menu->getWheelAngle());
    a0 = menu->getWheelAngle();
    // Ten long frames of 0.1 s cover the same second and must turn the wheels just as far. A fixed
    // step for each frame would give only a sixth of the angle.
    for (int i = 0; i < 10; ++i) rt->engine().director().frame(0.1f);
    EXPECT_NEAR(a0 - menu->getWheelAngle(), 500, 9);
}

TEST_F(MenuTest, CloudsCrossTheSkyOneEveryFifteenSeconds) {
    start();
    auto clouds = [&] {
        std::vector<mt::Node*> out;
        // The exact rotation of -90 picks out the clouds among the nodes that show this picture.
        for (mt::Node* n : nodesShowing("Menu/Ceu.png"))
            if (n->getRotation() == -90) out.push_back(n);
        return out;
    };
    auto first = clouds();
    ASSERT_EQ(first.size(), 1u);
    const float y = first[0]->getPosition().y;
    EXPECT_GE(y, 768 - 121);
    EXPECT_LE(y, 768 + 60.5);
    EXPECT_LT(first[0]->getPosition().x, 1350 + 242);  // already on its way
    EXPECT_GT(first[0]->getPosition().x, 1350 + 200);
    // Stops just short of 15 s, and the next step goes just past it, so the second cloud must
    // appear in between.
    rt->advance(14.9);
    EXPECT_EQ(clouds().size(), 1u);
    rt->advance(0.2);
    EXPECT_EQ(clouds().size(), 2u);
    // Over another 40 s there are at most two clouds, so old ones have to be removed, and the sky
    // is never empty.
    for (int i = 0; i < 8; ++i) {
        rt->advance(5.0);
        EXPECT_LE(clouds().size(), 2u);
        EXPECT_GE(clouds().size(), 1u);
    }
}

TEST_F(MenuTest, SparkleStarsFlyOutFromTheStaffButton) {
    start();
    const mt::Vec2 p = rt->find("#1002")->getPosition();
    auto stars = nodesShowing("Menu/botao.png");
    ASSERT_EQ(stars.size(), 4u);
    for (mt::Node* s : stars) {
        mt::Vec2 d{s->getPosition().x - p.x, s->getPosition().y - p.y};
        // One frame of the first move has run.
        EXPECT_NEAR(std::fabs(d.x), 20, 1);
        EXPECT_NEAR(std::fabs(d.y), 20, 1);
    }
    // Over two cycles every star stays on its diagonal between 20 and 40 points out, and shows
    // and hides.
    std::vector<float> nearest(4, 1e9f), farthest(4, 0);
    std::vector<int> lowest(4, 255);
    for (int f = 0; f < 150; ++f) {
        rt->runFrames(1);
        for (size_t i = 0; i < 4; ++i) {
            mt::Vec2 d{stars[i]->getPosition().x - p.x, stars[i]->getPosition().y - p.y};
            // Equal distances on both axes mean that the star is on its diagonal.
            EXPECT_NEAR(std::fabs(d.x), std::fabs(d.y), 1e-2);
            nearest[i] = std::min(nearest[i], std::fabs(d.x));
            farthest[i] = std::max(farthest[i], std::fabs(d.x));
            lowest[i] = std::min(lowest[i], stars[i]->getOpacity());
        }
    }
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(nearest[i], 20, 0.5);
        EXPECT_NEAR(farthest[i], 40, 0.5);
        // Fully hidden at least once during the 150 frames.
        EXPECT_EQ(lowest[i], 0);
    }
}

TEST_F(MenuTest, MissingLayoutLeavesAMenuWithoutTrainAndNoCrash) {
    auto dir = std::filesystem::temp_directory_path() / "mt-empty-menu-pack";
    // Does nothing if the folder is there from an earlier run.
    std::filesystem::create_directories(dir);
    start(true, dir.string());
    EXPECT_TRUE(logged("Menu/MenuScene.csb"));
    EXPECT_EQ(menu->getTram(), nullptr);
    // From here on the touches and the passing time meet a menu whose train pointers are null:
    // first a tap, then a drag of 100 points, then 3 s of frames, longer than the drive-in would
    // take.
    rt->tap({675, 300});
    rt->down(0, {600, 300});
    rt->runFrames(1);
    rt->move(0, {700, 300});
    rt->runFrames(1);
    rt->up(0, {700, 300});
    rt->advance(3.0);
    EXPECT_EQ(runningMenu(), menu);
}

}  // namespace
