#pragma once
// Shared helpers of the desktop tests: a temporary asset folder with pictures and sounds made on
// the spot, and an offscreen runtime that draws without waiting between frames.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/DesktopRuntime.h"
#include "desktop/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/SceneHelpers.h"
#include "engine/scene/Sprite.h"

namespace fixture {

namespace fs = std::filesystem;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline bool near(Rgb a, Rgb b, int tol = 6) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
inline std::string str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255},
    kBlack{0, 0, 0}, kYellow{255, 255, 0};

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/mt-desktop-XXXXXX";
        path_ = mkdtemp(tmpl) ? tmpl : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        if (path_ != "/tmp") fs::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Writes an RGBA PNG whose pixel (x, y), y down, has the colour fn gives.
inline void writePng(const std::string& file, int w, int h,
                     const std::function<Rgb(int, int)>& fn) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb c = fn(x, y);
            row[x * 4 + 0] = static_cast<png_byte>(c.r);
            row[x * 4 + 1] = static_cast<png_byte>(c.g);
            row[x * 4 + 2] = static_cast<png_byte>(c.b);
            row[x * 4 + 3] = 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A 16-bit mono WAV of a sine tone.
inline void writeWav(const std::string& file, double seconds, double hz = 440) {
    const int rate = 44100;
    int n = static_cast<int>(seconds * rate);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + static_cast<uint32_t>(n) * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(static_cast<uint32_t>(n) * 2);
    for (int i = 0; i < n; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * hz * i / rate))));
}

// An offscreen runtime on a temporary asset folder with a few pictures:
// red.png, green.png, blue.png, white.png, yellow.png (4x4 solid) and quad.png (20x20: top-left
// red, top-right green, bottom-left blue, bottom-right white).
struct Desk {
    TempDir dir;
    std::unique_ptr<mt::desktop::DesktopRuntime> rt;
    std::vector<std::string> logs;

    explicit Desk(int w = 1350, int h = 768, bool paced = false) {
        // Never a real window or sound card, whoever runs the tests.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_RENDER_DRIVER", "software", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        for (auto [name, c] : std::vector<std::pair<std::string, Rgb>>{{"red", kRed},
                                                                       {"green", kGreen},
                                                                       {"blue", kBlue},
                                                                       {"white", kWhite},
                                                                       {"yellow", kYellow}})
            writePng(dir / (name + ".png"), 4, 4, [c = c](int, int) { return c; });
        writePng(dir / "quad.png", 20, 20, [](int x, int y) {
            if (y < 10) return x < 10 ? kRed : kGreen;
            return x < 10 ? kBlue : kWhite;
        });
        mt::desktop::Options o;
        o.assets = dir.path();
        o.store = dir / "store.json";
        o.windowW = w;
        o.windowH = h;
        o.fixedStep = true;
        o.seed = 1;
        rt = std::make_unique<mt::desktop::DesktopRuntime>(o);
        rt->setPaced(paced);
        rt->engine().log().setSink([this](const std::string& l) { logs.push_back(l); });
        rt->engine().director().setDesignResolutionSize(1350, 768, mt::ResolutionPolicy::ExactFit);
    }
    mt::Engine& engine() { return rt->engine(); }
    mt::Director& director() { return rt->engine().director(); }

    // Runs a scene whose layer `build` fills, and one frame so it is on screen.
    mt::Node* show(const std::function<void(mt::Node* layer)>& build) {
        auto scene = mt::Scene::create();
        auto layer = mt::Layer::create();
        scene->addChild(layer);
        build(layer.get());
        director().runWithScene(scene);
        rt->runFrames(1);
        return layer.get();
    }
    // The colour drawn at a design point, read from a fresh frame.
    Rgb at(mt::Vec2 p) {
        if (!captured) grab();
        return pixel(p);
    }
    void grab() {
        rt->capture(rgba, w, h);
        captured = true;
    }
    void invalidate() { captured = false; }
    Rgb pixel(mt::Vec2 p) const {
        int x = static_cast<int>(p.x * static_cast<float>(w) / 1350.0f);
        int y = static_cast<int>((768.0f - p.y) * static_cast<float>(h) / 768.0f);
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const uint8_t* px = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {px[0], px[1], px[2]};
    }
    int countLogs(const std::string& part) const {
        int n = 0;
        for (const auto& l : logs) n += l.find(part) != std::string::npos;
        return n;
    }

    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    bool captured = false;
};

// A solid sprite of `size` points made from a 4x4 picture.
inline mt::RefPtr<mt::Sprite> solid(const std::string& colour, mt::Size size) {
    auto s = mt::Sprite::create(colour + ".png");
    s->setScale(size.width / 4.0f, size.height / 4.0f);
    return s;
}

}  // namespace fixture
