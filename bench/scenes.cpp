// Each scene headless: the frame step (update only, nothing drawn) in its busiest steady state,
// with the cost per live node and the ratio to a plain loop doing one tween step per running
// action; and each scene's factory, from call to the end of its first frame, with the pack cached.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/ActionManager.h"
#include "engine/headless/Headless.h"
#include "engine/scene/Director.h"
#include "game/app/AppState.h"
#include "game/app/SplashScene.h"
#include "game/band/RecordScene.h"
#include "game/chooser/ChooserState.h"
#include "game/chooser/SequenceMemory.h"
#include "game/info/InfoScene.h"
#include "game/info/InfoState.h"
#include "game/lesson/LearnScene.h"
#include "game/memory/MemoryState.h"
#include "game/memory/SimonGame.h"
#include "game/menu/MenuScene.h"
#include "game/piano/PianoScene.h"
#include "game/piano/PianoState.h"

namespace {

using Clock = std::chrono::steady_clock;
using Factory = std::function<mt::RefPtr<mt::Scene>()>;

void resetAll() {
    app::resetAppState();
    chooser::resetChooserState();
    info::resetInfoState();
    memory::resetMemoryState();
    piano::resetState();
}

std::unique_ptr<mt::HeadlessRuntime> runtime() {
    mt::HeadlessOptions o;
    o.assets = MT_ASSET_DIR;
    o.keepLines = false;
    return std::make_unique<mt::HeadlessRuntime>(o);
}

int liveNodes(const mt::Node* n) {
    int c = 1;
    for (const auto& k : n->getChildren()) c += liveNodes(k.get());
    return c;
}

// A scene brought to its busy state; `tick` feeds the input of one frame (may be empty) and
// `window` frames later the scene is rebuilt, for states that do not last.
struct Busy {
    std::unique_ptr<mt::HeadlessRuntime> rt;
    std::function<void()> tick;
};

struct SceneCase {
    const char* name;
    int window;  // frames of busy state before a rebuild; 0: it lasts
    std::function<Busy()> make;
};

Busy startWith(const Factory& f, double seconds) {
    resetAll();
    Busy b;
    b.rt = runtime();
    b.rt->engine().director().runWithScene(f());
    b.rt->runFrames(1);
    b.rt->advance(seconds);
    return b;
}

std::vector<SceneCase> busyScenes() {
    return {
        // Drive-in over, clouds, wheels, trees, sparkles and the train's frame events running.
        {"menu", 0, [] { return startWith([] { return MenuScene::scene(); }, 3.0); }},
        // Song 3 chosen; stars of the song falling onto the keys, nobody playing along.
        {"piano", 240,
         [] {
             Busy b = startWith([] { return PianoScene::scene(); }, 1.7);
             b.rt->tapNode("songButton3");
             b.rt->advance(5.0);
             return b;
         }},
        // Song 1 with strings, inside the first phrase's playback.
        {"memory", 120, [] { return startWith([] { return SimonGame::createScene(1, 1); }, 2.2); }},
        // The guitar, one finger sweeping across its six strings, a string a frame.
        {"band", 0,
         [] {
             Busy b = startWith([] { return RecordScene::scene(); }, 6.0);
             for (int tries = 0;
                  tries < 5 &&
                  static_cast<RecordScene*>(
                      b.rt->engine().director().getRunningScene()->getChildren()[0].get())
                          ->currentInstrument() != RecordScene::kGuitar;
                  ++tries) {
                 b.rt->tapNode("#156");
                 b.rt->runFrames(2);
             }
             mt::Node* guitar = b.rt->find("#1002");
             auto at = [guitar](int s) {
                 return guitar->convertToWorldSpace({1000, 60.0f + 36.0f * static_cast<float>(s)});
             };
             b.rt->down(1, at(0));
             b.rt->runFrames(1);
             auto step = std::make_shared<int>(0);
             b.tick = [rt = b.rt.get(), at, step] {
                 int k = (*step)++ % 10;  // 0..5 and back
                 rt->move(1, at(k < 6 ? k : 10 - k));
             };
             return b;
         }},
        // Song 1's plate tapped: the instrument choice is open over the dark stage.
        {"chooser", 0,
         [] {
             Busy b = startWith([] { return SequenceMemory::createScene(); }, 0.0);
             b.rt->tap({337.5f, 384});
             b.rt->advance(2.0);
             return b;
         }},
        {"lesson", 0, [] { return startWith([] { return LearnScene::scene(); }, 3.0); }},
        {"info", 0, [] { return startWith([] { return InfoScene::scene(); }, 3.0); }},
    };
}

struct Figures {
    double frameNs = 0, plainNs = 0;
    int nodes = 0;
    size_t actions = 0;
};
std::map<std::string, Figures> g_figures;

// The floor: one eased tween step per running action, over an array.
struct Tween {
    float x, from, by, elapsed, duration;
};

void tweenStep(std::vector<Tween>& v) {
    const float dt = 1.0f / 60;
    for (Tween& t : v) {
        t.elapsed += dt;
        if (t.elapsed >= t.duration) t.elapsed -= t.duration;
        float k = t.elapsed / t.duration;
        k = k < 0.5f ? 2 * k * k : 1 - 2 * (1 - k) * (1 - k);
        t.x = t.from + t.by * k;
    }
    benchmark::DoNotOptimize(v.data());
    benchmark::ClobberMemory();
}

// Each iteration times one engine frame, then the plain loop: the same scene's tween steps run
// kPlainRuns times between one pair of clock reads, so the reads (tens of ns, as much as the
// loop itself) do not count in its figure.
constexpr int kPlainRuns = 1000;

void FrameStep(benchmark::State& state, const SceneCase& c) {
    Busy b = c.make();
    int left = c.window;
    Figures& f = g_figures[c.name];
    f.nodes = liveNodes(b.rt->engine().director().getRunningScene());
    f.actions = b.rt->engine().actions().total();
    std::vector<Tween> tweens(f.actions > 0 ? f.actions : 1);
    for (size_t i = 0; i < tweens.size(); ++i)
        tweens[i] = {0, static_cast<float>(i), 10, 0, 1.0f + static_cast<float>(i % 7)};
    double total = 0, plain = 0;
    for (auto _ : state) {
        if (c.window > 0 && left-- <= 0) {
            b = Busy{};  // one engine at a time
            b = c.make();
            left = c.window - 1;
        }
        if (b.tick) b.tick();
        auto t0 = Clock::now();
        b.rt->runFrames(1);
        auto t1 = Clock::now();
        for (int k = 0; k < kPlainRuns; ++k) tweenStep(tweens);
        auto t2 = Clock::now();
        double s = std::chrono::duration<double>(t1 - t0).count();
        total += s;
        plain += std::chrono::duration<double>(t2 - t1).count() / kPlainRuns;
        state.SetIterationTime(s);
    }
    f.frameNs = total * 1e9 / static_cast<double>(state.iterations());
    f.plainNs = plain * 1e9 / static_cast<double>(state.iterations());
    state.counters["plain_ns"] = f.plainNs;
    state.counters["live_nodes"] = f.nodes;
    state.counters["actions"] = static_cast<double>(f.actions);
    state.counters["ns_per_node"] = f.frameNs / f.nodes;
    state.counters["frame_share_pct"] = f.frameNs / (1e9 / 60) * 100;
}

std::vector<std::pair<const char*, Factory>> factories() {
    return {{"splash", [] { return SplashScene::scene(); }},
            {"menu", [] { return MenuScene::scene(); }},
            {"piano", [] { return PianoScene::scene(); }},
            {"band", [] { return RecordScene::scene(); }},
            {"memory", [] { return SimonGame::createScene(1, 1); }},
            {"chooser", [] { return SequenceMemory::createScene(); }},
            {"lesson", [] { return LearnScene::scene(); }},
            {"info", [] { return InfoScene::scene(); }}};
}

// Factory call, the scene taking over and its first frame; the old scene is a blank one.
void SceneBuild(benchmark::State& state, const Factory& make) {
    resetAll();
    auto rt = runtime();
    mt::Director& d = rt->engine().director();
    d.runWithScene(mt::Scene::create());
    d.frame(1.0f / 60);
    auto once = [&] {
        auto t0 = Clock::now();
        d.replaceScene(make());
        d.frame(1.0f / 60);
        auto t1 = Clock::now();
        d.replaceScene(mt::Scene::create());
        d.frame(1.0f / 60);
        resetAll();
        return std::chrono::duration<double>(t1 - t0).count();
    };
    once();  // the pack into the cache, as in play
    for (auto _ : state) state.SetIterationTime(once());
}

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-8s %8s %8s %10s %10s %8s %8s\n", "scene", "nodes", "actions", "frame_us",
                    "%60Hz", "ns/node", "x plain");
        for (const auto& [name, f] : g_figures) {
            if (f.frameNs <= 0) continue;
            std::printf("%-8s %8d %8zu %10.2f %10.3f %8.1f %8.1f\n", name.c_str(), f.nodes,
                        f.actions, f.frameNs / 1e3, f.frameNs / (1e9 / 60) * 100,
                        f.frameNs / f.nodes, f.plainNs > 0 ? f.frameNs / f.plainNs : 0);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<SceneCase> scenes = busyScenes();
    for (const SceneCase& c : scenes)
        benchmark::RegisterBenchmark((std::string("FrameStep/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { FrameStep(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    static const auto builds = factories();
    for (const auto& [name, make] : builds)
        benchmark::RegisterBenchmark((std::string("SceneBuild/") + name).c_str(),
                                     [&make](benchmark::State& s) { SceneBuild(s, make); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    benchmark::Shutdown();
    return 0;
}
