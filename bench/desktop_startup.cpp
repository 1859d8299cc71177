// Start-up of the real executable on the desktop runtime (offscreen, software renderer, dummy
// audio): from just before the process is spawned to its first drawn frame (the screenshot taken
// of the frame at time 0 is logged once that frame is drawn and read back; the splash's first log
// line comes from the first frame's update, before drawing), and the splash's preload, from its
// first log line to its last, against the splash's 4 s window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double firstFrame = -1, preloadFrom = -1, preloadTo = -1, exit = -1;
};

// Runs the game until its preload is done; times are seconds from the spawn.
Start once(const std::string& dir) {
    Start s;
    int pipefd[2];
    if (pipe(pipefd) != 0) return s;
    std::string shot = dir + "/first.png", store = dir + "/store.json";
    std::vector<std::string> args = {
        MT_GAME_BINARY, "--assets",        MT_ASSET_DIR, "--store",      store, "--window",
        "1350x768",     "--screenshot-at", "0:" + shot,  "--quit-after", "0.1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addclose(&fa, pipefd[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    auto t0 = Clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(pipefd[1]);
    if (rc != 0) {
        close(pipefd[0]);
        return s;
    }
    auto since = [&] { return std::chrono::duration<double>(Clock::now() - t0).count(); };
    std::string buf;
    char chunk[4096];
    for (;;) {
        ssize_t n = read(pipefd[0], chunk, sizeof chunk);
        if (n <= 0) break;
        double t = since();
        buf.append(chunk, static_cast<size_t>(n));
        size_t nl;
        while ((nl = buf.find('\n')) != std::string::npos) {
            std::string line = buf.substr(0, nl);
            buf.erase(0, nl + 1);
            if (s.firstFrame < 0 && line.find("\"screenshot ") != std::string::npos)
                s.firstFrame = t;
            if (s.preloadFrom < 0 && line.find("start to load effects") != std::string::npos)
                s.preloadFrom = t;
            if (line.find("complete to load resources") != std::string::npos) s.preloadTo = t;
        }
    }
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    s.exit = since();
    return s;
}

void StartUp(benchmark::State& state) {
    int starts = 5;
    if (const char* e = std::getenv("MT_BENCH_STARTS")) starts = std::max(1, std::atoi(e));
    char tmpl[] = "/tmp/mt-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    for (auto _ : state) {
        std::vector<double> first, update, preload;
        once(dir);  // libraries and the pack into the cache
        for (int i = 0; i < starts; ++i) {
            Start s = once(dir);
            if (s.firstFrame < 0 || s.preloadFrom < 0 || s.preloadTo < 0) {
                state.SkipWithError("the game did not log its first frame and its preload");
                break;
            }
            first.push_back(s.firstFrame * 1e3);
            update.push_back(s.preloadFrom * 1e3);
            preload.push_back((s.preloadTo - s.preloadFrom) * 1e3);
        }
        if (first.empty()) break;
        std::sort(first.begin(), first.end());
        std::sort(preload.begin(), preload.end());
        std::sort(update.begin(), update.end());
        double f = first[first.size() / 2], p = preload[preload.size() / 2];
        std::printf(
            "start-up over %zu starts (medians): first frame's update %.0f ms after the spawn, "
            "first frame drawn and read back %.0f ms (%.0f..%.0f); preload %.0f ms (max %.0f) of "
            "its 4000 ms window (%.1f%%)\n",
            first.size(), update[update.size() / 2], f, first.front(), first.back(), p,
            preload.back(), p / 4000 * 100);
        state.counters["first_update_ms"] = update[update.size() / 2];
        state.counters["first_frame_ms"] = f;
        state.counters["preload_ms"] = p;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(StartUp)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
