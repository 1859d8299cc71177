#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/services/Store.h"
#include "engine/services/Worker.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {
fs::path tempDir(const char* tag) {
    fs::path d =
        fs::temp_directory_path() / (std::string("mt-") + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Fails the chosen step of a flush.
struct FailingIo : StoreIo {
    std::string fail;
    bool write(int fd, const char* d, size_t n) override {
        return fail != "write" && StoreIo::write(fd, d, n);
    }
    bool sync(int fd) override { return fail != "sync" && StoreIo::sync(fd); }
    bool rename(const std::string& a, const std::string& b) override {
        return fail != "rename" && StoreIo::rename(a, b);
    }
};
}  // namespace

TEST(Store, RoundTripAndFailedStepsKeepTheOldFile) {
    fs::path d = tempDir("store");
    std::string file = (d / "sub" / "store.json").string();
    {
        Store s(file);
        EXPECT_EQ(s.getInt("HIGHSCOREM1", 0), 0);
        s.setInt("HIGHSCOREM1", 3);
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(Store(file).getInt("HIGHSCOREM1"), 3);
    std::string before = slurp(file);
    for (const char* step : {"write", "sync", "rename"}) {
        auto io = std::make_shared<FailingIo>();
        io->fail = step;
        Log quiet([](const std::string&) {});
        Store s(file, &quiet, io);
        s.setInt("HIGHSCOREM1", 1);
        EXPECT_FALSE(s.flush()) << step;
        EXPECT_EQ(slurp(file), before) << step;
        EXPECT_FALSE(fs::exists(file + ".tmp")) << step;
    }
    fs::remove_all(d);
}

TEST(Store, UnreadableFilesAreMovedAsideAndKept) {
    fs::path d = tempDir("broken");
    const char* bodies[] = {"", "{\"HIGHSCOREM1\": 3", "garbage", "[1,2]",
                            "{\"HIGHSCOREM1\":\"3\"}"};
    for (const char* body : bodies) {
        std::string file = (d / "store.json").string();
        std::ofstream(file) << body;
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        Store s(file, &log);
        EXPECT_TRUE(s.values().empty()) << body;
        ASSERT_EQ(lines.size(), 1u) << body;
        EXPECT_NE(lines[0].find(file), std::string::npos);
        ASSERT_FALSE(s.movedAside().empty());
        EXPECT_EQ(slurp(s.movedAside()), body);
        s.setInt("HIGHSCOREM2", 2);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(Store(file).getInt("HIGHSCOREM2"), 2);
        fs::remove(file);
    }
    // Five broken files, five different names: nothing overwritten.
    size_t aside = 0;
    for (auto& e : fs::directory_iterator(d))
        aside += e.path().string().find(".broken-") != std::string::npos;
    EXPECT_EQ(aside, 5u);
    fs::remove_all(d);
}

TEST(Sound, PreloadFromSecondThreadIsSafeAndItsTraceLinesLandAtTheJoin) {
    HeadlessRuntime rt;
    Worker loader;
    loader.start([&] {
        for (int i = 0; i < 200; ++i) rt.engine().sound().preloadEffect("guitar/1_0.mp3");
    });
    for (int i = 0; i < 200; ++i) rt.engine().sound().playEffect("Effect/bt.ogg");
    loader.join();
    auto ev = rt.events("effect");
    ASSERT_EQ(ev.size(), 400u);
    // However the threads were scheduled: the main thread's lines, then the worker's.
    EXPECT_EQ(ev[199]["op"], "play");
    EXPECT_EQ(ev[200]["op"], "preload");
}

TEST(Script, ErrorsNameTheLineAndRunsAreDeterministic) {
    struct Case {
        const char* text;
        const char* expect;
    } bad[] = {
        {"wait 1\njump 3", "line 2: unknown command \"jump\""},
        {"tap 10", "line 1: tap needs X Y"},
        {"wait -1", "line 1: wait needs seconds"},
        {"# comment\n\nframes 1.5", "line 3: frames needs a whole number"},
        {"wait 1 2", "line 1: unexpected \"2\""},
    };
    for (auto& c : bad) {
        HeadlessRuntime rt;
        std::string err;
        EXPECT_EQ(rt.run(c.text, err), 2) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    auto once = [](uint32_t seed) {
        HeadlessOptions o;
        o.seed = seed;
        HeadlessRuntime rt(o);
        auto scene = Scene::create();
        rt.engine().director().runWithScene(scene);
        std::string err;
        rt.engine().log().write("r=%d", rt.engine().random().next());
        EXPECT_EQ(rt.run("frames 3\ntap 100 100\ndump-tree\nbackground\nwait 1\nforeground", err),
                  0);
        std::string all;
        for (auto& l : rt.lines()) all += l + "\n";
        return all;
    };
    EXPECT_EQ(once(7), once(7));
    EXPECT_NE(once(7), once(8));
    HeadlessRuntime rt;
    std::string err;
    rt.engine().director().runWithScene(Scene::create());
    EXPECT_EQ(rt.run("tap-node nothing/#3", err), 1);
    EXPECT_NE(err.find("no node"), std::string::npos);
}
