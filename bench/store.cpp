// Saving the results file: one flush (lock, re-read, merge, write, sync, rename) with files of
// growing numbers of keys. The cost must grow in step with the keys, not with their square.
#include "engine/services/Store.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/services/Log.h"

using namespace mt;
namespace fs = std::filesystem;

namespace {

void StoreFlush(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("mt-bench-store-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string file = (dir / "store.json").string();
    const int keys = static_cast<int>(state.range(0));
    {
        Store s(file);
        for (int i = 0; i < keys; ++i) s.setInt("HIGHSCOREM" + std::to_string(i), i % 4);
        if (!s.flush()) state.SkipWithError("first flush failed");
    }
    Log quiet([](const std::string&) {});
    Store s(file, &quiet);
    int round = 0;
    for (auto _ : state) {
        s.raiseInt("HIGHSCOREM1", ++round);
        if (!s.flush()) state.SkipWithError("flush failed");
    }
    state.SetComplexityN(keys);
    fs::remove_all(dir);
}
BENCHMARK(StoreFlush)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(40000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
