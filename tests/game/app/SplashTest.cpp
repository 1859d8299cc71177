// Start-up: the view, the intro video, the loader thread and the hand-over to the menu.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/app/AppState.h"
#include "game/app/GameApplication.h"
#include "game/menu/MenuScene.h"
#include "game/platform/HostCalls.h"

namespace {

// Launches the application in a headless runtime and follows its start-up through the trace and
// the director: the splash with its video, the preloading on a loader thread, and the fade to the
// menu at four seconds. Frames are stepped by the test, so trace times are simulated, while the
// loader works in real time. Tests that need a slow loader install app::loaderHook before
// launching and sleep in it at a chosen path. The fixture resets the app state before and after
// each test, and the settings before it.
mt::HeadlessOptions options(std::string assets = MT_ASSET_DIR) {
    mt::HeadlessOptions o;
    o.assets = std::move(assets);
    return o;
}

// Index of the first trace line of event `ev` whose field `key` equals `value`; -1 if none.
int lineOf(const mt::HeadlessRuntime& rt, const std::string& ev, const std::string& key,
           const std::string& value) {
    const auto& lines = rt.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        auto j = mt::TraceFields::parse(lines[i]);
        // Lines of one event may carry different fields, so the field is checked before it is
        // read. The returned index also serves to tell which of two events came first.
        if (j["ev"] == ev && j.contains(key) && j[key] == value) return int(i);
    }
    return -1;
}

std::vector<mt::TraceFields> sceneChanges(const mt::HeadlessRuntime& rt, const std::string& op) {
    std::vector<mt::TraceFields> out;
    for (auto& e : rt.events("scene"))
        if (e["op"] == op) out.push_back(e);
    return out;
}

class SplashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app::resetAppState();
        platform::resetSettings();
    }
    void TearDown() override { app::resetAppState(); }
};

TEST_F(SplashTest, LaunchPlaysVideoPreloadsInOrderAndFadesToMenuAtFourSeconds) {
    mt::HeadlessRuntime rt(options());
    GameApplication app;
    ASSERT_TRUE(rt.launch(app));
    mt::Director& d = rt.engine().director();
    EXPECT_EQ(d.getWinSize().width, 1350);
    EXPECT_EQ(d.getWinSize().height, 768);
    EXPECT_FALSE(d.isDisplayStats());
    EXPECT_DOUBLE_EQ(d.getAnimationInterval(), 1.0 / 60);

    // Just short of the four-second timer, so the splash must still be running and no replacement
    // asked for.
    rt.advance(3.9);
    ASSERT_NE(d.getRunningScene(), nullptr);
    EXPECT_EQ(d.getRunningScene()->className(), "SplashScene");
    EXPECT_TRUE(sceneChanges(rt, "replace").empty());

    auto video = rt.events("video");
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0]["path"], "fundobranco.mp4");
    mt::Node* videoNode = rt.find("video");
    ASSERT_NE(videoNode, nullptr);
    // 675 and 384 are half of 1350 and 768, so the video sits at the middle of the window and is
    // as wide as it.
    EXPECT_FLOAT_EQ(videoNode->getPosition().x, 675);
    EXPECT_FLOAT_EQ(videoNode->getPosition().y, 384);
    EXPECT_FLOAT_EQ(videoNode->getContentSize().width, 1350);

    // Brings the time to 4.1 s: past the timer, but still inside the half-second fade.
    rt.advance(0.2);
    // The loader is joined by now: its lines are all in, in this order.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"log", "start to load effects..."}, {"effect", "guitar/1_0.mp3"},
        {"effect", "guitar/2_1.mp3"},        {"effect", "guitar/3_2.mp3"},
        {"effect", "guitar/4_3.mp3"},        {"effect", "guitar/5_4.mp3"},
        {"effect", "guitar/6_5.mp3"},        {"log", "start to load musics..."},
        {"music", "Jogo01/tremzinho.mp3"},   {"music", "Jogo01/tororo.mp3"},
        {"music", "Jogo01/carneirinho.mp3"}, {"log", "complete to load resources!"},
    };
    // Log lines and preloads are gathered into one list in trace order, which checks how they
    // interleave; reading each event kind by itself would lose that. Every log line is included,
    // so an extra one during these 4.1 s fails the comparison. Effects and music with another op,
    // such as the menu's play, are left out.
    std::vector<std::pair<std::string, std::string>> seen;
    for (const std::string& l : rt.lines()) {
        auto j = mt::TraceFields::parse(l);
        if (j["ev"] == "log") seen.emplace_back("log", j["text"]);
        if ((j["ev"] == "effect" || j["ev"] == "music") && j["op"] == "preload")
            seen.emplace_back(j["ev"], j["path"]);
    }
    EXPECT_EQ(seen, expected);

    auto replaced = sceneChanges(rt, "replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0]["scene"], "MenuScene");
    EXPECT_EQ(replaced[0]["transition"], "fade");
    EXPECT_FLOAT_EQ(replaced[0]["duration"].get<float>(), 0.5f);
    // The tolerance is one and a half frames, 0.025 s.
    EXPECT_NEAR(replaced[0]["t"].get<double>(), 4.0, 1.5 / 60);
    // This finds the first music line naming the path, so the op check below also shows that
    // nothing, such as a preload, came before the play.
    int play = lineOf(rt, "music", "path", "audio_fundo.ogg");
    ASSERT_GE(play, 0);
    auto playLine = mt::TraceFields::parse(rt.lines()[size_t(play)]);
    EXPECT_EQ(playLine["op"], "play");
    EXPECT_EQ(playLine["loop"], true);

    rt.advance(0.5);
    EXPECT_FALSE(d.inTransition());
    EXPECT_EQ(d.getRunningScene()->className(), "MenuScene");
    // A stack of one shows that the menu took the place of the splash and was not pushed on top of
    // it.
    EXPECT_EQ(d.sceneStackSize(), 1u);
}

TEST_F(SplashTest, SlowLoaderHoldsTheHandOverAndTheFadeStillRunsWhole) {
    // The loader may not finish before frame 239 has run; then it takes a little longer, so the
    // main thread is already waiting for it in the four-second timer.
    std::atomic<int> framesDone{0};
    // The hook holds the loader at the last music file. It shares framesDone with the main thread,
    // hence the atomic.
    app::loaderHook = [&](const std::string& path) {
        if (path != "Jogo01/carneirinho.mp3") return;
        // The limit of 20 real seconds ends the hold if the frames never get to 239, so a broken
        // run fails instead of hanging.
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (framesDone.load() < 239 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    };
    mt::HeadlessRuntime rt(options());
    GameApplication app;
    rt.launch(app);
    mt::Director& d = rt.engine().director();
    for (int i = 0; i < 239; ++i) {
        rt.runFrames(1);
        framesDone = i + 1;
    }
    // The frame of the four-second timer waits for the loader.
    int blocked = 0;
    for (int f = 240; f <= 242 && !blocked; ++f) {
        auto start = std::chrono::steady_clock::now();
        rt.runFrames(1);
        framesDone = f;
        // The loader sleeps 150 ms after it sees frame 239, so a frame that waits for it takes
        // most of that time. The threshold of 100 ms leaves room for the moment that passes before
        // the main thread starts to wait.
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(100)) blocked = f;
    }
    // If no frame was held up, blocked is still 0 and fails here; 242 fails too, being two frames
    // late.
    EXPECT_NEAR(blocked, 240, 1);

    int complete = lineOf(rt, "log", "text", "complete to load resources!");
    ASSERT_GE(complete, 0);
    auto completeLine = mt::TraceFields::parse(rt.lines()[size_t(complete)]);
    // Shows that the hook did hold the loader back; otherwise the waiting measured above would
    // prove nothing.
    EXPECT_GE(completeLine["frame"].get<int>(), 239);

    rt.runFrames(1);
    auto replaced = sceneChanges(rt, "replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_GT(lineOf(rt, "scene", "op", "replace"), complete);
    // The real wait does not move simulated time, so the change is still stamped at four seconds.
    EXPECT_NEAR(replaced[0]["t"].get<double>(), 4.0, 1.5 / 60);
    EXPECT_EQ(replaced[0]["transition"], "fade");
    // The whole half second of fade is played, not swallowed by the wait.
    EXPECT_TRUE(d.inTransition());
    // The fade lasts 30 frames. After 28 more (0.467 s) it must still run, and after another 3
    // (0.517 s) it must be over. A fade that counted the real wait would end too early.
    rt.runFrames(28);
    EXPECT_TRUE(d.inTransition());
    rt.runFrames(3);
    EXPECT_FALSE(d.inTransition());
    EXPECT_EQ(d.getRunningScene()->className(), "MenuScene");
}

TEST_F(SplashTest, BackgroundPausesTheCountAndTheMusic) {
    mt::HeadlessRuntime rt(options());
    GameApplication app;
    rt.launch(app);
    rt.advance(2.0);
    rt.background();
    EXPECT_FALSE(rt.engine().director().isAnimating());
    rt.advance(5.0);  // no frames run while in the background
    EXPECT_TRUE(sceneChanges(rt, "replace").empty());
    rt.foreground();
    EXPECT_TRUE(rt.engine().director().isAnimating());
    // Read before the menu comes, because its own play would join the list. Preloads are dropped,
    // as the loader adds them independently of the pause.
    auto music = rt.events("music");
    std::vector<std::string> ops;
    for (auto& m : music)
        if (m["op"] != "preload") ops.push_back(m["op"]);
    EXPECT_EQ(ops, (std::vector<std::string>{"pause", "resume"}));

    // 2.0 s before the pause and 1.9 s after it make 3.9 s, so the change is not due yet; the next
    // 0.2 s carry the count past four. Had the 5 s in the background counted, the menu would have
    // come already.
    rt.advance(1.9);
    EXPECT_TRUE(sceneChanges(rt, "replace").empty());
    rt.advance(0.2);
    auto replaced = sceneChanges(rt, "replace");
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_NEAR(replaced[0]["t"].get<double>(), 4.0, 1.5 / 60);
}

TEST_F(SplashTest, MissingFilesStillPreloadTheRestAndTheMenuComes) {
    // An empty pack: every file is missing.
    auto dir = std::filesystem::temp_directory_path() / "mt-empty-pack";
    // An existing directory is accepted, so a repeated run can use the one left behind by an
    // earlier run.
    std::filesystem::create_directories(dir);
    mt::HeadlessRuntime rt(options(dir.string()));
    GameApplication app;
    rt.launch(app);
    // Four seconds of splash, half a second of fade and a little more, so the menu is running
    // alone by then.
    rt.advance(4.6);
    int preloads = 0;
    for (auto& e : rt.events("effect")) preloads += e["op"] == "preload";
    for (auto& e : rt.events("music")) preloads += e["op"] == "preload";
    // Six guitar effects and three songs: a missing file must not stop the loader from going on to
    // the next.
    EXPECT_EQ(preloads, 9);
    EXPECT_GE(lineOf(rt, "log", "text", "complete to load resources!"), 0);
    EXPECT_FALSE(rt.events("missing").empty());
    ASSERT_NE(rt.engine().director().getRunningScene(), nullptr);
    EXPECT_EQ(rt.engine().director().getRunningScene()->className(), "MenuScene");
}

TEST_F(SplashTest, ClosingDuringTheSplashWaitsForTheLoader) {
    // Declared outside the block so that it outlives the runtime, since the loader writes to it
    // until it is done.
    std::atomic<bool> finished{false};
    app::loaderHook = [&](const std::string& path) {
        if (path == "guitar/1_0.mp3") std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (path == "Jogo01/carneirinho.mp3") finished = true;
    };
    {
        mt::HeadlessRuntime rt(options());
        GameApplication app;
        rt.launch(app);
        rt.runFrames(3);
        // The runtime goes with the splash still up and its loader still busy.
    }
    // The 200 ms pause at the first effect keeps the loader busy while the block ends, and the
    // flag is set only at the last song. It can be true here because leaving the block waited for
    // the thread.
    EXPECT_TRUE(finished.load());
}

TEST_F(SplashTest, FirstSceneReplacesTheSplash) {
    {
        mt::HeadlessRuntime rt(options());
        GameApplication app;
        app.firstScene = [] { return MenuScene::scene(); };
        rt.launch(app);
        rt.runFrames(1);
        auto runs = sceneChanges(rt, "run");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["scene"], "MenuScene");
        // One run line and no video show that the splash was never entered on the way to the menu.
        EXPECT_TRUE(rt.events("video").empty());
        EXPECT_EQ(rt.engine().director().getWinSize().width, 1350);
    }
    {
        // A factory that gives nothing falls back to the splash, with a log line.
        mt::HeadlessRuntime rt(options());
        GameApplication app;
        app.firstScene = [] { return mt::RefPtr<mt::Scene>(); };
        rt.launch(app);
        rt.runFrames(1);
        auto runs = sceneChanges(rt, "run");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0]["scene"], "SplashScene");
        bool logged = false;
        for (auto& l : rt.events("log"))
            logged |= l["text"].get<std::string>().find("first scene") != std::string::npos;
        EXPECT_TRUE(logged);
        // Takes the splash past its hand-over, where the loader is joined, before the runtime is
        // destroyed.
        rt.advance(4.1);
    }
}

TEST_F(SplashTest, WindowSizeIsTheDesignSizeOnAnyScreen) {
    // The design is about 1.76 times as wide as high. These screens are about 1.78, 1.33 and 2.06,
    // so both narrower and wider shapes are tried.
    for (mt::Size frame : {mt::Size{1920, 1080}, mt::Size{1024, 768}, mt::Size{2960, 1440}}) {
        auto o = options();
        o.frameSize = frame;
        mt::HeadlessRuntime rt(o);
        GameApplication app;
        app.firstScene = [] { return MenuScene::scene(); };
        rt.launch(app);
        EXPECT_EQ(rt.engine().director().getWinSize().width, 1350);
        EXPECT_EQ(rt.engine().director().getWinSize().height, 768);
        // The frame keeps the real screen's width; only the window size is held to the design.
        EXPECT_EQ(rt.engine().director().getFrameSize().width, frame.width);
    }
}

}  // namespace
