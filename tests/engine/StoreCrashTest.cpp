#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "engine/services/Log.h"
#include "engine/services/Store.h"

using namespace mt;
namespace fs = std::filesystem;

// A process killed at any moment while it flushes leaves the old or the new file, never a broken
// one.
TEST(StoreCrash, KilledWhileFlushingAlwaysLeavesAValidStore) {
    fs::path dir = fs::temp_directory_path() / ("mt-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "store.json").string();
    {
        Store s(file);
        s.setInt("HIGHSCOREM1", 0);
        ASSERT_TRUE(s.flush());
    }
    std::mt19937 rng(42);
    int last = 0;
    for (int round = 0; round < 300; ++round) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Log quiet([](const std::string&) {});
            Store s(file, &quiet);
            for (int i = 1;; ++i) {
                s.setInt("HIGHSCOREM1", s.getInt("HIGHSCOREM1") + 1);
                s.setInt("HIGHSCOREM2", i);
                s.flush();
            }
        }
        ::usleep(200 + rng() % 3000);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        Store s(file, &log);
        ASSERT_TRUE(lines.empty()) << "round " << round << ": " << lines[0];
        int now = s.getInt("HIGHSCOREM1", -1);
        ASSERT_GE(now, last) << "round " << round;
        last = now;
    }
    EXPECT_GT(last, 0);
    fs::remove_all(dir);
}

// Two game processes saving into one file at the same time: every result of both survives, and
// whoever reads the file in between reads it whole.
TEST(StoreCrash, TwoProcessesSavingTogetherLoseNothing) {
    fs::path dir = fs::temp_directory_path() / ("mt-two-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "store.json").string();
    constexpr int kRounds = 150;
    auto game = [&](int me) {
        std::string own = "HIGHSCOREM" + std::to_string(me + 1);
        std::string other = "HIGHSCOREM" + std::to_string(2 - me);
        std::vector<std::string> lines;
        Log log([&](const std::string& l) { lines.push_back(l); });
        // One store kept from the start, as a game does; its copy of the other's keys goes stale.
        Store kept(file, &log);
        int seenOther = 0;
        for (int i = 1; i <= kRounds; ++i) {
            kept.raiseInt(own, i);
            kept.raiseInt("HIGHSCOREM6", 2 * i + me);
            if (!kept.flush()) return 10;
            Store fresh(file, &log);  // a game starting now
            if (!lines.empty()) return 11;
            if (fresh.getInt(own) != i) return 12;
            if (fresh.getInt("HIGHSCOREM6") < 2 * i + me) return 13;
            int o = fresh.getInt(other);
            if (o < seenOther) return 14;
            seenOther = o;
        }
        return 0;
    };
    // Both start together, like two games launched at once.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    pid_t pids[2];
    for (int me = 0; me < 2; ++me) {
        pids[me] = fork();
        ASSERT_GE(pids[me], 0);
        if (pids[me] == 0) {
            ::close(gate[1]);
            char c;
            if (::read(gate[0], &c, 1) != 1) _exit(9);
            _exit(game(me));
        }
    }
    ::close(gate[0]);
    ASSERT_EQ(::write(gate[1], "go", 2), 2);
    ::close(gate[1]);
    for (int me = 0; me < 2; ++me) {
        int status = 0;
        ::waitpid(pids[me], &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "game " << me;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "game " << me;
    }
    std::vector<std::string> lines;
    Log log([&](const std::string& l) { lines.push_back(l); });
    Store s(file, &log);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(s.getInt("HIGHSCOREM1"), kRounds);
    EXPECT_EQ(s.getInt("HIGHSCOREM2"), kRounds);
    EXPECT_EQ(s.getInt("HIGHSCOREM6"), 2 * kRounds + 1);
    for (auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    fs::remove_all(dir);
}
