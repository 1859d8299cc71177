/*
 * Builds draw lists from small scenes and checks the quads that come out, with no picture files or
 * renderer behind them. Pic nodes name a picture and a rectangle of it, draw() answers the
 * builder's questions about picture sizes and collects its quads in order, and the tests compare
 * that order, the coordinates and the opacity. Frames have to be run before draw(), since it shows
 * the director's state at that moment, including a transition half done.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Scene.h"

using namespace mt;

namespace {
// A node that draws a rectangle of a picture, without a file behind it.
struct Pic : Node {
    Pic(std::string p, Rect r, Size size) : path(std::move(p)), rect(r) { setContentSize(size); }
    bool pictureToDraw(PictureRef& out) const override {
        out = {path, rect, flipX, false};
        return true;
    }
    std::string path;
    Rect rect;
    bool flipX = false;
};

struct Drawn {
    DrawQuad::Kind kind;
    std::string picture;
    DrawQuad q;
};

// Pictures in notLoaded report no size; the rest are 100 x 50, the size that the expected texture
// coordinates are worked out from.
std::vector<Drawn> draw(Director& d, const std::vector<std::string>& notLoaded = {}) {
    std::vector<Drawn> out;
    DrawListSource src;
    src.pictureSize = [&](const std::string& path, int& w, int& h) {
        for (const auto& p : notLoaded)
            if (p == path) return false;
        w = 100;
        h = 50;
        return true;
    };
    src.quad = [&](const DrawQuad& q) {
        // The name is copied out so that the checks need not follow the quad's pointer later; a
        // quad without a picture gets an empty name.
        out.push_back({q.kind, q.picture ? *q.picture : std::string(), q});
    };
    buildDrawList(d, d.getWinSize(), src);
    return out;
}
}  // namespace

TEST(DrawList, QuadsInDrawingOrderWithPictureCoordinatesAndCascadedOpacity) {
    HeadlessRuntime rt;
    Director& d = rt.engine().director();
    RefPtr<Scene> scene = Scene::create();
    auto parent = make<Pic>("a.png", Rect{0, 0, 100, 50}, Size{100, 50});
    // With the anchor at the corner, the position is the bottom-left corner itself and the
    // expected corners need no offset.
    parent->setAnchorPoint({0, 0});
    parent->setPosition(10, 20);
    parent->setOpacity(128);
    auto behind = make<Pic>("b.png", Rect{50, 25, 50, 25}, Size{50, 25});
    behind->setAnchorPoint({0, 0});
    behind->flipX = true;
    auto hidden = make<Pic>("c.png", Rect{0, 0, 10, 10}, Size{10, 10});
    hidden->setVisible(false);
    auto waiting = make<Pic>("late.png", Rect{0, 0, 10, 10}, Size{10, 10});
    parent->addChild(behind, -1);
    parent->addChild(hidden, 1);
    parent->addChild(waiting, 2);
    scene->addChild(parent);
    d.runWithScene(scene);
    rt.runFrames(1);

    std::vector<Drawn> q = draw(d, {"late.png"});
    ASSERT_EQ(q.size(), 2u);           // hidden and not-yet-loaded pictures draw nothing
    EXPECT_EQ(q[0].picture, "b.png");  // z < 0 before its parent
    EXPECT_EQ(q[1].picture, "a.png");
    // The lower right quarter of the picture (v counts down), mirrored.
    const float uvB[4] = {1.0f, 1.0f, 0.5f, 0.5f};
    // The order is left u, bottom v, right u, top v. For b.png the rectangle {50, 25, 50, 25} of
    // 100 x 50 gives u 0.5 to 1 and v 1 to 0.5; the flip swaps the two u values.
    const float uvA[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[0].q.uv[i], uvB[i]) << i;
        EXPECT_FLOAT_EQ(q[1].q.uv[i], uvA[i]) << i;
    }
    EXPECT_EQ(q[0].q.color.a, 128);  // cascaded from the parent
    EXPECT_EQ(q[1].q.color.a, 128);
    // Corners bl, br, tr, tl in design points; the child sits at its parent's bottom-left corner.
    const Vec2 a[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    // No position was set on the child, so its 50 x 25 reaches from (10, 20) to (60, 45).
    const Vec2 b[4] = {{10, 20}, {60, 20}, {60, 45}, {10, 45}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q[1].q.corners[i].x, a[i].x) << i;
        EXPECT_FLOAT_EQ(q[1].q.corners[i].y, a[i].y) << i;
        EXPECT_FLOAT_EQ(q[0].q.corners[i].x, b[i].x) << i;
        EXPECT_FLOAT_EQ(q[0].q.corners[i].y, b[i].y) << i;
    }
}

TEST(DrawList, FadeDarkensTheOldSceneThenBrightensTheNewOne) {
    HeadlessRuntime rt;
    Director& d = rt.engine().director();
    auto sceneWith = [](const char* picture) {
        RefPtr<Scene> s = Scene::create();
        s->addChild(make<Pic>(picture, Rect{0, 0, 100, 50}, Size{100, 50}));
        return s;
    };
    d.runWithScene(sceneWith("old.png"));
    rt.runFrames(1);
    d.replaceScene(sceneWith("new.png"), Transition::fade(1.0f));
    rt.runFrames(16);  // a quarter of the way: the old scene under a half-dark veil
    std::vector<Drawn> q = draw(d);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].picture, "old.png");
    EXPECT_EQ(q[1].kind, DrawQuad::Kind::Colour);
    float p = d.transitionState().progress;
    ASSERT_LT(p, 0.5f);
    // The veil goes from clear to full in the first half: at progress 0.25 its alpha is about 127.
    // Progress is read from the director, so the check does not depend on the exact frame.
    EXPECT_NEAR(q[1].q.color.a, p * 2 * 255, 1);
    // Corner 2 is the top right one, so the veil reaches across the whole design area.
    EXPECT_FLOAT_EQ(q[1].q.corners[2].x, 1350);
    EXPECT_FLOAT_EQ(q[1].q.corners[2].y, 768);
    rt.runFrames(30);  // three quarters: the new scene, the veil lifting
    q = draw(d);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].picture, "new.png");
    p = d.transitionState().progress;
    ASSERT_GT(p, 0.5f);
    // The second half runs the other way: at 0.75 the alpha is about 127 again, and at 1 it is
    // zero.
    EXPECT_NEAR(q[1].q.color.a, (1 - p) * 2 * 255, 1);
    rt.runFrames(30);
    q = draw(d);
    // By now the one-second fade is over, and the veil's quad is gone rather than drawn with zero
    // alpha.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].picture, "new.png");
}
