// Timers as the game uses them: the menu's wheels turn on short interval timers that catch up
// several runs a frame, and scenes reschedule keyed one-shot steps all the time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"

using namespace mt;

namespace {
constexpr int kNodes = 100;

struct Running {
    Engine e;
    RefPtr<Scene> scene = Scene::create();
    std::vector<Node*> nodes;
    Running() {
        for (int i = 0; i < kNodes; ++i) {
            RefPtr<Node> n = Node::create();
            nodes.push_back(n.get());
            scene->addChild(n);
        }
        e.director().runWithScene(scene);
        e.director().frame(1.0 / 60);
    }
};

// 100 nodes, each with a wheel timer every 2 ms (8 or 9 runs a frame), a half-second timer and a
// per-frame update: the cost of one frame's timers.
void TimerRuns(benchmark::State& state) {
    Running r;
    long runs = 0;
    for (Node* n : r.nodes) {
        n->schedule("turnWheels", 0.002f, [n, &runs](float dt) {
            n->setRotation(n->getRotation() + dt);
            ++runs;
        });
        n->schedule("blink", 0.5f, [n](float) { n->setVisible(!n->isVisible()); });
        n->scheduleUpdate([n](float dt) { n->setPositionX(n->getPositionX() + dt); });
    }
    r.e.director().frame(1.0 / 60);
    long before = runs;
    for (auto _ : state) r.e.director().frame(1.0 / 60);
    state.counters["ns_per_run"] =
        benchmark::Counter(static_cast<double>(runs - before),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Each node asks for its next step by key and cancels another, 10 keys a node, as scenes do
// between frames.
void TimerReschedule(benchmark::State& state) {
    Running r;
    static const char* const kKeys[] = {"viewMenuScene", "playNote",    "showStar", "hideStar",
                                        "nextPhrase",    "checkAnswer", "speak",    "blinkKey",
                                        "endOfSong",     "backToMenu"};
    long calls = 0;
    for (auto _ : state) {
        for (Node* n : r.nodes) {
            for (const char* k : kKeys) n->scheduleOnce(k, 1.0f, [n](float) { n->setTag(1); });
            for (const char* k : kKeys) benchmark::DoNotOptimize(n->isScheduled(k));
            for (const char* k : kKeys) n->unschedule(k);
            calls += 30;
        }
    }
    state.counters["ns_per_call"] = benchmark::Counter(
        static_cast<double>(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(TimerRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(TimerReschedule)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
