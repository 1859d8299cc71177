// Frames per second drawing N textured, rotated, semi-transparent sprites through the engine's
// renderer against a plain SDL loop drawing the same quads with SDL_RenderCopyExF, in the same run.
// Runs offscreen with the software renderer unless SDL is told otherwise.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop/Compositor.h"
#include "desktop/DesktopRuntime.h"
#include "desktop/QuadRaster.h"
#include "desktop/Renderer.h"
#include "desktop/Simd.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"

namespace {

// Times two things: sprite frames drawn through the engine against bare SDL calls, and a
// rotate-and-blend of one large picture in memory. The sprite timing builds one list of quads,
// feeds it to both the scene and the plain loop, and draws both with the same SDL renderer. The
// picture must be on disk before the sprites ask for it, and the director steps once before the
// first draw. The SIMD choice outlasts a run, so the turning runs set it at their start and ask
// for the wide form again at their end.
struct Quad {
    // Centre in design points with y up; angle in degrees, handed unchanged to both the sprite and
    // SDL.
    float x, y, angle;
};

std::string makePicture(const std::string& dir) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 240, 120, 40, 255));
    SDL_Rect inner{8, 8, 16, 16};
    SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, 40, 120, 240, 255));
    std::string file = dir + "/sprite.png";
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
    return file;
}

void DesktopDraw(benchmark::State& state) {
    // The last argument 0 keeps a value the caller has already set. These come before the runtime
    // because SDL reads them when it starts up.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    char tmpl[] = "/tmp/mt-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    const int n = static_cast<int>(state.range(0));

    mt::desktop::Options o;
    o.assets = dir;
    o.store = dir + "/store.json";
    o.windowW = 1350;
    o.windowH = 768;
    o.fixedStep = true;
    o.seed = 1;
    mt::desktop::DesktopRuntime rt(o);
    if (!rt.ok()) {
        state.SkipWithError(rt.error().c_str());
        return;
    }
    rt.setPaced(false);
    rt.engine().log().setSink([](const std::string&) {});
    // Goes into the assets directory, so the sprites below can name it simply as "sprite.png".
    makePicture(dir);

    std::vector<Quad> quads;
    // Scattered by remainders rather than at random, so every run draws the same layout: i = 40
    // gives x 130, y 584, angle 160.
    for (int i = 0; i < n; ++i)
        quads.push_back({static_cast<float>((i * 37) % 1350), static_cast<float>((i * 53) % 768),
                         static_cast<float>((i * 13) % 360)});
    auto scene = mt::Scene::create();
    auto layer = mt::Layer::create();
    scene->addChild(layer);
    for (const Quad& q : quads) {
        auto s = mt::Sprite::create("sprite.png");
        s->setPosition(q.x, q.y);
        s->setRotation(q.angle);
        s->setOpacity(128);
        layer->addChild(s);
    }
    mt::Director& d = rt.engine().director();
    d.runWithScene(scene);
    // Steps the new scene in before timing. The timed loop never steps the director again, so the
    // engine's figure is drawing alone.
    d.frame(1.0f / 60);

    SDL_Renderer* r = rt.renderer().sdl();
    SDL_Texture* tex = IMG_LoadTexture(r, (dir + "/sprite.png").c_str());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(tex, 128);
    auto plainFrame = [&] {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const Quad& q : quads) {
            // From a centre with y up to a top-left corner with y down: a quad at (0, 0) gets dst
            // (-16, 752) and hangs over the window's lower left corner. The null centre below
            // turns it about its middle.
            SDL_FRect dst{q.x - 16, 768 - q.y - 16, 32, 32};
            SDL_RenderCopyExF(r, tex, nullptr, &dst, q.angle, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderPresent(r);
    };

    using Clock = std::chrono::steady_clock;
    // The benchmark's own time covers both halves of an iteration, so each side is summed apart.
    double engineS = 0, plainS = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        rt.renderer().drawFrame(d);
        // Counted on the engine's side because plainFrame presents too.
        SDL_RenderPresent(r);
        auto t1 = Clock::now();
        plainFrame();
        auto t2 = Clock::now();
        engineS += std::chrono::duration<double>(t1 - t0).count();
        plainS += std::chrono::duration<double>(t2 - t1).count();
    }
    double frames = static_cast<double>(state.iterations());
    double engineFps = engineS > 0 ? frames / engineS : 0,
           plainFps = plainS > 0 ? frames / plainS : 0;
    state.counters["engine_fps"] = engineFps;
    state.counters["sdl_fps"] = plainFps;
    // Above 1 the engine is the faster: 120 fps against 100 gives 1.2.
    state.counters["ratio"] = plainFps > 0 ? engineFps / plainFps : 0;
    std::printf(
        "N=%d: engine %.1f fps, plain SDL %.1f fps, engine/plain %.2f (%s renderer)\n", n,
        engineFps, plainFps, plainFps > 0 ? engineFps / plainFps : 0,
        SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? SDL_GetHint(SDL_HINT_RENDER_DRIVER) : "default");
    // Must come before the return, while rt still holds the renderer that owns the texture.
    SDL_DestroyTexture(tex);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// One thread turning a large picture (as the menu's ground: 1760 x 1760, 10 degrees, 1.42 window
// pixels a picture pixel) over a 1920 x 640 part of the window and blending it in; the narrow
// (SSE2, arg 0) and wide (AVX2, arg 1) forms. Reports million window pixels a second.
void Turn(benchmark::State& state) {
    mt::desktop::setWideSimd(state.range(0) != 0);
    // Asking for the wide form may not take, so the setting is read back.
    if (state.range(0) && !mt::desktop::wideSimd()) {
        state.SkipWithError("no AVX2 here");
        return;
    }
    constexpr int P = 1760, W = 1920, H = 640;  // whole bands of 16 rows
    std::vector<uint32_t> pic(static_cast<size_t>(P) * P);
    for (int y = 0; y < P; ++y)
        for (int x = 0; x < P; ++x)
            pic[static_cast<size_t>(y) * P + x] =
                0xFF000000u | static_cast<uint32_t>((x * 7) & 0xFF) << 16 |
                static_cast<uint32_t>((y * 3) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) & 0xFF);
    const mt::desktop::PictureView view{pic.data(), P, P, P};
    mt::desktop::QuadMap m;
    // k is picture pixels per window pixel, and 0.1745 is 10 degrees in radians, giving c about
    // 0.694 and s about 0.122.
    const double k = 1 / 1.42, c = std::cos(0.1745) * k, s = std::sin(0.1745) * k;
    m.sx = c, m.sy = s, m.s0 = 200;
    m.tx = -s, m.ty = c, m.t0 = 400;
    m.right = P, m.bottom = P;
    // row holds a single band and is reused, so each band is blended into out before the next
    // overwrites it.
    std::vector<uint32_t> row(static_cast<size_t>(W) * 16), out(static_cast<size_t>(W) * H);
    std::vector<int> spans(32);
    for (auto _ : state) {
        for (int y = 0; y < H; y += 16) {
            mt::desktop::rasterQuad(view, m, 0, y, W, 16, row.data(), W, spans.data());
            for (int r = 0; r < 16; ++r)
                mt::desktop::blend::over(out.data() + static_cast<size_t>(y + r) * W,
                                         row.data() + static_cast<size_t>(r) * W, W, {});
        }
        benchmark::DoNotOptimize(out.data());
    }
    // An iteration covers 1920 x 640 = 1.2288 million pixels; kIsRate divides the total by the
    // measured time.
    state.counters["Mpx_per_s"] = benchmark::Counter(
        static_cast<double>(W) * H * static_cast<double>(state.iterations()) / 1e6,
        benchmark::Counter::kIsRate);
    // DesktopDraw is registered after Turn and would otherwise inherit the narrow form from a run
    // with arg 0.
    mt::desktop::setWideSimd(true);
}

}  // namespace

BENCHMARK(Turn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DesktopDraw)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
