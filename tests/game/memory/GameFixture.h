#pragma once
// Drives one song memory game through the headless runtime.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Widgets.h"
#include "game/memory/MemoryState.h"
#include "game/memory/SimonGame.h"

struct Played {
    double t;
    std::string path;
};

class GameTest : public ::testing::Test {
  protected:
    void SetUp() override { memory::resetMemoryState(); }

    void makeRuntime(mt::Size frame = {1920, 1080}) {
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        o.frameSize = frame;
        rt = std::make_unique<mt::HeadlessRuntime>(o);
    }
    // Builds the game and lets its scene enter; t0 is the game time at which its timers start.
    void start(int song, int instrument, mt::Size frame = {1920, 1080}) {
        if (!rt) makeRuntime(frame);
        auto& d = rt->engine().director();
        if (d.getRunningScene())
            d.replaceScene(SimonGame::createScene(song, instrument));
        else
            d.runWithScene(SimonGame::createScene(song, instrument));
        rt->runFrames(1);
        t0 = rt->time();
    }
    SimonGame* game() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<SimonGame*>(s->getChildren().front().get());
    }
    mt::Node* node(const std::string& path) { return rt->find(path); }
    mt::PictureButton* star(int k) {
        return dynamic_cast<mt::PictureButton*>(node("starButtons" + std::to_string(k)));
    }
    // Runs frames until `done` holds; false after `seconds` of game time without it.
    bool runUntil(const std::function<bool()>& done, double seconds = 30) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done()) return true;
            rt->runFrames(1);
        }
        return done();
    }
    void tapStar(int k) {
        ASSERT_TRUE(runUntil([&] { return star(k)->isEnabled(); }, 5)) << "star " << k;
        // On the star itself (its halo's centre), below the cord.
        rt->tap(node("halos" + std::to_string(k))->getWorldBox().center());
        rt->runFrames(2);
    }
    void tapNode(const std::string& path) {
        ASSERT_TRUE(rt->tapNode(path)) << path;
        rt->runFrames(2);
    }
    int expectedStar() { return game()->notes()[game()->getExpectedIndex()].getStar(); }
    int wrongStar() { return expectedStar() % 5 + 1; }
    bool waitChildTurn() {
        return runUntil([&] { return game()->isChildTurn() || game()->isSongFinished(); }, 60);
    }
    // Repeats the current phrase right (its playback is waited for first).
    void playPhraseRight() {
        ASSERT_TRUE(waitChildTurn());
        int phrase = game()->getPhraseNumber();
        while (!game()->isSongFinished() && game()->getPhraseNumber() == phrase)
            tapStar(expectedStar());
    }
    // Plays the whole song, making `errors` wrong touches at the first notes of the phrases.
    void playSong(int errors) {
        while (!game()->isSongFinished()) {
            ASSERT_TRUE(waitChildTurn());
            if (game()->isSongFinished()) break;
            if (errors > 0) {
                --errors;
                tapStar(wrongStar());
                continue;
            }
            playPhraseRight();
        }
    }
    // Plays the song, then runs until the plate has landed and its stars have faded in.
    void finish(int errors) {
        playSong(errors);
        double replay = 0;
        for (const SoundNoteaa& n : game()->notes()) replay += n.getTime();
        rt->advance(2.0 + 3.2 + replay + 8.0);
    }
    // Note sounds played so far.
    std::vector<Played> notes() { return effects("SimonGame/Musicas/"); }
    std::vector<Played> effects(const std::string& prefix) {
        std::vector<Played> out;
        for (auto& e : rt->events("effect")) {
            if (e.value("op", "") != "play") continue;
            std::string p = e.value("path", "");
            if (p.rfind(prefix, 0) == 0) out.push_back({e["t"].get<double>(), p});
        }
        return out;
    }
    std::vector<std::string> sceneClasses() {
        std::vector<std::string> out;
        for (auto& e : rt->events("scene")) out.push_back(e.value("scene", ""));
        return out;
    }

    std::unique_ptr<mt::HeadlessRuntime> rt;
    double t0 = 0;
};

inline std::string noteName(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}
constexpr double kFrame = 1.0 / 60;
