// Touch to sound on the desktop runtime with SDL's dummy audio driver: a finger goes down on a key
// of the band's keyboard (pushed as an SDL event from another thread, at times unrelated to the
// frames) and a tap after the mix notes the first mixing pass in which a newly started channel
// sounds ("to the mix"); adding the output buffer the device took gives "to the ear". The frame
// loop is the runtime's own, paced at 60 Hz and drawing with the software renderer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "desktop/DesktopRuntime.h"
#include "desktop/MixerSoundPlayer.h"
#include "engine/scene/Director.h"
#include "engine/services/Log.h"
#include "game/band/RecordScene.h"

namespace {

struct Probe {
    std::atomic<Uint64> armedAt{0};  // performance counter at the touch's arrival; 0: idle
    std::atomic<Uint64> heardAt{0};
    std::atomic<int> passes{0};
    bool playing[mt::desktop::kEffectChannels] = {};
    const Mix_Chunk* chunk[mt::desktop::kEffectChannels] = {};
};

void postMix(void* self, Uint8*, int) {
    auto* p = static_cast<Probe*>(self);
    ++p->passes;
    bool started = false;
    for (int ch = 0; ch < mt::desktop::kEffectChannels; ++ch) {
        bool on = Mix_Playing(ch) != 0;
        const Mix_Chunk* c = on ? Mix_GetChunk(ch) : nullptr;
        if (on && (!p->playing[ch] || c != p->chunk[ch])) started = true;
        p->playing[ch] = on;
        p->chunk[ch] = c;
    }
    if (started && p->armedAt.load() != 0 && p->heardAt.load() == 0)
        p->heardAt = SDL_GetPerformanceCounter();
}

double ms(Uint64 a, Uint64 b) {
    return static_cast<double>(b - a) * 1e3 / static_cast<double>(SDL_GetPerformanceFrequency());
}

void pushFinger(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.timestamp = SDL_GetTicks();
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 7;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
}

void TouchToSound(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int presses = 1000;
    if (const char* e = std::getenv("MT_BENCH_PRESSES")) presses = std::max(1, std::atoi(e));
    char tmpl[] = "/tmp/mt-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    for (auto _ : state) {
        mt::desktop::Options o;
        o.assets = MT_ASSET_DIR;
        o.store = dir + "/store.json";
        o.windowW = 1350;
        o.windowH = 768;
        o.seed = 1;
        // The buffer a real device gets; the dummy driver then mixes 16% faster than real time
        // (it sleeps 5 ms per 5.8 ms pass), which shortens the wait for a pass a little.
        o.audioBufferFrames = mt::desktop::kAudioBufferFrames;
        mt::desktop::DesktopRuntime rt(o);
        if (!rt.ok() || !rt.mixer()) {
            state.SkipWithError("no window or no audio device");
            return;
        }
        rt.engine().log().setSink([](const std::string&) {});
        // The frames below run without drawing; a change would wait for pictures never drawn.
        rt.setSceneWait(false);
        mt::Director& d = rt.engine().director();
        d.setAnimationInterval(1.0 / 60);
        d.runWithScene(RecordScene::scene());
        for (int i = 0; i < 6 * 60; ++i) d.frame(1.0f / 60);  // the show has started
        mt::Node* key = d.getRunningScene()->findByName("mi");
        if (!key) {
            state.SkipWithError("no key \"mi\" in the band");
            return;
        }
        mt::Vec2 at = key->getWorldBox().center();
        // Design points (y up) to window fractions (y down).
        float fx = at.x / 1350.0f, fy = 1.0f - at.y / 768.0f;

        Probe probe;
        rt.mixer()->setPostMixTap(postMix, &probe);
        std::vector<double> lat;
        std::atomic<bool> done{false};
        std::thread presser([&] {
            std::mt19937 rng(1);
            std::uniform_int_distribution<int> gap(30, 70);
            for (int i = 0; i < presses; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(gap(rng)));
                probe.heardAt = 0;
                Uint64 t0 = SDL_GetPerformanceCounter();
                probe.armedAt = t0;
                pushFinger(SDL_FINGERDOWN, fx, fy);
                auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                while (probe.heardAt.load() == 0 && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                Uint64 t1 = probe.heardAt.load();
                probe.armedAt = 0;
                if (t1) lat.push_back(ms(t0, t1));
                pushFinger(SDL_FINGERUP, fx, fy);
            }
            done = true;
        });
        Uint64 start = SDL_GetPerformanceCounter();
        uint64_t frames0 = d.frameCount();
        int passes0 = probe.passes;
        while (!done) rt.step();
        presser.join();
        Uint64 end = SDL_GetPerformanceCounter();
        rt.mixer()->setPostMixTap(nullptr, nullptr);

        std::sort(lat.begin(), lat.end());
        auto pct = [&](double q) {
            return lat.empty()
                       ? 0.0
                       : lat[std::min(lat.size() - 1,
                                      static_cast<size_t>(q * static_cast<double>(lat.size())))];
        };
        double secs = ms(start, end) / 1e3;
        double fps = static_cast<double>(d.frameCount() - frames0) / secs;
        // The pass that holds the sound is then played out: one more buffer, of the size the
        // device took, before the first sample reaches the ear (more on devices that queue more).
        const int bufferFrames = rt.mixer()->mixFrames();
        const double bufferMs = bufferFrames * 1e3 / rt.mixer()->sampleRate();
        std::printf(
            "touch to sound: %zu of %d presses heard\n"
            "  to the mix: median %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms (goal: median <= "
            "8, "
            "p99 <= 16)\n"
            "  to the ear: median %.1f ms, p99 %.1f ms (adds the %d-frame output buffer, %.1f ms)\n"
            "  frames %.1f/s, mixing passes %.1f/s\n",
            lat.size(), presses, pct(0.5), pct(0.9), pct(0.99), lat.empty() ? 0.0 : lat.back(),
            pct(0.5) + bufferMs, pct(0.99) + bufferMs, bufferFrames, bufferMs, fps,
            (probe.passes - passes0) / secs);
        state.counters["mix_median_ms"] = pct(0.5);
        state.counters["mix_p99_ms"] = pct(0.99);
        state.counters["ear_median_ms"] = pct(0.5) + bufferMs;
        state.counters["ear_p99_ms"] = pct(0.99) + bufferMs;
        state.counters["heard"] = static_cast<double>(lat.size());
        state.counters["fps"] = fps;
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(TouchToSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
