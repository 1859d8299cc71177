#pragma once
// Drives a piano scene headless: start it, find its nodes, touch keys, read the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/piano/MusicInfo.h"
#include "game/piano/PianoScene.h"
#include "game/piano/PianoState.h"
#include "tests/game/TouchScript.h"

class PianoFixture : public ::testing::Test {
  public:
    PianoFixture() : rt(options()) {}
    static mt::HeadlessOptions options() {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        return o;
    }
    void SetUp() override {
        piano::resetState();
        rt.engine().director().runWithScene(PianoScene::scene());
        rt.runFrames(1);
    }
    void TearDown() override { piano::resetState(); }

    PianoScene* layer() {
        mt::Scene* s = rt.engine().director().getRunningScene();
        if (!s) return nullptr;
        for (const auto& c : s->getChildren())
            if (auto* p = dynamic_cast<PianoScene*>(c.get())) return p;
        return nullptr;
    }
    mt::Node* key(const std::string& name) {
        PianoScene* l = layer();
        return l && l->getPiano() ? l->getPiano()->getChildByName(name) : nullptr;
    }
    // A point on a key: white keys low, below the black keys; black keys at their centre.
    mt::Vec2 keyPoint(const std::string& name) {
        mt::Node* k = key(name);
        EXPECT_NE(k, nullptr) << name;
        if (!k) return {};
        mt::Vec2 p = k->getPosition();
        bool white = k->getTag() < 145;
        if (white) p.y = k->getBoundingBox().minY() + 30;
        return layer()->getPiano()->convertToWorldSpace(p);
    }
    // Chooses a song on the board the way a child does and waits until the piano has risen.
    void chooseSong(int song) {
        const char* button =
            song == 0 ? "songButton1" : (song == 1 ? "songButton2" : "songButton3");
        rt.advance(1.7);
        ASSERT_TRUE(rt.tapNode(button)) << button;
        songChosenAt = rt.time();
    }
    void tapKey(const std::string& name) {
        mt::Vec2 p = keyPoint(name);
        rt.down(1, p);
        rt.runFrames(1);
        rt.up(1, p);
        rt.runFrames(1);
    }
    std::vector<mt::TraceFields> plays(const std::string& path = {}) {
        std::vector<mt::TraceFields> out;
        for (auto& e : rt.events("effect"))
            if (e.value("op", "") == "play" && (path.empty() || e.value("path", "") == path))
                out.push_back(e);
        return out;
    }
    std::vector<mt::TraceFields> music(const std::string& op) {
        std::vector<mt::TraceFields> out;
        for (auto& e : rt.events("music"))
            if (e.value("op", "") == op) out.push_back(e);
        return out;
    }
    int logCount(const std::string& text) {
        int n = 0;
        for (auto& e : rt.events("log"))
            if (e.value("text", "") == text) ++n;
        return n;
    }
    // Falling stars in the scene so far.
    std::vector<mt::Node*> stars() {
        std::vector<mt::Node*> out;
        for (const auto& c : layer()->getChildren())
            if (c->getTag() == 237 || c->getTag() == 239) out.push_back(c.get());
        return out;
    }
    // Runs frame by frame until pred holds; false after `seconds`.
    template <class Pred>
    bool runUntil(Pred pred, double seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) {
            if (pred()) return true;
            rt.runFrames(1);
        }
        return pred();
    }

    // Plays the chosen song by tapping, at each falling star, the key it names (a wrong key from
    // star `wrongFrom` on).
    void playAlong(int song, int wrongFrom = 1 << 30) {
        int n = 0;
        const std::string* names = piano::keySequence(song, &n);
        size_t seen = 0;
        bool done = runUntil(
            [&] {
                auto s = stars();
                while (seen < s.size()) {
                    mt::Node* k = key(names[seen]);
                    EXPECT_NEAR(s[seen]->getPositionX(),
                                layer()->getPiano()->convertToWorldSpace(k->getPosition()).x, 0.01)
                        << "star " << seen;
                    tapKey(int(seen) >= wrongFrom ? (names[seen] == "do" ? "re" : "do")
                                                  : names[seen]);
                    ++seen;
                    s = stars();
                }
                return int(seen) == n;
            },
            60);
        ASSERT_TRUE(done) << seen << " stars seen";
    }
    // Runs a script whose "$PATH" points are piano keys (see keyPoint) or node centres.
    void runScript(const std::string& script) {
        std::string text = testing_support::expandPoints(script, [&](const std::string& path) {
            mt::Node* n = rt.find(path);
            EXPECT_NE(n, nullptr) << path;
            if (!n) return mt::Vec2{};
            if (layer() && n->getParent() == layer()->getPiano()) return keyPoint(path);
            return n->getWorldBox().center();
        });
        std::string error;
        ASSERT_EQ(rt.run(text, error), 0) << error;
    }

    mt::HeadlessRuntime rt;
    double songChosenAt = 0;
};
