// Fixture scenes drawn offscreen, checked pixel by pixel.
#include <gtest/gtest.h>

#include "desktop/Renderer.h"
#include "tests/desktop/DesktopFixture.h"

using namespace fixture;
using mt::Vec2;

// The anchor is the point of the content that lands on the position, as a fraction of its size
// with y up. Anchor (0, 0) makes the square span 600..700 by 400..500, while (1, 1) makes it
// 500..600 by 300..400.
TEST(DesktopDraw, AnchorPlacesTheContentAroundThePosition) {
    struct Case {
        Vec2 anchor;
        Vec2 inside, outside;
    };
    // A 100 x 100 red square at (600, 400).
    const Case cases[] = {
        {{0, 0}, {650, 450}, {550, 350}},
        {{0.5f, 0.5f}, {600, 400}, {680, 480}},
        {{1, 1}, {550, 350}, {650, 450}},
        {{1, 0}, {550, 450}, {650, 450}},
    };
    // A new Desk for each case also gives a new capture: at() grabs a frame on its first call and
    // reads that one until invalidate().
    for (const Case& c : cases) {
        Desk d;
        d.show([&](mt::Node* layer) {
            auto s = solid("red", {100, 100});
            s->setAnchorPoint(c.anchor);
            s->setPosition(600, 400);
            layer->addChild(s);
        });
        EXPECT_TRUE(near(d.at(c.inside), kRed))
            << "anchor " << c.anchor.x << "," << c.anchor.y << " inside " << str(d.at(c.inside));
        EXPECT_TRUE(near(d.at(c.outside), kBlack))
            << "anchor " << c.anchor.x << "," << c.anchor.y << " outside";
    }
}

TEST(DesktopDraw, NestedRotationIsClockwiseAndComposes) {
    // Both ways of drawing a turned picture are held to the same expectations, and the switch is
    // set before the first frame is drawn.
    for (bool blits : {true, false}) {
        SCOPED_TRACE(blits ? "rotated blits" : "triangles");
        Desk d;
        d.rt->renderer().setSoftwareBlits(blits);
        d.show([](mt::Node* layer) {
            // An empty parent at the centre turned 90 degrees clockwise; its child sits 200 points
            // to its right, so it lands 200 points below, and turns a further 90 degrees: red (the
            // picture's left) ends up on the right.
            auto parent = mt::Node::create();
            parent->setPosition(675, 384);
            parent->setRotation(90);
            layer->addChild(parent);
            // Picture rectangles count y downwards from the top, so this is the upper half of
            // quad.png.
            auto strip = mt::Sprite::create("quad.png", mt::Rect(0, 0, 20, 10));  // red | green
            strip->setScale(5);                                                   // 100 x 50
            strip->setPosition(200, 0);
            strip->setRotation(90);
            parent->addChild(strip);
        });
        // The strip is centred on (675, 184) and turned by 180 degrees in all, so red covers x
        // from 675 to 725 and green from 625 to 675.
        EXPECT_TRUE(near(d.at({675 + 30, 184}), kRed)) << str(d.at({705, 184}));
        EXPECT_TRUE(near(d.at({675 - 30, 184}), kGreen)) << str(d.at({645, 184}));
        // The parent has no picture of its own, so its place stays black too.
        EXPECT_TRUE(near(d.at({675, 384}), kBlack));
        EXPECT_TRUE(near(d.at({875, 384}), kBlack)) << "the unturned place stays empty";
    }
}

TEST(DesktopDraw, TurnedChildOfAStretchedParentIsSkewed) {
    for (bool blits : {true, false}) {
        SCOPED_TRACE(blits ? "rotated blits" : "triangles");
        Desk d;
        d.rt->renderer().setSoftwareBlits(blits);
        d.show([](mt::Node* layer) {
            // A square turned 45 degrees inside a parent stretched 3 : 1 is a flat rhombus.
            auto parent = mt::Node::create();
            parent->setPosition(675, 384);
            parent->setScale(3, 1);
            layer->addChild(parent);
            auto s = solid("red", {100, 100});
            // The child turns first and the parent's stretch acts on the result. The half diagonal
            // of about 71 becomes 212 along x and stays 71 along y, so a point is inside while
            // |dx| / 212 + |dy| / 71 is below 1.
            s->setRotation(45);
            parent->addChild(s);
        });
        EXPECT_TRUE(near(d.at({675 + 180, 384}), kRed)) << "wide along x";
        EXPECT_TRUE(near(d.at({675, 384 + 60}), kRed));
        EXPECT_TRUE(near(d.at({675, 384 + 80}), kBlack)) << "flat along y";
        // 150 / 212 + 40 / 71 is about 1.27, so this point is outside the rhombus although it lies
        // within its bounding box.
        EXPECT_TRUE(near(d.at({675 + 150, 384 + 40}), kBlack)) << "not a rotated rectangle";
    }
}

TEST(DesktopDraw, PictureRectanglesFlipsAndMirroringScales) {
    struct Case {
        const char* what;
        mt::Rect rect;  // empty: whole picture
        bool flipX, flipY;
        float sx, sy;
        Rgb topLeft, bottomRight;
    };
    // A negative scale about the centred anchor must look like the flip on the same axis, so those
    // rows expect the same colours. The corner colours are those seen on screen after the change.
    const Case cases[] = {
        {"whole", {}, false, false, 1, 1, kRed, kWhite},
        {"top-right rectangle", {10, 0, 10, 10}, false, false, 2, 2, kGreen, kGreen},
        {"bottom-left rectangle", {0, 10, 10, 10}, false, false, 2, 2, kBlue, kBlue},
        {"flip x", {}, true, false, 1, 1, kGreen, kBlue},
        {"flip y", {}, false, true, 1, 1, kBlue, kGreen},
        {"flip both", {}, true, true, 1, 1, kWhite, kRed},
        {"negative x scale", {}, false, false, -1, 1, kGreen, kBlue},
        {"negative y scale", {}, false, false, 1, -1, kBlue, kGreen},
        {"non-uniform scale", {}, false, false, 2, 0.5f, kRed, kWhite},
    };
    for (bool blits : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(blits ? "rotated blits" : "triangles");
            Desk d;
            d.rt->renderer().setSoftwareBlits(blits);
            d.show([&](mt::Node* layer) {
                // An empty rectangle stands for the whole picture here, which takes the other
                // create() overload.
                auto s = c.rect.empty() ? mt::Sprite::create("quad.png")
                                        : mt::Sprite::create("quad.png", c.rect);
                s->setFlippedX(c.flipX);
                s->setFlippedY(c.flipY);
                // 200 x 200 points before the case's own scale.
                float k = 200.0f / s->getContentSize().width;
                // Dividing by the content width makes the base size equal for all cases: k is 10
                // for the 20-pixel picture and 20 for a 10-pixel rectangle.
                s->setScale(k * c.sx, k * c.sy);
                s->setPosition(675, 384);
                layer->addChild(s);
            });
            // A negative scale still covers a positive area, hence abs. Sampling at 0.6 of the
            // half size stays clear of the colour seam in the middle and of the outer edge: with
            // factors 2 and 0.5 the points are 120 and 30 away from the centre.
            float hw = 100 * std::abs(c.sx), hh = 100 * std::abs(c.sy);
            Vec2 tl{675 - hw * 0.6f, 384 + hh * 0.6f}, br{675 + hw * 0.6f, 384 - hh * 0.6f};
            EXPECT_TRUE(near(d.at(tl), c.topLeft)) << c.what << ": top-left " << str(d.at(tl));
            EXPECT_TRUE(near(d.at(br), c.bottomRight))
                << c.what << ": bottom-right " << str(d.at(br));
        }
}

TEST(DesktopDraw, OpacityCascadesAndHiddenParentsHideTheirChildren) {
    Desk d;
    d.show([](mt::Node* layer) {
        auto half = mt::Node::create();
        half->setOpacity(128);
        layer->addChild(half);
        auto a = solid("white", {100, 100});
        a->setPosition(300, 384);
        a->setOpacity(128);
        half->addChild(a);  // drawn at 128 * 128 / 255 = 64
        auto b = solid("white", {100, 100});
        b->setPosition(600, 384);
        half->addChild(b);  // drawn at 128
        // Only the parent is hidden; the child keeps its own visible flag, so black at (900, 384)
        // shows that hiding is inherited.
        auto hidden = mt::Node::create();
        hidden->setVisible(false);
        layer->addChild(hidden);
        auto c = solid("white", {100, 100});
        c->setPosition(900, 384);
        hidden->addChild(c);
    });
    // White over the black background reads back as its effective opacity, so the grey level
    // measures the product directly.
    EXPECT_TRUE(near(d.at({300, 384}), {64, 64, 64}, 4)) << str(d.at({300, 384}));
    EXPECT_TRUE(near(d.at({600, 384}), {128, 128, 128}, 4)) << str(d.at({600, 384}));
    EXPECT_TRUE(near(d.at({900, 384}), kBlack));
}

TEST(DesktopDraw, DrawingOrderFollowsZThenInsertion) {
    Desk d;
    d.show([](mt::Node* layer) {
        auto parent = solid("green", {300, 300});
        parent->setPosition(675, 384);
        layer->addChild(parent);
        // Children live in the parent's 4 x 4 content space, one unit being 75 points; at scale
        // 0.25 each child is one unit wide.
        auto child = [&](const char* colour, float x, int z) {
            // With a content width of 4 and this scale, a child spans half a unit to each side of
            // its x. The parent's left edge is at 675 - 150 = 525, so x = 3 puts the centre at 525
            // + 3 * 75 = 750.
            auto c = mt::Sprite::create(colour);
            c->setScale(0.25f);
            c->setPosition(x, 2);
            parent->addChild(c, z);
        };
        child("blue.png", 0, -1);      // across the parent's left edge, behind it
        child("red.png", 3, 1);        // 712..787 points
        child("yellow.png", 3.5f, 1);  // 750..825, added later with the same z
    });
    // The blue child spans about 487..562 and the parent begins at 525, so 505 and 545 test it on
    // either side of that edge.
    EXPECT_TRUE(near(d.at({675 - 150 - 20, 384}), kBlue)) << "outside the parent it shows";
    EXPECT_TRUE(near(d.at({675 - 150 + 20, 384}), kGreen)) << "the parent covers z < 0";
    EXPECT_TRUE(near(d.at({730, 384}), kRed));
    // Red and yellow overlap from 750 to 787. With equal z the one added later must win at 770,
    // while 730 is red alone.
    EXPECT_TRUE(near(d.at({770, 384}), kYellow)) << "the later sibling is in front";
    EXPECT_TRUE(near(d.at({815, 384}), kYellow));
}

// The 1350-point width is squeezed into 1024 pixels while the height stays one to one, so the
// canvas centre (675, 384) falls on pixel (512, 384).
TEST(DesktopDraw, ExactFitStretchesEachAxisOnItsOwn) {
    Desk d(1024, 768);
    d.show([](mt::Node* layer) {
        auto s = solid("red", {675, 384});  // the bottom-left quarter of the canvas
        s->setAnchorPoint({0, 0});
        layer->addChild(s);
    });
    d.grab();
    ASSERT_EQ(d.w, 1024);
    ASSERT_EQ(d.h, 768);
    // Reads window pixels, y down, without the conversion from design points that at() does. It
    // uses the last grabbed frame, so grab() must come first.
    auto px = [&](int x, int y) {
        const uint8_t* p = &d.rgba[(static_cast<size_t>(y) * d.w + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    // The red quarter ends at column 512 and begins at row 384, so the three points sit just
    // inside it, just right of it and just above it.
    EXPECT_TRUE(near(px(505, 390), kRed));
    EXPECT_TRUE(near(px(518, 390), kBlack));
    EXPECT_TRUE(near(px(505, 378), kBlack));
    // The frame size is the window's, not the 1350 x 768 design size.
    EXPECT_EQ(d.director().getFrameSize(), mt::Size(1024, 768));

    // A canvas-sized picture shrunk a little on one axis (the intro video's case).
    writePng(d.dir / "big.png", 1350, 768, [](int x, int) { return x < 675 ? kBlue : kGreen; });
    d.show([](mt::Node* layer) {
        auto s = mt::Sprite::create("big.png");
        s->setAnchorPoint({0, 0});
        layer->addChild(s);
    });
    // The earlier grab() marked the frame as captured; without this, at() would still read the red
    // scene.
    d.invalidate();
    EXPECT_TRUE(near(d.at({300, 384}), kBlue));
    EXPECT_TRUE(near(d.at({1000, 384}), kGreen));
}

TEST(DesktopDraw, TransitionsDrawBothScenes) {
    // Builds a scene covered by one colour, so a single sample tells which scene is drawn and how
    // dark it is.
    auto full = [](const std::string& colour) {
        auto scene = mt::Scene::create();
        auto layer = mt::Layer::create();
        auto s = solid(colour, {1350, 768});
        s->setAnchorPoint({0, 0});
        layer->addChild(s);
        scene->addChild(layer);
        return scene;
    };
    {
        Desk d;
        d.director().runWithScene(full("red"));
        d.rt->runFrames(1);
        d.director().replaceScene(full("blue"), mt::Transition::fade(1.0f));
        d.rt->runFrames(16);  // a quarter in: red, half dark
        // The fade goes through black in the middle: the old scene darkens over the first half and
        // the new one brightens over the second. Half dark, 255 reads as about 128, and the
        // tolerance takes up a frame or so of timing.
        EXPECT_TRUE(near(d.at({675, 384}), {128, 0, 0}, 12)) << str(d.at({675, 384}));
        d.invalidate();
        d.rt->runFrames(30);  // three quarters in: blue, half dark
        EXPECT_TRUE(near(d.at({675, 384}), {0, 0, 128}, 12)) << str(d.at({675, 384}));
        d.invalidate();
        // These frames carry the one-second fade past its end, so blue must be back at full
        // strength.
        d.rt->runFrames(20);
        EXPECT_TRUE(near(d.at({675, 384}), kBlue));
    }
    {
        Desk d;
        d.director().runWithScene(full("red"));
        d.rt->runFrames(1);
        d.director().pushScene(full("blue"), mt::Transition::moveInBottom(1.0f));
        d.rt->runFrames(31);  // half way up
        // Half way, the edge of the incoming scene is near y = 384. The samples lie 84 points
        // below it and 96 above, so a frame more or less does not matter.
        EXPECT_TRUE(near(d.at({675, 300}), kBlue)) << str(d.at({675, 300}));
        EXPECT_TRUE(near(d.at({675, 480}), kRed)) << str(d.at({675, 480}));
    }
}

TEST(DesktopDraw, FadeDarkensTheWindowAsSdlBlendsBlack) {
    // The software renderer darkens the window's pixels itself; SDL's blended fill (the other
    // renderers' way) is the reference.
    std::vector<Rgb> got[2];
    for (int k = 0; k < 2; ++k) {
        Desk d;
        // The first round lets the renderer darken the pixels itself and the second leaves the
        // fade to SDL. All else is the same in both, so the captured colours can be compared one
        // to one.
        d.rt->renderer().setTurnedCopies(k == 0);
        auto s = mt::Sprite::create("quad.png");
        s->setScale(1350.0f / 20, 768.0f / 20);
        s->setAnchorPoint({0, 0});
        d.show([&](mt::Node* layer) { layer->addChild(s); });
        d.director().replaceScene(mt::Scene::create(), mt::Transition::fade(1.0f));
        // The next scene is empty and the fade is still in its first half, so what shows is the
        // old picture, partly darkened. The four samples fall in its blue, white, red and green
        // quarters.
        d.rt->runFrames(11);  // a third dark
        for (Vec2 p : {Vec2(300, 200), Vec2(1000, 200), Vec2(300, 600), Vec2(1000, 600)})
            got[k].push_back(d.at(p));
    }
    for (size_t i = 0; i < got[0].size(); ++i) {
        EXPECT_TRUE(near(got[0][i], got[1][i], 1)) << str(got[0][i]) << " " << str(got[1][i]);
        // Equal results would prove little if both were black, so some channel must still be well
        // above zero.
        EXPECT_FALSE(near(got[0][i], kBlack, 40)) << str(got[0][i]);
    }
}

TEST(DesktopDraw, PicturesAreSharedAndQuadsOfOneTextureBatch) {
    {
        Desk d;
        // The batch counts below are for quads drawn as triangles, so blits are switched off
        // before the first frame.
        d.rt->renderer().setSoftwareBlits(false);
        d.show([](mt::Node* layer) {
            for (int i = 0; i < 50; ++i) {
                auto s = mt::Sprite::create("red.png");
                s->setPosition(20.0f + i * 20, 300);
                s->setRotation(i * 7.0f);
                layer->addChild(s);
            }
        });
        d.grab();
        // Fifty sprites of one file share one texture, and their different rotations do not split
        // the batch.
        EXPECT_EQ(d.rt->renderer().textureCount(), 1u);
        EXPECT_EQ(d.rt->renderer().lastStats().quads, 50);
        EXPECT_EQ(d.rt->renderer().lastStats().batches, 1);
    }

    Desk alt;
    alt.rt->renderer().setSoftwareBlits(false);
    alt.show([](mt::Node* layer) {
        // Neighbours alternate between two textures. Ten batches for two textures show that quads
        // are drawn in scene order and not sorted by texture, which could change what covers what.
        for (int i = 0; i < 10; ++i) {
            auto s = mt::Sprite::create(i % 2 ? "red.png" : "blue.png");
            s->setPosition(20.0f + i * 20, 300);
            layer->addChild(s);
        }
    });
    alt.grab();
    EXPECT_EQ(alt.rt->renderer().textureCount(), 2u);
    EXPECT_EQ(alt.rt->renderer().lastStats().batches, 10);
}

TEST(DesktopDraw, UnreadablePictureDrawsNothingAndIsLoggedOnce) {
    Desk d;
    // A PNG header with no picture behind it: its size reads, its pixels do not.
    {
        // The inner block closes the stream, so the bytes are on disk before the scene loads the
        // file.
        std::ofstream out(d.dir / "broken.png", std::ios::binary);
        // The 8-byte PNG signature, the IHDR chunk's length of 13 and its name, then width and
        // height as big-endian 8s. The file ends there, before the rest of the header.
        const unsigned char head[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                                        'I',  'H', 'D', 'R', 0,    0,    0,    8,    0, 0, 0, 8};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
    }
    d.show([](mt::Node* layer) {
        // Two sprites use the same broken file, so a log line per sprite would show up as a count
        // of 2.
        for (float x : {300.0f, 600.0f}) {
            auto s = mt::Sprite::create("broken.png");
            s->setScale(10);
            s->setPosition(x, 384);
            layer->addChild(s);
        }
        auto missing = mt::Sprite::create("nowhere.png");
        layer->addChild(missing);
        // A good picture after the bad ones shows that a failure does not stop the rest of the
        // frame.
        auto ok = solid("green", {50, 50});
        ok->setPosition(900, 384);
        layer->addChild(ok);
    });
    // Further frames draw the same sprites again; a retry that logged on each frame would raise
    // the counts.
    d.rt->runFrames(3);
    d.grab();
    EXPECT_TRUE(near(d.at({300, 384}), kBlack));
    EXPECT_TRUE(near(d.at({900, 384}), kGreen));
    EXPECT_EQ(d.countLogs("broken.png"), 1);
    EXPECT_EQ(d.countLogs("nowhere.png"), 1);
}

// Pictures are checked before they decode: one too large, or one reached through a link out of
// the pack, draws nothing and is logged once.
TEST(DesktopDraw, OversizedOrOutsidePicturesAreNotDecoded) {
    Desk d;
    TempDir outside;
    // One pixel over the width limit, while edge.png is exactly on it and must still be drawn.
    writePng(d.dir / "wide.png", 8193, 2, [](int, int) { return kRed; });
    writePng(d.dir / "edge.png", 8192, 2, [](int, int) { return kRed; });
    writePng(outside / "far.png", 4, 4, [](int, int) { return kRed; });
    // The link has a plain name inside the pack, so only following it shows that the file lies
    // elsewhere.
    fs::create_symlink(outside / "far.png", d.dir / "far.png");
    d.show([](mt::Node* layer) {
        for (auto [name, y] : {std::pair{"wide.png", 100.0f}, {"far.png", 384.0f}}) {
            auto s = mt::Sprite::create(name);
            // Large enough to hit the sample points if they were drawn: the 4 x 4 far.png would
            // fill the width and span y 184..584, and the 2-pixel-high wide.png 0..200. Black
            // there means refused, not missed.
            s->setScale(1350.0f / 4, 100);
            s->setPosition(675, y);
            layer->addChild(s);
        }
        auto edge = mt::Sprite::create("edge.png");
        // Brings 8192 pixels down to the canvas width. At y 600..700 it clears the area the
        // refused pictures would cover.
        edge->setScale(1350.0f / 8192, 50);
        edge->setPosition(675, 650);
        layer->addChild(edge);
    });
    d.rt->runFrames(2);
    d.grab();
    EXPECT_TRUE(near(d.at({675, 100}), kBlack));
    EXPECT_TRUE(near(d.at({675, 384}), kBlack));
    EXPECT_TRUE(near(d.at({675, 650}), kRed));
    EXPECT_EQ(d.countLogs("wide.png"), 1);
    // Exactly one size complaint also shows that edge.png was not refused.
    EXPECT_EQ(d.countLogs("over the limit of 8192 x 8192"), 1);
    EXPECT_EQ(d.countLogs("refused picture \"far.png\""), 1);
}

TEST(DesktopDraw, ScreenshotsAtGameTimesAndByScript) {
    TempDir out;
    Desk d;
    d.show([](mt::Node* layer) {
        auto s = solid("red", {1350, 768});
        s->setAnchorPoint({0, 0});
        layer->addChild(s);
    });
    mt::Script script;
    std::string error;
    std::string shot = out / "scripted.png";
    // The script waits half a second of game time before it writes the file. The path is in a
    // temporary folder apart from the pack, and a parse error ends the test here with its message.
    ASSERT_TRUE(mt::parseScript("wait 0.5\nscreenshot " + shot + "\n", script, error)) << error;
    ASSERT_TRUE(mt::runScript(script, *d.rt, error)) << error;
    // The file must be there as soon as runScript() returns, with no further frames run by the
    // test.
    ASSERT_TRUE(fs::exists(shot));
    auto size = mt::readPngSize(shot);
    ASSERT_TRUE(size.has_value());
    // The size comes from the written PNG and matches the default window of the Desk.
    EXPECT_EQ(*size, mt::Size(1350, 768));
    EXPECT_EQ(d.countLogs("failed"), 0);
}
