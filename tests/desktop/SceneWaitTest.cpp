// A scene change on the desktop waits, the leaving scene drawn on, until the new scene's pictures
// are in (or a cap of wall time has passed), so that the new scene opens without a stall.
#include <SDL.h>
#include <gtest/gtest.h>

#include "desktop/Renderer.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;
using mt::Vec2;

namespace {
// A scene of a full-window picture and a turned one, none of them loaded yet.
mt::RefPtr<mt::Scene> blueScene() {
    auto scene = mt::Scene::create();
    auto layer = mt::Layer::create();
    scene->addChild(layer);
    auto back = solid("blue", {1350, 768});
    back->setPosition(675, 384);
    layer->addChild(back);
    auto turned = mt::Sprite::create("quad.png");
    turned->setPosition(300, 300);
    turned->setScale(6);
    turned->setRotation(30);
    layer->addChild(turned);
    return scene;
}

// Frames with a little real time between them, for the decoding workers, until `done` or 2 s.
template <class F>
int framesUntil(Desk& d, F done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return i;
        d.rt->runFrames(1);
        SDL_Delay(5);
    }
    return -1;
}
}  // namespace

TEST(DesktopSceneWait, ChangeWaitsForItsPicturesWhileTheLeavingSceneIsDrawn) {
    Desk d;
    EXPECT_FALSE(d.rt->sceneWait()) << "fixed-step runs keep exact frames";
    d.show([](mt::Node* layer) {
        auto red = solid("red", {1350, 768});
        red->setPosition(675, 384);
        layer->addChild(red);
    });
    mt::Scene* leaving = d.director().getRunningScene();
    d.rt->setSceneWait(true, 10.0);
    mt::desktop::Renderer& ren = d.rt->renderer();
    ren.holdDecoding(true);
    auto next = blueScene();
    d.director().replaceScene(next);
    d.rt->runFrames(5);
    EXPECT_EQ(d.director().getRunningScene(), leaving);
    EXPECT_TRUE(near(d.at({675, 700}), kRed)) << str(d.at({675, 700}));
    ren.holdDecoding(false);
    int loadedWhenShown = -1, turnedWhenShown = -1;
    ASSERT_GE(framesUntil(d,
                          [&] {
                              if (d.director().getRunningScene() != next.get()) return false;
                              loadedWhenShown = ren.lastStats().loaded;
                              turnedWhenShown = ren.lastStats().turned;
                              return true;
                          }),
              0);
    // The frame it first showed in made no texture and turned nothing: all was ready.
    EXPECT_EQ(loadedWhenShown, 0);
    EXPECT_EQ(turnedWhenShown, 0);
    EXPECT_GE(d.director().lastChangeWaitFrames(), 5u);
    d.invalidate();
    EXPECT_TRUE(near(d.at({675, 700}), kBlue)) << str(d.at({675, 700}));
    EXPECT_EQ(d.countLogs("shown before its pictures were in"), 0);
}

TEST(DesktopSceneWait, AFadeKeepsTheCopiesMadeAheadUntilItsSceneShows) {
    Desk d;
    d.show([](mt::Node*) {});
    d.rt->setSceneWait(true, 10.0);
    mt::desktop::Renderer& ren = d.rt->renderer();
    d.director().replaceScene(blueScene(), mt::Transition::fade(0.5f));
    int turned = -1, reused = -1;
    ASSERT_GE(framesUntil(d,
                          [&] {
                              mt::Director::TransitionState ts = d.director().transitionState();
                              if (!ts.active || ts.progress < 0.5f) return false;
                              turned = ren.lastStats().turned;
                              reused = ren.lastStats().reused;
                              return true;
                          }),
              0);
    EXPECT_EQ(turned, 0);
    EXPECT_GE(reused, 1);
}

TEST(DesktopSceneWait, ASlowDiskOpensTheSceneAtTheCap) {
    Desk d;
    d.show([](mt::Node*) {});
    d.rt->setSceneWait(true, 0.05);
    mt::desktop::Renderer& ren = d.rt->renderer();
    ren.holdDecoding(true);
    auto next = blueScene();
    const Uint64 t0 = SDL_GetTicks64();
    d.director().replaceScene(next);
    ASSERT_GE(framesUntil(d, [&] { return d.director().getRunningScene() == next.get(); }), 0);
    EXPECT_GE(SDL_GetTicks64() - t0, 50u);
    // What the workers did not decode is decoded as it is drawn.
    d.invalidate();
    EXPECT_TRUE(near(d.at({675, 700}), kBlue)) << str(d.at({675, 700}));
    EXPECT_EQ(d.countLogs("shown before its pictures were in"), 1);
    ren.holdDecoding(false);
}

TEST(DesktopSceneWait, TimeInTheBackgroundDoesNotCountTowardsTheCap) {
    Desk d;
    d.show([](mt::Node*) {});
    mt::Scene* leaving = d.director().getRunningScene();
    d.rt->setSceneWait(true, 0.08);
    d.rt->renderer().holdDecoding(true);
    auto next = blueScene();
    d.director().replaceScene(next);
    d.rt->runFrames(1);
    d.rt->background();
    SDL_Delay(120);
    d.rt->foreground();
    d.rt->runFrames(1);
    EXPECT_EQ(d.director().getRunningScene(), leaving);
    ASSERT_GE(framesUntil(d, [&] { return d.director().getRunningScene() == next.get(); }), 0);
    EXPECT_EQ(d.countLogs("shown before its pictures were in"), 1);
    d.rt->renderer().holdDecoding(false);
}
