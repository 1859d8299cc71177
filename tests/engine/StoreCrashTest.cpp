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
