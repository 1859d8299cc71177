// Each scene in its busy state drawn by the desktop runtime (offscreen window, software renderer,
// unless SDL_VIDEODRIVER / SDL_RENDER_DRIVER say otherwise: the OpenGL figures run on an X server)
// against a plain SDL loop drawing the same quads with the same textures, in the same run; then
// the memory: peak resident memory per scene, and after round trips through all scenes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "desktop/DesktopRuntime.h"
#include "desktop/MixerSoundPlayer.h"
#include "desktop/Renderer.h"
#include "desktop/Simd.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/services/Log.h"
#include "game/app/AppState.h"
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
using mt::desktop::DrawnQuad;

void resetAll() {
    app::resetAppState();
    chooser::resetChooserState();
    info::resetInfoState();
    memory::resetMemoryState();
    piano::resetState();
}

// CPU time of the whole process, every thread's: under a GL driver that draws on its own threads
// (Mesa's llvmpipe) it is the drawing's work, which a loaded machine stretches less than the wall
// clock.
double processCpuS() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Window size: MT_BENCH_WINDOW=WxH, default 1350x768.
int windowW() {
    const char* e = std::getenv("MT_BENCH_WINDOW");
    int w = 0, h = 0;
    return e && std::sscanf(e, "%dx%d", &w, &h) == 2 && w > 0 ? w : 1350;
}
int windowH() {
    const char* e = std::getenv("MT_BENCH_WINDOW");
    int w = 0, h = 0;
    return e && std::sscanf(e, "%dx%d", &w, &h) == 2 && h > 0 ? h : 768;
}

struct Runtime {
    std::string dir;
    std::unique_ptr<mt::desktop::DesktopRuntime> rt;

    Runtime() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Drawing is timed, not waiting for the display: no vsync unless asked for.
        setenv("SDL_RENDER_VSYNC", "0", 0);
        char tmpl[] = "/tmp/mt-bench-XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        mt::desktop::Options o;
        o.assets = MT_ASSET_DIR;
        o.store = dir + "/store.json";
        o.windowW = windowW();
        o.windowH = windowH();
        o.fixedStep = true;
        o.seed = 1;
        rt = std::make_unique<mt::desktop::DesktopRuntime>(o);
        rt->setPaced(false);
        rt->engine().log().setSink([](const std::string&) {});
        rt->engine().director().setAnimationInterval(1.0 / 60);
        static bool told = false;
        SDL_RendererInfo info{};
        if (!told && rt->ok() && SDL_GetRendererInfo(rt->renderer().sdl(), &info) == 0) {
            told = true;
            // Under a GL renderer, which GL: Mesa's llvmpipe is a software one, not a GPU.
            const char* gl = "";
            using GetString = const unsigned char* (*)(unsigned);
            if (SDL_GL_GetCurrentContext())
                if (auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString")))
                    if (const unsigned char* s = get(0x1F01))  // GL_RENDERER
                        gl = reinterpret_cast<const char*>(s);
            std::printf("video %s, renderer %s%s%s, vsync %s, window %dx%d\n",
                        SDL_GetCurrentVideoDriver(), info.name, *gl ? " on " : "", gl,
                        info.flags & SDL_RENDERER_PRESENTVSYNC ? "on" : "off", o.windowW,
                        o.windowH);
        }
    }
    ~Runtime() {
        rt.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    mt::Director& d() { return rt->engine().director(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            d().frame(1.0f / 60);
            rt->afterFrame();
        }
    }
    void advance(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
    mt::Node* find(const std::string& name) {
        mt::Scene* s = d().getRunningScene();
        if (!s) return nullptr;
        if (name[0] == '#') return s->findByTag(std::stoi(name.substr(1)));
        return s->findByName(name);
    }
    void touch(mt::TouchPhase ph, int id, mt::Vec2 p) {
        rt->engine().touches().queue(ph, id, p);
        frames(1);
    }
    void tap(mt::Vec2 p) {
        touch(mt::TouchPhase::Began, 1, p);
        touch(mt::TouchPhase::Ended, 1, p);
    }
    void tapNode(const std::string& name) {
        if (mt::Node* n = find(name)) tap(n->getWorldBox().center());
    }
};

struct SceneCase {
    const char* name;
    std::function<mt::RefPtr<mt::Scene>()> make;
    std::function<void(Runtime&)> busy;  // from the scene's first frame to its busy state
};

std::vector<SceneCase> scenes() {
    return {
        {"menu", [] { return MenuScene::scene(); }, [](Runtime& r) { r.advance(3.0); }},
        {"piano", [] { return PianoScene::scene(); },
         [](Runtime& r) {
             r.advance(1.7);
             r.tapNode("songButton3");
             r.advance(5.0);
         }},
        {"memory", [] { return SimonGame::createScene(1, 1); }, [](Runtime& r) { r.advance(2.2); }},
        {"band", [] { return RecordScene::scene(); },
         [](Runtime& r) {
             r.advance(6.0);
             for (int i = 0; i < 2; ++i) r.tapNode("#156");  // keyboard, drum, guitar
             r.frames(2);
             if (mt::Node* g = r.find("#1002")) {
                 r.touch(mt::TouchPhase::Began, 2, g->convertToWorldSpace({1000, 60}));
                 r.touch(mt::TouchPhase::Moved, 2, g->convertToWorldSpace({1000, 132}));
             }
         }},
        {"chooser", [] { return SequenceMemory::createScene(); },
         [](Runtime& r) {
             r.frames(1);
             r.tap({337.5f, 384});
             r.advance(2.0);
         }},
        {"lesson", [] { return LearnScene::scene(); }, [](Runtime& r) { r.advance(3.0); }},
        {"info", [] { return InfoScene::scene(); }, [](Runtime& r) { r.advance(3.0); }},
    };
}

// What a plain SDL program would issue for a quad, worked out before the timed loop.
struct PlainQuad {
    SDL_Texture* tex;
    bool blit;
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
    SDL_RendererFlip flip;
    SDL_Color c;
    SDL_Vertex v[4];
};

PlainQuad plainOf(const DrawnQuad& q) {
    PlainQuad p{};
    p.tex = q.tex;
    p.c = q.color;
    const float us[4] = {q.uv[0], q.uv[2], q.uv[2], q.uv[0]};
    const float vs[4] = {q.uv[1], q.uv[1], q.uv[3], q.uv[3]};
    for (int i = 0; i < 4; ++i) p.v[i] = {q.px[i], q.color, {us[i], vs[i]}};
    float ex = q.px[1].x - q.px[0].x, ey = q.px[1].y - q.px[0].y;
    float ux = q.px[3].x - q.px[0].x, uy = q.px[3].y - q.px[0].y;
    float w = std::sqrt(ex * ex + ey * ey), h = std::sqrt(ux * ux + uy * uy);
    if (w < 1e-4f || h < 1e-4f || std::fabs(ex * ux + ey * uy) > 1e-3f * w * h) return p;
    p.blit = true;
    int flip = SDL_FLIP_NONE;
    if (ex * uy - ey * ux > 0) flip ^= SDL_FLIP_VERTICAL;
    p.angle = std::atan2(ey, ex) * 180.0 / 3.14159265358979323846;
    float cx = (q.px[0].x + q.px[2].x) * 0.5f, cy = (q.px[0].y + q.px[2].y) * 0.5f;
    p.dst = {cx - w * 0.5f, cy - h * 0.5f, w, h};
    if (q.tex) {
        int tw = 0, th = 0;
        SDL_QueryTexture(q.tex, nullptr, nullptr, &tw, &th);
        float u0 = q.uv[0], u1 = q.uv[2], vb = q.uv[1], vt = q.uv[3];
        if (u0 > u1) std::swap(u0, u1), flip ^= SDL_FLIP_HORIZONTAL;
        if (vt > vb) std::swap(vt, vb), flip ^= SDL_FLIP_VERTICAL;
        p.src = {static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(vt * th)),
                 static_cast<int>(std::lround((u1 - u0) * tw)),
                 static_cast<int>(std::lround((vb - vt) * th))};
    }
    p.flip = static_cast<SDL_RendererFlip>(flip);
    return p;
}

void drawPlain(SDL_Renderer* r, const std::vector<PlainQuad>& qs) {
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const PlainQuad& q : qs) {
        if (q.blit && !q.tex) {
            SDL_SetRenderDrawColor(r, q.c.r, q.c.g, q.c.b, q.c.a);
            SDL_RenderFillRectF(r, &q.dst);
        } else if (q.blit) {
            SDL_SetTextureColorMod(q.tex, q.c.r, q.c.g, q.c.b);
            SDL_SetTextureAlphaMod(q.tex, q.c.a);
            SDL_RenderCopyExF(r, q.tex, &q.src, &q.dst, q.angle, nullptr, q.flip);
        } else {
            SDL_RenderGeometry(r, q.tex, q.v, 4, idx, 6);
        }
    }
    SDL_RenderPresent(r);
}

// The floor: every on-window quad turned and scaled once into a texture of its drawn size,
// then only copied with blending each frame (clear and present included).
struct FloorQuad {
    SDL_Texture* tex;
    SDL_Rect dst;
};

std::vector<FloorQuad> floorOf(SDL_Renderer* r, const std::vector<PlainQuad>& qs, int ow, int oh) {
    std::vector<FloorQuad> out;
    for (const PlainQuad& q : qs) {
        if (!q.blit || !q.tex) continue;
        // The turned rectangle's box.
        double a = q.angle * 3.14159265358979323846 / 180.0;
        double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
        int bw = static_cast<int>(std::ceil(q.dst.w * c + q.dst.h * s));
        int bh = static_cast<int>(std::ceil(q.dst.w * s + q.dst.h * c));
        float cx = q.dst.x + q.dst.w / 2, cy = q.dst.y + q.dst.h / 2;
        SDL_Rect box{static_cast<int>(cx - bw / 2.0f), static_cast<int>(cy - bh / 2.0f), bw, bh};
        if (bw <= 0 || bh <= 0 || box.x >= ow || box.y >= oh || box.x + bw <= 0 || box.y + bh <= 0)
            continue;
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, bw, bh);
        if (!t) continue;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetRenderTarget(r, t);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        SDL_FRect d{q.dst.x - static_cast<float>(box.x), q.dst.y - static_cast<float>(box.y),
                    q.dst.w, q.dst.h};
        SDL_SetTextureColorMod(q.tex, q.c.r, q.c.g, q.c.b);
        SDL_SetTextureAlphaMod(q.tex, q.c.a);
        SDL_RenderCopyExF(r, q.tex, &q.src, &d, q.angle, nullptr, q.flip);
        SDL_SetRenderTarget(r, nullptr);
        out.push_back({t, box});
    }
    return out;
}

void drawFloor(SDL_Renderer* r, const std::vector<FloorQuad>& qs) {
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const FloorQuad& q : qs) SDL_RenderCopy(r, q.tex, nullptr, &q.dst);
    SDL_RenderPresent(r);
}

void SceneDraw(benchmark::State& state, const SceneCase& c) {
    resetAll();
    Runtime r;
    if (!r.rt->ok()) {
        state.SkipWithError(r.rt->error().c_str());
        return;
    }
    r.d().runWithScene(c.make());
    r.frames(1);
    c.busy(r);
    mt::desktop::Renderer& ren = r.rt->renderer();
    SDL_Renderer* sdl = ren.sdl();
    ren.drawFrame(r.d());  // pictures loaded
    SDL_RenderPresent(sdl);
    std::vector<DrawnQuad> drawn;
    ren.captureQuads(&drawn);
    ren.drawFrame(r.d());
    SDL_RenderPresent(sdl);
    ren.captureQuads(nullptr);
    std::vector<PlainQuad> plain;
    for (DrawnQuad& q : drawn) {
        if (!q.picture.empty()) q.tex = ren.picture(q.picture);
        plain.push_back(plainOf(q));
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(sdl, &ow, &oh);
    std::vector<FloorQuad> floor = floorOf(sdl, plain, ow, oh);

    // Engine, plain SDL and the floor in turn within each iteration, so load on the machine
    // falls on all three alike.
    // The engine's figure is a whole frame of play (the scene steps, so turning pictures turn);
    // the baselines redraw the captured frame.
    // MT_BENCH_ENGINE_ONLY=1 leaves the baselines out, for profiling the engine's frame.
    const bool baselines = !std::getenv("MT_BENCH_ENGINE_ONLY");
    double engineS = 0, plainS = 0, floorS = 0;
    double engineCpuS = 0;
    long loads = 0;  // pictures that came in during the timed frames (released and drawn again)
    for (auto _ : state) {
        const double c0 = processCpuS();
        auto t0 = Clock::now();
        r.d().frame(1.0 / 60);
        ren.drawFrame(r.d());
        SDL_RenderPresent(sdl);
        auto t1 = Clock::now();
        engineCpuS += processCpuS() - c0;
        loads += ren.lastStats().loaded;
        if (baselines) drawPlain(sdl, plain);
        auto t2 = Clock::now();
        if (baselines) drawFloor(sdl, floor);
        auto t3 = Clock::now();
        engineS += std::chrono::duration<double>(t1 - t0).count();
        plainS += std::chrono::duration<double>(t2 - t1).count();
        floorS += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    for (const FloorQuad& q : floor) SDL_DestroyTexture(q.tex);
    double n = static_cast<double>(state.iterations());
    const mt::desktop::DrawStats& st = ren.lastStats();
    state.counters["turned"] = st.turned;
    state.counters["turn_ms"] = st.turnMs;
    state.counters["draw_ms"] = st.drawMs;
    std::printf(
        "%-8s last frame: %d quads, %d off the window, %d turned here (copies made in %.2f ms), "
        "%d from still copies; %.2f ms drawing into the window\n",
        c.name, st.quads, st.culled, st.turned, st.turnMs, st.reused, st.drawMs);
    state.counters["quads"] = static_cast<double>(drawn.size());
    state.counters["engine_ms"] = engineS / n * 1e3;
    state.counters["engine_cpu_ms"] = engineCpuS / n * 1e3;
    state.counters["loads"] = static_cast<double>(loads);
    state.counters["plain_ms"] = plainS / n * 1e3;
    state.counters["floor_ms"] = floorS / n * 1e3;
    state.counters["engine_per_floor"] = floorS > 0 ? engineS / floorS : 0;
    if (!baselines) {
        std::printf("%-8s %dx%d engine %.2f ms\n", c.name, ow, oh, engineS / n * 1e3);
        return;
    }
    std::printf(
        "%-8s %dx%d %4zu quads (%zu on the window): engine %.2f ms, plain SDL %.2f ms, floor "
        "%.2f ms; engine/floor %.2f\n",
        c.name, ow, oh, drawn.size(), floor.size(), engineS / n * 1e3, plainS / n * 1e3,
        floorS / n * 1e3, floorS > 0 ? engineS / floorS : 0);
}

// A scene's first frames on the desktop, from a fresh runtime (no picture loaded yet) showing a
// blank scene: the request (its factory runs, as from a button) and every frame after it until 30
// frames after the new scene first shows, against its steady frame (the median of the 60 frames
// after those). The change waits at the runtime's gate while the scene's pictures come in (at
// most DesktopRuntime::kSceneWaitCap); through a half-second fade, as the menu opens scenes, the
// new scene shows half-way. Each figure is the work of a frame (the engine's frame, what the
// runtime does after it, drawing, present); the request counts in the frame it precedes. Figures
// are medians over the fresh starts (MT_BENCH_STARTS), the worst start printed beside them.
void FirstFrame(benchmark::State& state, const SceneCase& c, bool fade) {
    // MT_BENCH_FROM=<scene>: leave that scene, in its busy state, instead of a blank one; the
    // waiting frames then cost its frame as well.
    static const std::vector<SceneCase> all = scenes();
    const SceneCase* from = nullptr;
    if (const char* f = std::getenv("MT_BENCH_FROM"))
        for (const SceneCase& sc : all)
            if (sc.name == std::string(f)) from = &sc;
    // Each figure is the median over the fresh starts: one start descheduled by the machine's
    // load does not make the figure.
    std::vector<double> worsts, firsts, steadies, waits, showns, waitFramesAll;
    for (auto _ : state) {
        double waitMs = 0, firstMs = 0, shownMs = 0;
        uint64_t waitFrames = 0;
        resetAll();
        Runtime r;
        if (!r.rt->ok()) {
            state.SkipWithError(r.rt->error().c_str());
            return;
        }
        r.rt->setSceneWait(true);
        mt::desktop::Renderer& ren = r.rt->renderer();
        const char* v = std::getenv("MT_BENCH_VERBOSE");
        const int verbose = v ? std::max(1, std::atoi(v)) : 0;
        // Frames watched after the scene shows: MT_BENCH_AFTER (default 30).
        const char* a = std::getenv("MT_BENCH_AFTER");
        const int after = a ? std::max(1, std::atoi(a)) : 30;
        // Paced at 60 frames a second, as the runtime's loop is: the workers get the time the
        // frames really give them.
        auto frame = [&] {
            auto t0 = Clock::now();
            r.d().frame(1.0 / 60);
            r.rt->afterFrame();  // as the runtime's step() does
            ren.drawFrame(r.d());
            SDL_RenderPresent(ren.sdl());
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (ms < 1000.0 / 60)
                std::this_thread::sleep_for(
                    std::chrono::duration<double, std::milli>(1000.0 / 60 - ms));
            return ms;
        };
        auto since = [](Clock::time_point t) {
            return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
        };
        if (from) {
            // Leaving a live scene: it is set up without the wait, then drawn in its busy state.
            r.rt->setSceneWait(false);
            r.d().runWithScene(from->make());
            r.frames(1);
            from->busy(r);
            for (int i = 0; i < 30; ++i) frame();
            r.rt->setSceneWait(true);
        } else {
            r.d().runWithScene(mt::Scene::create());
            while (r.d().hasPendingChange()) frame();
        }
        frame();
        const uint64_t applied = r.d().appliedChanges() + 1;
        auto t0 = Clock::now();
        r.d().replaceScene(c.make(), fade ? mt::Transition::fade(0.5f) : mt::Transition::none());
        double pending = since(t0);  // the factory's time, in the frame that follows
        double worst = 0;
        int worstAt = 0, shownAt = -1;
        mt::desktop::DrawStats worstStats;
        for (int i = 0; i < 600 && (shownAt < 0 || i <= shownAt + after); ++i) {
            const bool wasApplied = r.d().appliedChanges() >= applied;
            const double ms = pending + frame();
            pending = 0;
            if (!wasApplied && r.d().appliedChanges() >= applied) {
                waitFrames = r.d().lastChangeWaitFrames();
                waitMs = since(t0) - ms;
            }
            if (ms > worst) worst = ms, worstAt = i, worstStats = ren.lastStats();
            if (verbose > 1 && (verbose > 2 || shownAt < 0 || i <= shownAt + 2)) {
                const mt::desktop::DrawStats& st = ren.lastStats();
                std::printf(
                    "    frame %2d %6.2f ms: %d in (%.1f ms), %d turned (%.1f ms), %.1f ms "
                    "preparing%s\n",
                    i, ms, st.loaded, st.loadMs, st.turned, st.turnMs, st.prepareMs,
                    r.d().appliedChanges() >= applied ? "" : ", waiting");
            }
            const bool shows = r.d().appliedChanges() >= applied &&
                               (!r.d().inTransition() || r.d().transitionState().progress >= 0.5f);
            if (shownAt < 0 && shows) {
                shownAt = i;
                firstMs = ms;
                shownMs = since(t0);
            }
        }
        std::vector<double> steady;
        for (int i = 0; i < 60; ++i) steady.push_back(frame());
        std::sort(steady.begin(), steady.end());
        const double steadyMs = steady[steady.size() / 2];
        worsts.push_back(worst);
        firsts.push_back(firstMs);
        steadies.push_back(steadyMs);
        waits.push_back(waitMs);
        showns.push_back(shownMs);
        waitFramesAll.push_back(static_cast<double>(waitFrames));
        if (verbose > 1) {
            const mt::desktop::DrawStats& st = ren.lastStats();
            std::printf("    steady: %d turned (%.1f ms), %d from still copies\n", st.turned,
                        st.turnMs, st.reused);
        }
        if (verbose)
            std::printf(
                "  %s: worst frame %d (shown in frame %d): %d pictures in (%.1f ms, %.1f "
                "waiting), %d turned (%.1f ms), %.1f ms preparing\n",
                c.name, worstAt, shownAt, worstStats.loaded, worstStats.loadMs, worstStats.waitMs,
                worstStats.turned, worstStats.turnMs, worstStats.prepareMs);
        state.SetIterationTime(worst / 1e3);
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double worstMs = median(worsts), firstMs = median(firsts), steadyMs = median(steadies);
    const double waitMs = median(waits), shownMs = median(showns);
    const auto waitFrames = static_cast<unsigned long long>(median(waitFramesAll));
    state.counters["worst_ms"] = worstMs;
    state.counters["first_ms"] = firstMs;
    state.counters["steady_ms"] = steadyMs;
    state.counters["over_steady_ms"] = worstMs - steadyMs;
    state.counters["wait_ms"] = waitMs;
    state.counters["wait_frames"] = static_cast<double>(waitFrames);
    const double worstMax = worsts.empty() ? 0 : *std::max_element(worsts.begin(), worsts.end());
    state.counters["worst_max_ms"] = worstMax;
    std::printf(
        "first frame %-8s %-6s%s%s worst %.2f ms (the first shown %.2f), steady %.2f ms, over "
        "steady "
        "%+.2f ms; waited %.0f ms (%llu frames), shown %.0f ms after the request; worst of %zu "
        "starts %.2f ms\n",
        c.name, fade ? "fade" : "direct", from ? " from " : "", from ? from->name : "", worstMs,
        firstMs, steadyMs, worstMs - steadyMs, waitMs, waitFrames, shownMs, worsts.size(),
        worstMax);
}

long statusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t len = std::char_traits<char>::length(field);
    while (std::getline(in, line))
        if (line.compare(0, len, field) == 0) return std::atol(line.c_str() + len + 1);
    return -1;
}

// Resets the peak so that VmHWM tells the peak from now on.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Peak memory per scene (each visited from a blank scene, drawn for a second of its busy state),
// then round trips through all scenes; the textures made must be the distinct pictures drawn.
void Memory(benchmark::State& state) {
    const std::vector<SceneCase> all = scenes();
    int rounds = 100;
    if (const char* e = std::getenv("MT_BENCH_ROUNDS")) rounds = std::max(1, std::atoi(e));
    for (auto _ : state) {
        resetAll();
        Runtime r;
        if (!r.rt->ok()) {
            state.SkipWithError(r.rt->error().c_str());
            return;
        }
        mt::desktop::Renderer& ren = r.rt->renderer();
        mt::desktop::MixerSoundPlayer* mixer = r.rt->mixer();
        auto effects = [&] { return mixer ? mixer->heldEffects() : size_t(0); };
        auto effectBytes = [&] { return mixer ? mixer->heldEffectBytes() : size_t(0); };
        auto draw = [&] {
            ren.drawFrame(r.d());
            SDL_RenderPresent(ren.sdl());
        };
        r.d().runWithScene(mt::Scene::create());
        r.frames(1);
        draw();
        const long base = statusKb("VmRSS:");
        std::printf("memory: %ld kB resident with the runtime up and a blank scene\n", base);
        for (const SceneCase& c : all) {
            resetPeak();
            resetAll();
            r.d().replaceScene(c.make());
            r.frames(1);
            c.busy(r);
            // The scene's preloads all in, long ones included (they wait a second), in real
            // time as a child would stay.
            for (int i = 0; i < 300 && mixer && mixer->preloading(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                r.frames(1);
            }
            draw();
            std::printf(
                "memory: %-8s peak %6ld kB (%+ld kB), %zu pictures and %zu copies held (%zu kB), "
                "%zu effects (%zu kB); now %ld kB heap and %ld kB files\n",
                c.name, statusKb("VmHWM:"), statusKb("VmHWM:") - base, ren.textureCount(),
                ren.preparedCount(), ren.heldBytes() / 1024, effects(), effectBytes() / 1024,
                statusKb("RssAnon:"), statusKb("RssFile:"));
            r.d().replaceScene(mt::Scene::create());
            r.frames(1);
        }
        std::vector<DrawnQuad> drawn;
        const long afterOne = statusKb("VmRSS:");
        const size_t texturesAfterOne = ren.textureCount();
        // Where the round trips' peak is: resident size sampled every half millisecond on a
        // thread of its own, each sample counted for the scene being made, entered or drawn.
        std::vector<long> rssMax(all.size(), 0);
        std::vector<size_t> effectsAtMax(all.size(), 0);
        std::atomic<int> current{-1};
        std::atomic<bool> done{false};
        std::thread sampler([&] {
            while (!done.load()) {
                const long kb = statusKb("VmRSS:");
                const int i = current.load();
                if (i >= 0 && kb > rssMax[size_t(i)]) {
                    rssMax[size_t(i)] = kb;
                    effectsAtMax[size_t(i)] = effectBytes();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        resetPeak();
        for (int k = 0; k < rounds; ++k)
            for (size_t i = 0; i < all.size(); ++i) {
                current = int(i);
                resetAll();
                r.d().replaceScene(all[i].make());
                r.frames(2);
                if (k == 0) ren.captureQuads(&drawn);
                draw();
                ren.captureQuads(nullptr);
            }
        done = true;
        sampler.join();
        for (size_t i = 0; i < all.size(); ++i)
            std::printf(
                "memory: round trips, %-8s (made, entered, drawn) up to %6ld kB resident, "
                "%zu kB of effects then\n",
                all[i].name, rssMax[i], effectsAtMax[i] / 1024);
        r.d().replaceScene(mt::Scene::create());
        r.frames(1);
        draw();
        std::set<std::string> distinct;
        for (const DrawnQuad& q : drawn)
            if (!q.picture.empty()) distinct.insert(q.picture);
        const long after = statusKb("VmRSS:");
        std::printf(
            "memory: after one visit each %ld kB; after %d round trips %ld kB resident (%+ld kB), "
            "peak %ld kB; %zu textures (%zu after the first visits), %zu distinct drawn in one "
            "trip\n",
            afterOne, rounds, after, after - afterOne, statusKb("VmHWM:"), ren.textureCount(),
            texturesAfterOne, distinct.size());
        state.counters["rss_kb"] = static_cast<double>(after);
        state.counters["growth_kb"] = static_cast<double>(after - afterOne);
        state.counters["textures"] = static_cast<double>(ren.textureCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // MT_BENCH_NARROW=1: the SSE2 forms only, as on processors without AVX2.
    if (const char* e = std::getenv("MT_BENCH_NARROW"); e && *e) mt::desktop::setWideSimd(false);
    static const std::vector<SceneCase> all = scenes();
    for (const SceneCase& c : all)
        benchmark::RegisterBenchmark((std::string("SceneDraw/") + c.name).c_str(),
                                     [&c](benchmark::State& s) { SceneDraw(s, c); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    // Fresh starts per scene: MT_BENCH_STARTS (default 3).
    int starts = 3;
    if (const char* e = std::getenv("MT_BENCH_STARTS")) starts = std::max(1, std::atoi(e));
    for (const SceneCase& c : all)
        for (bool fade : {false, true})
            benchmark::RegisterBenchmark(
                (std::string("FirstFrame/") + c.name + (fade ? "/fade" : "/direct")).c_str(),
                [&c, fade](benchmark::State& st) { FirstFrame(st, c, fade); })
                ->UseManualTime()
                ->Iterations(starts)
                ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Memory", Memory)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
