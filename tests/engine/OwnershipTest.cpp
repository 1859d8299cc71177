/*
 * Pins down how RefPtr converts, counts and moves, and what the factory helpers hand back when
 * init succeeds or fails. The pointer rules are mostly compile-time assertions, so breaking one
 * stops the build. The last test covers the order of children and changing the tree while walking
 * it.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"

using namespace mt;

// `Node* n = Node::create();` would dangle: neither direction converts by itself.
static_assert(!std::is_convertible_v<Node*, RefPtr<Node>>);
static_assert(!std::is_convertible_v<RefPtr<Node>, Node*>);
// Taking a reference from a raw pointer is allowed, but has to be spelled out.
static_assert(std::is_constructible_v<RefPtr<Node>, Node*>);
static_assert(std::is_convertible_v<RefPtr<Sprite>, RefPtr<Node>>);
static_assert(!std::is_convertible_v<RefPtr<Node>, RefPtr<Sprite>>);
// Going from base to derived is refused even when written explicitly.
static_assert(!std::is_constructible_v<RefPtr<Sprite>, RefPtr<Node>>);

namespace {
// Passes init only for code 0, which lets a test choose whether the factory fails.
struct Failing : Layer {
    bool init(int code) { return Layer::init() && code == 0; }
};
}  // namespace

TEST(Ownership, EveryFactoryGivesTheSameSetUpObject) {
    Engine e;
    e.director().setDesignResolutionSize(1000, 500, ResolutionPolicy::ExactFit);
    for (Size s : {make<Layer>()->getContentSize(), Layer::create()->getContentSize(),
                   make<Scene>()->getContentSize(), Scene::create()->getContentSize()}) {
        EXPECT_FLOAT_EQ(s.width, 1000);
        EXPECT_FLOAT_EQ(s.height, 500);
    }
    EXPECT_TRUE(makeLayer<Failing>(0));
    EXPECT_FALSE(makeLayer<Failing>(1));
    // A failed layer still yields a scene, just an empty one, so the result can be used without a
    // null check.
    EXPECT_EQ(sceneWith<Failing>(1)->getChildrenCount(), 0u);
    RefPtr<Scene> ok = sceneWith<Failing>(0);
    EXPECT_NE(layerOf<Failing>(ok.get()), nullptr);
    EXPECT_EQ(layerOf<Sprite>(ok.get()), nullptr);
    EXPECT_EQ(layerOf<Failing>(nullptr), nullptr);
}

TEST(Ownership, MovesBetweenPointerTypesKeepTheCount) {
    RefPtr<Sprite> s = make<Sprite>();
    RefPtr<Node> n = s;
    EXPECT_EQ(s->referenceCount(), 2);
    RefPtr<Node> m = std::move(s);
    // Copying s into n raised the count to 2; the move hands over s's share, so it stays 2 and s
    // is left null.
    EXPECT_EQ(m->referenceCount(), 2);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(m, n);
}

TEST(Ownership, ChildrenAreASnapshotInDrawingOrder) {
    RefPtr<Node> root = Node::create();
    std::vector<Node*> kids;
    for (int z : {2, 0, 2, -1}) {
        RefPtr<Node> c = Node::create();
        kids.push_back(c.get());
        root->addChild(c, z);
    }
    auto order = [&] {
        std::vector<Node*> out;
        for (auto& c : root->getChildren()) out.push_back(c.get());
        return out;
    };
    // Sorted by z: kids[3] at -1, kids[1] at 0, then kids[0] and kids[2], both at 2, as they were
    // added.
    EXPECT_EQ(order(), (std::vector<Node*>{kids[3], kids[1], kids[0], kids[2]}));
    // A z change takes its place at once; equal z keeps the order of arrival.
    kids[2]->setLocalZOrder(0);
    EXPECT_EQ(order(), (std::vector<Node*>{kids[3], kids[1], kids[2], kids[0]}));
    EXPECT_EQ(root->getChildAt(2), kids[2]);
    // An index past the end gives null.
    EXPECT_EQ(root->getChildAt(9), nullptr);
    // Removing every child while walking the list is safe.
    for (auto& c : root->getChildren()) c->removeFromParent();
    EXPECT_EQ(root->getChildrenCount(), 0u);
}
