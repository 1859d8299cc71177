// Stepping a tree of 2,000 nodes, each running one action, against a plain loop doing the same
// arithmetic on an array: the engine's per-node overhead. Then tearing down 10,000 animated nodes
// (an action and a timer each), whole and one by one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/action/Action.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

using namespace mt;

namespace {
constexpr int kNodes = 2000;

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

constexpr int kTeardownNodes = 10000;

// A running scene with 10,000 nodes under one layer, each with an action and a timer.
RefPtr<Scene> animatedScene(Engine& e, Layer*& layer) {
    auto scene = Scene::create();
    auto l = Layer::create();
    layer = l.get();
    scene->addChild(l);
    for (int i = 0; i < kTeardownNodes; ++i) {
        auto n = Node::create();
        l->addChild(n);
        n->runAction(repeatForever(sequence({moveBy(1.0f, {10, 0}), moveBy(1.0f, {-10, 0})})));
        n->schedule("tick", 0.5f, [](float) {});
    }
    e.director().runWithScene(scene);
    e.director().frame(1.0f / 60);
    return scene;
}

// The layer and its 10,000 nodes removed from the running scene and released.
void TeardownTree(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Engine e;
        Layer* layer = nullptr;
        auto scene = animatedScene(e, layer);
        state.ResumeTiming();
        layer->removeFromParent();
        state.PauseTiming();
        scene = nullptr;
        e.director().end();
        state.ResumeTiming();
    }
}

// Each node removed on its own, newest first, as a game clearing its sprites would.
void TeardownEach(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Engine e;
        Layer* layer = nullptr;
        auto scene = animatedScene(e, layer);
        state.ResumeTiming();
        // getChildAt, not getChildren: that one hands out a copy of the list.
        while (size_t n = layer->getChildrenCount()) layer->getChildAt(n - 1)->removeFromParent();
        state.PauseTiming();
        scene = nullptr;
        e.director().end();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(EngineStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(TeardownTree)->Unit(benchmark::kMillisecond);
BENCHMARK(TeardownEach)->Unit(benchmark::kMillisecond);

// Prints the engine-to-plain ratio after the runs, from the plain per-iteration times (under
// --benchmark_repetitions the mean of the repetitions; the aggregate rows are not times).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            auto& [sum, n] = times_[r.run_name.function_name];
            sum += r.GetAdjustedRealTime();
            ++n;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double engine = mean("EngineStep"), plain = mean("PlainLoop");
        if (engine > 0 && plain > 0)
            std::printf("engine / plain loop: %.1f x (%d nodes, one action each)\n", engine / plain,
                        kNodes);
    }

  private:
    double mean(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() || it->second.second == 0 ? 0
                                                            : it->second.first / it->second.second;
    }
    std::map<std::string, std::pair<double, int>> times_;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    return 0;
}
