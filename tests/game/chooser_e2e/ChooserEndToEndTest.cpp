// From launch through the menu and the chooser into a whole game of song 1 and back, with the
// results kept in a real store file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "game/app/AppState.h"
#include "game/app/GameApplication.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "tests/game/memory/GameFixture.h"

namespace {

// Drives the whole application against a real store file. The store path carries the process id,
// so two test processes running at once never share one file.
class ChooserEndToEnd : public GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        // Chooser and app state are cleared by free functions and not by replacing the runtime, so
        // they are reset here before a test builds one.
        chooser::resetChooserState();
        app::resetAppState();
        storeFile = std::filesystem::path(::testing::TempDir()) /
                    ("chooser-e2e-" + std::to_string(::getpid()) + ".json");
        // A file left under a reused process id could hold a score and show song 2 open from the
        // start. Removing a file that does not exist is not an error.
        std::filesystem::remove(storeFile);
    }
    void TearDown() override {
        // The runtime goes first, so nothing it may write while closing can bring the file back
        // after the removal.
        rt.reset();
        std::filesystem::remove(storeFile);
    }
    void makeStoredRuntime() {
        // Destroys the old runtime before the new one is built. Assigning over it directly would
        // leave both alive for a moment on the same store file.
        rt.reset();
        mt::HeadlessOptions o;
        o.assets = MT_ASSET_DIR;
        o.store = storeFile.string();
        rt = std::make_unique<mt::HeadlessRuntime>(o);
    }
    std::string running() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        // With no running scene the result is an empty string, which equals no class name, so a
        // waiting runUntil simply goes on.
        return s ? s->className() : "";
    }
    SequenceMemory* chooserLayer() {
        mt::Scene* s = rt->engine().director().getRunningScene();
        // Gives null for an empty scene or one whose first child is another layer. The tests use
        // the result unchecked, so they wait for "SequenceMemory" to be running first.
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<SequenceMemory*>(s->getChildren().front().get());
    }
    // Plate pictures and the gold stars shown on each plate, as one comparable string.
    std::string platesSeen() {
        // A locked song 2 without stars adds "SubMenuSong/pontetrancada.png:0 ". A missing plate
        // discards what was gathered and returns, say, "no musicTWO".
        std::string out;
        for (const char* n :
             {"musicONE", "musicTWO", "musicTHREE", "musicFOUR", "musicFIVE", "musicSIX"}) {
            mt::Node* p = node(n);
            if (!p) return "no " + std::string(n);
            int gold = 0;
            for (int i = 1; i <= 3; ++i)
                gold += p->getChildByName("goldStars" + std::to_string(i))->isVisible() ? 1 : 0;
            out += p->shownPicture() + ":" + std::to_string(gold) + " ";
        }
        return out;
    }

    std::filesystem::path storeFile;
    GameApplication app;
};

TEST_F(ChooserEndToEnd, SongOneWithStringsOpensSongTwoAndSurvivesARestart) {
    makeStoredRuntime();
    ASSERT_TRUE(rt->launch(app));
    ASSERT_TRUE(runUntil([&] { return running() == "MenuScene"; }, 10));
    rt->advance(2.5);  // the fade and the menu's opening

    // Menu: the third wagon fades into the chooser.
    ASSERT_TRUE(rt->tapNode("wagon3Item"));
    ASSERT_TRUE(runUntil([&] { return running() == "SequenceMemory"; }, 2));
    rt->advance(1.0);
    const std::string before = platesSeen();
    EXPECT_FALSE(chooserLayer()->isSongOpen(2));
    EXPECT_EQ(node("musicTWO")->shownPicture(), "SubMenuSong/pontetrancada.png");

    // Song 1, strings.
    rt->tap(node("musicONE")->getWorldBox().center());
    rt->advance(2.0);
    ASSERT_TRUE(chooserLayer()->isPanelOpen());
    ASSERT_TRUE(rt->tapNode("stringsButton"));
    ASSERT_TRUE(runUntil([&] { return running() == "SimonGame"; }, 1));
    EXPECT_EQ(musicNumber, 1);
    EXPECT_EQ(instrumentNumber, 1);

    // Drops the trace of launch, menu and chooser, so the error, missing and store events checked
    // below come from playing the song.
    rt->clearTrace();
    finish(0);
    EXPECT_EQ(numeroDeErros, 0);
    EXPECT_EQ(numeroDeEstrelasPontos, 3);
    EXPECT_TRUE(rt->events("error").empty());
    EXPECT_TRUE(rt->events("missing").empty());

    // Stored and flushed, on disk.
    auto stores = rt->events("store");
    // Order matters: a flush counts only once the score has been set, because an earlier one could
    // not have carried it. Any op that begins with "flush" is accepted.
    bool set = false, flushedAfter = false;
    for (auto& e : stores) {
        if (e.value("op", "") == "set" && e.value("key", "") == "HIGHSCOREM1") {
            EXPECT_EQ(e.value("value", 0), 3);
            set = true;
        } else if (set && e.value("op", "").rfind("flush", 0) == 0) {
            flushedAfter = true;
        }
    }
    EXPECT_TRUE(set);
    EXPECT_TRUE(flushedAfter);
    {
        // The runtime is still alive here, so the score must have reached the disk through the
        // flush and not through shutdown. Parsing without exceptions turns broken JSON into a
        // value that fails the object check.
        std::ifstream in(storeFile);
        ASSERT_TRUE(in.good()) << storeFile;
        nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j.value("HIGHSCOREM1", 0), 3);
    }

    // Back to the song list: song 1 in view, song 2 now open and choosable.
    tapNode("plateThreeStars/plateSongList");
    ASSERT_TRUE(runUntil([&] { return running() == "SequenceMemory"; }, 1));
    rt->runFrames(2);
    EXPECT_FLOAT_EQ(node("musicONE")->getPositionX(), 337.5f);
    EXPECT_EQ(node("musicTWO")->shownPicture(), "SubMenuSong/ponte.png");
    const std::string after = platesSeen();
    // Guards the last comparison of the test: if playing had changed nothing on the plates, equal
    // strings after the restart would prove nothing.
    EXPECT_NE(after, before);
    rt->tap(node("musicTWO")->getWorldBox().center());
    EXPECT_TRUE(chooserLayer()->isPanelOpen());
    EXPECT_EQ(chooserLayer()->getChosenSong(), 2);

    // A fresh process with the same store file shows the same locks and stars.
    memory::resetMemoryState();
    // With both in-memory states cleared and the runtime rebuilt, the store file is what carries
    // the result over. The chooser is then run directly, without launch or menu.
    chooser::resetChooserState();
    makeStoredRuntime();
    rt->engine().director().runWithScene(SequenceMemory::createScene());
    rt->runFrames(1);
    EXPECT_EQ(platesSeen(), after);
}

}  // namespace
