/*
 * Exercises file saving, sound calls from two threads and script runs against real files, real
 * threads and a headless runtime. Each store test works in its own temporary folder: it puts
 * something at the store's path, opens a Store there with a log that collects lines, changes
 * values and flushes. The outcome is then read back from disk, as raw bytes or through a fresh
 * Store, so a value held just in memory cannot pass. The folder is removed at the end of a test,
 * but a failed ASSERT returns before that.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "engine/services/Store.h"
#include "engine/services/Worker.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {
// The tag keeps the tests of one process apart and the process id keeps parallel runs apart. The
// folder is emptied first because ids are reused and a run that stopped early leaves its files.
fs::path tempDir(const char* tag) {
    fs::path d =
        fs::temp_directory_path() / (std::string("mt-") + tag + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}
// A file that cannot be opened gives an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
// Fails the chosen step of a flush.
struct FailingIo : StoreIo {
    // Step to fail, compared with the name in each override; a text that matches none of them lets
    // all calls through to StoreIo.
    std::string fail;
    bool write(int fd, const char* d, size_t n) override {
        // The comparison comes first, so a failing write puts no bytes into the descriptor at all.
        return fail != "write" && StoreIo::write(fd, d, n);
    }
    bool sync(int fd) override { return fail != "sync" && StoreIo::sync(fd); }
    bool rename(const std::string& a, const std::string& b) override {
        // The real rename is skipped, so the finished new file stays under its temporary name
        // until the store cleans it up.
        return fail != "rename" && StoreIo::rename(a, b);
    }
};
}  // namespace

// Names in the folder that a save leaves behind besides the store, its lock and set-aside files.
std::vector<std::string> leftovers(const fs::path& d) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(d)) {
        std::string n = e.path().filename().string();
        // Matches ".tmp" anywhere in the name, so a suffix after it is caught too.
        if (n.find(".tmp") != std::string::npos) out.push_back(n);
    }
    return out;
}

TEST(Store, RoundTripAndFailedStepsKeepTheOldFile) {
    fs::path d = tempDir("store");
    // tempDir does not make "sub", so the first flush succeeds only if the store has created the
    // missing folder.
    std::string file = (d / "sub" / "store.json").string();
    {
        // The block ends this store before the file is opened again, so the 3 read below has to
        // come from disk.
        Store s(file);
        EXPECT_EQ(s.getInt("HIGHSCOREM1", 0), 0);
        s.setInt("HIGHSCOREM1", 3);
        EXPECT_TRUE(s.flush());
    }
    EXPECT_EQ(Store(file).getInt("HIGHSCOREM1"), 3);
    // The bytes of the good save. Each failing round tries to replace the 3 with a 1 and must
    // leave exactly these.
    std::string before = slurp(file);
    for (const char* step : {"write", "sync", "rename"}) {
        auto io = std::make_shared<FailingIo>();
        // The step name serves twice: it picks the failure here and is looked for in the log line
        // below.
        io->fail = step;
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        Store s(file, &log, io);
        s.setInt("HIGHSCOREM1", 1);
        EXPECT_FALSE(s.flush()) << step;
        EXPECT_EQ(slurp(file), before) << step;
        EXPECT_TRUE(leftovers(d / "sub").empty()) << step;
        ASSERT_EQ(lines.size(), 1u) << step;
        EXPECT_NE(lines[0].find(step), std::string::npos) << lines[0];
    }
    fs::remove_all(d);
}

TEST(Store, UnreadableFilesAreMovedAsideUnderNamesNeverUsed) {
    fs::path d = tempDir("broken");
    std::string file = (d / "store.json").string();
    // Every earlier name is taken, up to the one an old version overwrote.
    for (int i = 1; i <= 9999; ++i) std::ofstream(file + ".broken-" + std::to_string(i)) << i;
    // Well-formed JSON, but like "[1,2]" its top level is an array and not an object of keys, so
    // parsing alone does not make a file usable.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    const std::string bodies[] = {"", "{\"HIGHSCOREM1\": 3", "garbage", "[1,2]", deep};
    // Names 1 to 9999 exist, so the five bodies go to 10000 up to 10004. Files set aside in
    // earlier rounds stay, hence the step of one per round.
    int next = 10000;
    for (const std::string& body : bodies) {
        std::ofstream(file) << body;
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        Store s(file, &log);
        EXPECT_TRUE(s.values().empty()) << body;
        ASSERT_EQ(lines.size(), 1u) << body;
        EXPECT_NE(lines[0].find(file), std::string::npos);
        EXPECT_EQ(s.movedAside(), file + ".broken-" + std::to_string(next++));
        EXPECT_EQ(slurp(s.movedAside()), body);
        s.setInt("HIGHSCOREM2", 2);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(Store(file).getInt("HIGHSCOREM2"), 2);
        // After the last body this also leaves no file at the path, which the next part needs for
        // a store that starts without one.
        fs::remove(file);
    }
    EXPECT_EQ(slurp(file + ".broken-9999"), "9999");

    // Broken after the game started (another program wrote it): set aside at the save.
    {
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        Store s(file, &log);
        // Written behind the back of a store that is already open, so the flush is the first
        // chance to notice it.
        std::ofstream(file) << "garbage";
        s.setInt("HIGHSCOREM4", 1);
        EXPECT_TRUE(s.flush());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("saving into a new file"), std::string::npos) << lines[0];
        EXPECT_EQ(slurp(s.movedAside()), "garbage");
        // The new file starts from this store's own values; nothing is carried over from the
        // unreadable one.
        EXPECT_EQ(Store(file).values(), (std::map<std::string, int>{{"HIGHSCOREM4", 1}}));
        fs::remove(file);
    }

    // When it cannot be moved aside, the game plays on and saves report failure.
    struct NoMove : StoreIo {
        // Fails as a refused system call would, with errno set, and leaves both names as they
        // were.
        bool renameNoReplace(const std::string&, const std::string&) override {
            errno = EACCES;
            return false;
        }
    };
    std::ofstream(file) << "garbage";
    Log quiet([](const std::string&) {});
    Store s(file, &quiet, std::make_shared<NoMove>());
    s.setInt("HIGHSCOREM1", 3);
    // With no way to move the old content aside, the save has to give up rather than overwrite it.
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(slurp(file), "garbage");
    fs::remove_all(d);
}

TEST(Store, FilesThatParseKeepEveryResultAndEveryUnknownValue) {
    fs::path d = tempDir("unknown");
    std::string file = (d / "store.json").string();
    // Ten keys, of which just the first two are integers that fit an int. "big" is 2^64 - 1, the
    // largest unsigned 64-bit value; "bigger" is one more, so the JSON library reads it as a
    // double; "low" is one below the smallest int.
    const char* text = R"({"HIGHSCOREM1": 3, "HIGHSCOREM2": -5, "later.volume": "loud",
        "ratio": 1.5, "flag": true, "big": 18446744073709551615, "bigger": 18446744073709551616,
        "int64": 9223372036854775807, "low": -2147483649, "list": [1, {"a": null}]})";
    std::ofstream(file) << text;
    std::vector<std::string> lines;
    Log log([&](const std::string& l) { lines.push_back(l); });
    Store s(file, &log);
    EXPECT_EQ(s.values(), (std::map<std::string, int>{{"HIGHSCOREM1", 3}, {"HIGHSCOREM2", -5}}));
    EXPECT_EQ(s.getInt("big", 7), 7);  // not wrapped round to -1
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("8 value(s)"), std::string::npos) << lines[0];
    EXPECT_TRUE(s.movedAside().empty());
    s.setInt("HIGHSCOREM3", 2);
    ASSERT_TRUE(s.flush());
    // Compared as parsed JSON, so key order and spacing may change, while each of the eight values
    // the store could not use must come back with its type and value.
    auto before = nlohmann::json::parse(text);
    auto after = nlohmann::json::parse(slurp(file));
    before["HIGHSCOREM3"] = 2;
    EXPECT_EQ(after, before);
    fs::remove_all(d);
}

TEST(Store, PathsThatAreNotSmallRegularFilesAreNeitherReadNorReplaced) {
    fs::path d = tempDir("hostile");
    std::string file = (d / "store.json").string();
    fs::path victim = d / "victim";
    // make puts the obstacle at the store's path, and why is the part of the log line that names
    // the reason.
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* why;
    } cases[] = {
        {"folder", [&] { fs::create_directory(file); }, "folder"},
        {"fifo", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "not a regular file"},
        {"device", [&] { fs::create_symlink("/dev/zero", file); }, "not a regular file"},
        {"large", [&] { std::ofstream(file) << "{\"a\":\"" << std::string(1 << 20, 'x') << "\"}"; },
         "larger than 1 MiB"},
    };
    for (auto& c : cases) {
        // Clears the previous case. For the device case this removes the link itself and not what
        // it points to.
        fs::remove_all(file);
        c.make();
        // Looks at the link and not through it, so the check after the flush also notices a link
        // that was replaced by a file.
        auto status = fs::symlink_status(file);
        // The size is asked of regular files only and stays 0 for the rest. The large case is
        // 1048576 + 8 = 1048584 bytes, just over 1 MiB.
        auto size = fs::is_regular_file(status) ? fs::file_size(file) : 0;
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        // Opening a fifo with no writer normally blocks and /dev/zero has no end, so it is part of
        // the check that this constructor returns.
        Store s(file, &log);
        EXPECT_TRUE(s.values().empty()) << c.name;
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        s.setInt("HIGHSCOREM1", 3);
        EXPECT_FALSE(s.flush()) << c.name;
        EXPECT_EQ(fs::symlink_status(file).type(), status.type()) << c.name;
        if (size) {
            EXPECT_EQ(fs::file_size(file), size) << c.name;
        }
    }
    fs::remove_all(file);

    // Links planted at the names a save used or uses never redirect its writes.
    std::ofstream(victim) << "precious";
    // The save below must succeed although this name is taken, and must not write through the link
    // into the victim.
    fs::create_symlink(victim, file + ".tmp");
    {
        Store s(file);
        s.setInt("HIGHSCOREM1", 3);
        EXPECT_TRUE(s.flush());
    }
    fs::create_symlink(victim, file + ".lock.new");
    // A rename replaces a lock file left by the save above in one step, whereas creating the link
    // directly fails if the name exists.
    fs::rename(file + ".lock.new", file + ".lock");
    {
        Log quiet([](const std::string&) {});
        Store s(file, &quiet);
        s.setInt("HIGHSCOREM1", 2);
        EXPECT_FALSE(s.flush());
    }
    EXPECT_EQ(slurp(victim), "precious");
    // The refused 2 did not reach the file, and reading still works with the link at the lock
    // name.
    EXPECT_EQ(Store(file).getInt("HIGHSCOREM1"), 3);
    fs::remove_all(d);
}

TEST(Store, TwoGamesOnOneFileKeepEachOthersResults) {
    fs::path d = tempDir("merge");
    std::string file = (d / "store.json").string();
    // Both start from the same file, each with its stale copy.
    Store a(file), b(file);
    // raiseInt and setInt differ when two copies meet: the first keeps the larger value, the
    // second lets the last save win.
    a.raiseInt("HIGHSCOREM1", 3);
    a.setInt("volume", 5);
    ASSERT_TRUE(a.flush());
    // b's copy was read before a saved, so it does not hold the 3. The flush has to look at the
    // file again to keep it.
    b.raiseInt("HIGHSCOREM1", 1);  // a worse result does not lower the stored best
    b.raiseInt("HIGHSCOREM2", 2);
    b.setInt("volume", 2);  // a setting is the last one saved
    ASSERT_TRUE(b.flush());
    std::map<std::string, int> both{{"HIGHSCOREM1", 3}, {"HIGHSCOREM2", 2}, {"volume", 2}};
    EXPECT_EQ(Store(file).values(), both);
    EXPECT_EQ(b.values(), both);  // and b now sees a's result
    // a still remembers volume 5 while the file says 2, so writing its whole copy would undo b's
    // save.
    ASSERT_TRUE(a.flush());       // nothing written since: a's old values are not written again
    EXPECT_EQ(Store(file).values(), both);
    fs::remove_all(d);
}

TEST(Sound, PreloadFromSecondThreadIsSafeAndItsTraceLinesLandAtTheJoin) {
    HeadlessRuntime rt;
    Worker loader;
    // Both threads call the same sound object at the same time, 200 times each.
    loader.start([&] {
        for (int i = 0; i < 200; ++i) rt.engine().sound().preloadEffect("guitar/1_0.mp3");
    });
    for (int i = 0; i < 200; ++i) rt.engine().sound().playEffect("Effect/bt.ogg");
    // The worker's lines join the trace here, so the events are read after this and not before.
    loader.join();
    auto ev = rt.events("effect");
    ASSERT_EQ(ev.size(), 400u);
    // However the threads were scheduled: the main thread's lines, then the worker's.
    EXPECT_EQ(ev[199]["op"], "play");
    EXPECT_EQ(ev[200]["op"], "preload");
}

TEST(Script, ErrorsNameTheLineAndRunsAreDeterministic) {
    // expect is a part of the message, so the wording after it is free to differ.
    struct Case {
        const char* text;
        const char* expect;
    } bad[] = {
        {"wait 1\njump 3", "line 2: unknown command \"jump\""},
        {"tap 10", "line 1: tap needs X Y"},
        {"wait -1", "line 1: wait needs seconds"},
        {"# comment\n\nframes 1.5", "line 3: frames needs a whole number"},
        {"wait 1 2", "line 1: unexpected \"2\""},
        // Numbers a command cannot honour: beyond the frames one step runs, beyond an int id,
        // beyond a float coordinate, not finite.
        {"wait 1e9", "line 1: wait 1e9: more seconds than"},
        {"wait 35791395", "line 1: wait 35791395: more seconds than"},
        {"frames 2147483648", "line 1: frames 2147483648: frames must be from 0 to 2147483647"},
        {"frames 1e12", "line 1: frames 1e12: frames must be from 0"},
        {"frames -1", "line 1: frames needs a whole number"},
        {"log x\ndown 99999999999 1 1", "line 2: down 99999999999: a touch id must be from"},
        {"up -2147483649 1 1", "line 1: up -2147483649: a touch id must be from"},
        {"tap 1e39 0", "line 1: tap: coordinate out of range"},
        {"drag 0 0 1 -1e300", "line 1: drag: coordinate out of range"},
        {"drag 0 0 1 1 nan", "line 1: drag needs seconds >= 0"},
        {"drag 0 0 1 1 1e10", "line 1: drag 1e10: more seconds than"},
        {"hold 0 0 inf", "line 1: hold needs X Y SECONDS"},
        {"hold 0 0 4e7", "line 1: hold 4e7: more seconds than"},
        {"wait -0.5", "line 1: wait needs seconds >= 0"},
    };
    for (auto& c : bad) {
        HeadlessRuntime rt;
        std::string err;
        // 2 means the text was refused; a script that parses but fails while running gives 1, as
        // in the last case of this test.
        EXPECT_EQ(rt.run(c.text, err), 2) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
    // Plays one whole session with the given seed and joins its log lines, so two sessions can be
    // compared as single strings.
    auto once = [](uint32_t seed) {
        HeadlessOptions o;
        o.seed = seed;
        HeadlessRuntime rt(o);
        auto scene = Scene::create();
        rt.engine().director().runWithScene(scene);
        std::string err;
        // Puts a drawn number into the trace, so that the seed shows in it.
        rt.engine().log().write("r=%d", rt.engine().random().next());
        EXPECT_EQ(rt.run("frames 3\ntap 100 100\ndump-tree\nbackground\nwait 1\nforeground", err),
                  0);
        std::string all;
        for (auto& l : rt.lines()) all += l + "\n";
        return all;
    };
    // The largest numbers a command can honour still parse.
    Script edge;
    std::string err;
    // Parsed but not run, as that many frames would take far too long. At 60 frames a second
    // 35791394 seconds make 2147483640 frames, which fits an int; one second more makes
    // 2147483700, refused in the table above.
    EXPECT_TRUE(
        parseScript("frames 2147483647\nwait 35791394\ndown 2147483647 -1e38 1e38\n"
                    "up -2147483648 0 0\ndrag 0 0 1 1 0",
                    edge, err))
        << err;
    EXPECT_EQ(once(7), once(7));
    // Without this the equality above would also hold if the seed had no effect.
    EXPECT_NE(once(7), once(8));
    HeadlessRuntime rt;
    rt.engine().director().runWithScene(Scene::create());
    EXPECT_EQ(rt.run("tap-node nothing/#3", err), 1);
    EXPECT_NE(err.find("no node"), std::string::npos);
}
