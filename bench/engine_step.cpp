// Stepping a tree of 2,000 nodes, each running one action, against a plain loop doing the same
// arithmetic on an array: the engine's per-node overhead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

using namespace mt;

namespace {
constexpr int kNodes = 2000;
double g_engineNs = 0, g_plainNs = 0;

void EngineStep(benchmark::State& state) {
    Engine e;
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    for (int i = 0; i < kNodes; ++i) {
        auto n = Node::create();
        n->setPosition(static_cast<float>(i % 100), static_cast<float>(i / 100));
        layer->addChild(n);
        n->runAction(repeatForever(sequence({moveBy(1.0f, {10, 0}), moveBy(1.0f, {-10, 0})})));
    }
    e.director().runWithScene(scene);
    e.director().frame(1.0f / 60);
    for (auto _ : state) e.director().frame(1.0f / 60);
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(kNodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    g_engineNs = 0;
}

struct Plain {
    float x, y, elapsed, applied;
    int phase;
};

void PlainLoop(benchmark::State& state) {
    std::vector<Plain> v(kNodes);
    for (int i = 0; i < kNodes; ++i) v[i] = {static_cast<float>(i % 100), 0, 0, 0, 0};
    const float dt = 1.0f / 60;
    for (auto _ : state) {
        for (Plain& p : v) {
            p.elapsed += dt;
            if (p.elapsed >= 1.0f) {
                p.elapsed -= 1.0f;
                p.phase ^= 1;
                p.applied = 0;
            }
            float now = (p.phase ? -10.0f : 10.0f) * p.elapsed;
            p.x += now - p.applied;
            p.applied = now;
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_node"] =
        benchmark::Counter(static_cast<double>(kNodes) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(EngineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);

// Prints the engine-to-plain ratio after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            double ns = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("EngineStep") != std::string::npos) g_engineNs = ns;
            if (r.benchmark_name().find("PlainLoop") != std::string::npos) g_plainNs = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (g_engineNs > 0 && g_plainNs > 0)
            std::printf("engine / plain loop: %.1f x (%d nodes, one action each)\n",
                        g_engineNs / g_plainNs, kNodes);
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    return 0;
}
